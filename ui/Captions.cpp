/*
 * Joins a fixed prefix, the translated label and the stored setting afresh at each call.
 */
#include "ui/Captions.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"

namespace captions {

QString windowTitle()
{
    return QStringLiteral("Vellomar - ") + GetResString(TextId::LastScanPrefix) + readSetting(Setting::LastScan);
}

} // namespace captions
