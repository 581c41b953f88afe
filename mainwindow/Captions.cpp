/*
 * Composes the main window's title from text 351 and the LastScan setting.
 */
#include "mainwindow/Captions.h"
#include "core/Registry.h"
#include "core/Resources.h"

namespace captions {

QString windowTitle()
{
    return QStringLiteral("Vellomar - ") + GetResString(351) + readSetting(Setting::LastScan);
}

} // namespace captions
