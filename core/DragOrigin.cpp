#include "core/DragOrigin.h"
#include "core/Globals.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QUuid>

namespace DragOrigin {

namespace {

// A token drawn once per process: process ids repeat across machines that share a display
// and over time, a random token does not.
const QByteArray& processToken()
{
    static const QByteArray token = QByteArray::number(QCoreApplication::applicationPid()) + ':'
        + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return token;
}

QByteArray identity()
{
    const QString database = hasDb() ? Db().path() : QString();
    return processToken() + '\n' + database.toUtf8();
}

} // namespace

void stamp(QMimeData& data)
{
    data.setData(MimeType, identity());
}

bool isOurs(const QMimeData* data)
{
    return data && data->hasFormat(MimeType) && data->data(MimeType) == identity();
}

} // namespace DragOrigin
