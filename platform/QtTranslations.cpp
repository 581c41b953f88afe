#include "platform/QtTranslations.h"
#include "platform/NeverDestroyed.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace platform {

namespace {
std::unique_ptr<QTranslator>& installed()
{
    // Its destructor would remove it from an application that is ending (exit() when the display
    // goes), sending events to windows among the static objects' destructors.
    static NeverDestroyed<std::unique_ptr<QTranslator>> translator;
    return translator.get();
}
} // namespace

QString qtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool useQtTranslations(const QString& language)
{
    std::unique_ptr<QTranslator>& current = installed();
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    if (language != QLatin1String("GER"))
        return true;
    // "qt_de" pulls in the catalogues of every Qt module the program uses (base, multimedia).
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qt_de"), qtTranslationsFolder()))
        return false;
    QCoreApplication::installTranslator(translator.get());
    current = std::move(translator);
    return true;
}

} // namespace platform
