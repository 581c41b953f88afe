/*
 * Holds the one version provider of the process and lets it be swapped; the default one takes
 * apart the string that qVersion() gives for the running Qt.
 */
#include "platform/VersionProvider.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace platform {

namespace {
std::unique_ptr<VersionProvider>& slot()
{
    static std::unique_ptr<VersionProvider> p = std::make_unique<ToolkitVersionProvider>();
    return p;
}
} // namespace

std::optional<ShellVersion> ToolkitVersionProvider::shellVersion() const
{
    const char* running = qVersion();
    if (!running)
        return std::nullopt;
    const QStringList parts = QString::fromLatin1(running).split(QLatin1Char('.'));
    if (parts.size() < 2)
        return std::nullopt;
    // ok3 starts true because a third part may be absent: "6.5" gives build 0, while "6.5.x" gives
    // no version.
    bool ok1 = false, ok2 = false, ok3 = true;
    ShellVersion v;
    v.major = parts.at(0).toUInt(&ok1);
    v.minor = parts.at(1).toUInt(&ok2);
    if (parts.size() > 2)
        v.build = parts.at(2).toUInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return std::nullopt;
    return v;
}

VersionProvider& versionProvider()
{
    return *slot();
}

std::unique_ptr<VersionProvider> setVersionProvider(std::unique_ptr<VersionProvider> replacement)
{
    std::unique_ptr<VersionProvider> old = std::move(slot());
    // Null brings the default back, so the slot stays filled for versionProvider() to dereference.
    slot() = replacement ? std::move(replacement) : std::make_unique<ToolkitVersionProvider>();
    return old;
}

} // namespace platform
