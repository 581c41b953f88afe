#pragma once
#include <QString>

namespace platform {

// The program's log (standard error). A failure that is rightly passed over where it happens
// is written here with the place it happened, so that it can still be found afterwards.
void logFailure(const char* where, const QString& what);

} // namespace platform
