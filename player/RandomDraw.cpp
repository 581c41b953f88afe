/*
 * Turns the program's random generator into play orders. place() gives one 1-based place;
 * fromCollection() uses it to draw with repetition and shuffled() to draw without. leadingNumber()
 * is independent of the draws and reads a number from text.
 */
#include "player/RandomDraw.h"

#include "core/MainModule.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace RandomDraw {

int place(int n)
{
    if (n <= 1)
        return 1;
    // Callers index with the place minus 1, so it must stay within 1..n.
    return std::clamp(int(RndEx(1, n, true, false)), 1, n);
}

std::vector<qint64> fromCollection(const std::vector<qint64>& fileIds, qint64 count)
{
    if (fileIds.empty() || count <= 0)
        return {};
    if (count > qint64(fileIds.size()))
        return shuffled(fileIds);
    std::vector<qint64> out;
    out.reserve(std::size_t(count));
    const int n = int(fileIds.size());
    for (qint64 i = 0; i < count; ++i)
        out.push_back(fileIds[std::size_t(place(n) - 1)]);
    return out;
}

std::vector<qint64> shuffled(std::vector<qint64> ids)
{
    // The ids still left are counted in a Fenwick tree, so finding the k-th of them and
    // taking it out costs log n, and a collection of 100,000 files shuffles at once.
    const std::size_t n = ids.size();
    std::vector<int> tree(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        tree[i] += 1;
        // Each node hands its finished sum to its parent, so one pass builds the tree: 4 ids give
        // 1, 2, 1, 4.
        if (const std::size_t up = i + (i & (~i + 1)); up <= n)
            tree[up] += tree[i];
    }
    std::size_t top = 1;
    while (top * 2 <= n)
        top *= 2;
    std::vector<qint64> out;
    out.reserve(n);
    for (std::size_t left = n; left > 0; --left) {
        int k = place(int(left));
        std::size_t pos = 0;
        // Finds the largest pos with fewer than k ids left up to it. With place 2 of 4 taken, the
        // tree is 1, 1, 1, 3; k = 2 moves pos to 2, leaves k = 1 and ends at place 3.
        for (std::size_t step = top; step > 0; step /= 2) {
            if (pos + step <= n && tree[pos + step] < k) {
                pos += step;
                k -= tree[pos];
            }
        }
        const std::size_t at = pos + 1; // 1-based place of the k-th id still left
        out.push_back(ids[at - 1]);
        for (std::size_t i = at; i <= n; i += i & (~i + 1))
            tree[i] -= 1;
    }
    return out;
}

qint64 leadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 value = 0;
    // Tested before multiplying, so value * 10 plus a digit still fits; digits after that are
    // ignored.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 10 - 9;
    for (; i < t.size() && t[i].unicode() >= '0' && t[i].unicode() <= '9'; ++i) {
        if (value >= limit)
            break;
        value = value * 10 + (t[i].unicode() - '0');
    }
    return negative ? -value : value;
}

} // namespace RandomDraw
