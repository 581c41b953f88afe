#pragma once
#include <QString>

// Makes a new, empty store at `path` (which must not exist yet): the twelve tables,
// their indexes and the pre-filled extension and genre rows.
bool createStore(const QString& path, QString* error = nullptr);

// The form dates are stored in, so that ordering by the text orders by time.
inline const QString kDbDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
