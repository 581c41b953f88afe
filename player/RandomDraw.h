#pragma once
#include <QString>
#include <vector>

// The draws of random play. Each draw picks a place 1..n with RndEx's rounding, so the first
// and the last place are drawn half as often as each place between them. The draws take the
// program's one generator as it runs (seeded once per run), never a fresh clock seed.
namespace RandomDraw {

// One place from 1 to n (n >= 1).
int place(int n);

// `count` files of the collection, drawn with repetition from `fileIds` (the collection's ids,
// ascending; the first and the last id half as likely as the others). Only ids that exist are
// drawn, so every draw is a file, however sparse the ids are. When the collection has fewer
// files than asked, every file comes once, in random order.
std::vector<qint64> fromCollection(const std::vector<qint64>& fileIds, qint64 count);

// Every id once, in random order: `n` times a place among the ids still left is drawn and that
// id moved to the end of the new order.
std::vector<qint64> shuffled(std::vector<qint64> ids);

// The number a count text begins with, as the options read it: blanks skipped, a sign, then
// digits; 0 when it begins with none. Very long digit runs stop at the 64-bit limit.
qint64 leadingNumber(const QString& text);

} // namespace RandomDraw
