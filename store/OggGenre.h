#pragma once
#include <QString>

// The genre number of a genre name (letter case ignored), 255 when it names none.
int oggGenreNumber(const QString& genreName);
