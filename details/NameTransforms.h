#pragma once
#include <QString>

// The four rules the renaming windows apply to a proposed file name.
namespace NameTransforms {

// Every "_" becomes a blank.
QString replaceUnderscores(const QString& name);
// ä Ä ü Ü ö Ö become ae Ae ue Ue oe Oe; nothing else changes (not even ß).
QString changeUmlauts(const QString& name);
// Drops each "(" with everything up to and including the next ")"; brackets do not nest,
// a lone ")" stays and an unclosed "(" drops the rest of the name.
QString removeBrackets(const QString& name);
// Removes every digit 0-9, then gives a name that now ends in "mp" (any case) back its "3".
QString removeNumbers(const QString& name);

} // namespace NameTransforms
