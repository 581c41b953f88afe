#pragma once
#include <QString>
#include <functional>

// The category tree's reads of Categories and FileCategories.
namespace TreeStore {

// Category names in the order the tree lists them (letter case and umlauts ignored).
void forEachCategory(const std::function<void(const QString& name)>& onCategory);

struct Entry {
    QString fileName;     // Files.Name
    QString category;     // Categories.Category
    qint64 position = 0;  // FileCategories.[Position]
    qint64 fileCategoryId = 0;
};
// Every entry whose file and category rows exist, by ascending position.
void forEachEntry(const std::function<void(const Entry&)>& onEntry);

// Total playing time (seconds) of each category that has entries with a stored file.
void forEachPlayingTime(const std::function<void(const QString& category, qint64 seconds)>& onTime);

} // namespace TreeStore
