#pragma once
// The address of the online cover search.
#include <QString>

// The search term of an album list entry ("Artist - Album"): every "-" removed.
QString coverSearchTerm(const QString& entryText);
// The template with every "#coverstring#" (exact letter case) replaced by the term.
QString coverSearchAddress(const QString& addressTemplate, const QString& term);
// The address the browser gets: "http://" in front unless it begins with "http"; empty when
// the result is no http or https address (nothing else is handed to the desktop).
QString browserAddress(const QString& address);
