/*
 * Writes a failure through Qt's warning output, place first, then reason.
 */
#include "platform/FailureLog.h"

#include <QtGlobal>

namespace platform {

void logFailure(const char* where, const QString& what)
{
    qWarning("Vellomar: %s: %s", where, qPrintable(what));
}

} // namespace platform
