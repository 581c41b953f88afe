#pragma once
#include <QString>

#include "core/Resources.h"

// Texts of the details window's failure messages.
namespace detailstexts {
inline constexpr int kSaveFailed = 760;      // "Die Datei konnte nicht gespeichert werden: "
inline constexpr int kSaveFailedTitle = 761; // "Speichern nicht möglich"
inline constexpr int kDatabaseFailed = 762;  // "Die Datenbank konnte nicht aktualisiert werden: "
inline constexpr int kAddressRefused = 763;  // "Nur http- und https-Adressen werden geöffnet: "

inline QString saveFailed() { return GetResString(kSaveFailed); }
inline QString saveFailedTitle() { return GetResString(kSaveFailedTitle); }
inline QString databaseFailed() { return GetResString(kDatabaseFailed); }
} // namespace detailstexts
