#pragma once
#include <QString>

#include "core/Resources.h"
#include "core/TextIds.h"

// Texts of the details window's failure messages.
namespace detailstexts {
inline constexpr int kSaveFailed = TextId::DetailsSaveFailed;
inline constexpr int kSaveFailedTitle = TextId::DetailsSaveFailedTitle;
inline constexpr int kDatabaseFailed = TextId::DetailsDatabaseFailed;
inline constexpr int kAddressRefused = TextId::AddressRefused;
inline constexpr int kTagUnreadable = 775; // the file's ID3v2 tag cannot be read, so it is not replaced

inline QString saveFailed() { return GetResString(kSaveFailed); }
inline QString saveFailedTitle() { return GetResString(kSaveFailedTitle); }
inline QString databaseFailed() { return GetResString(kDatabaseFailed); }
inline QString tagUnreadable() { return GetResString(kTagUnreadable); }
} // namespace detailstexts
