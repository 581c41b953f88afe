#include "platform/Opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {

namespace {
std::unique_ptr<Opener>& slot()
{
    static std::unique_ptr<Opener> service = std::make_unique<DesktopOpener>();
    return service;
}
} // namespace

Opener& opener()
{
    return *slot();
}

std::unique_ptr<Opener> setOpener(std::unique_ptr<Opener> replacement)
{
    std::unique_ptr<Opener> old = std::move(slot());
    slot() = replacement ? std::move(replacement) : std::make_unique<DesktopOpener>();
    return old;
}

bool DesktopOpener::open(const QString& fileOrUrl)
{
    // Local paths become file URLs; anything with a scheme is taken as it is.
    QUrl url;
    if (fileOrUrl.startsWith(QLatin1Char('/')) || QFileInfo::exists(fileOrUrl))
        url = QUrl::fromLocalFile(QFileInfo(fileOrUrl).absoluteFilePath());
    else
        url = QUrl(fileOrUrl, QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace platform
