/*
 * Reads the category tree's content from the database and hands it to a callback one item at a
 * time. Names are sorted in memory, entries come in the order the query gives them, and playing
 * times are summed by the database. The three reads share no state; entries and times refer to
 * their category by name, so the name is what ties them together.
 */
#include "categories/TreeStore.h"
#include "core/Globals.h"
#include "platform/Database.h"

#include <QCollator>
#include <QSqlQuery>
#include <algorithm>

namespace TreeStore {

void forEachCategory(const std::function<void(const QString&)>& onCategory)
{
    // A snapshot: the caller lets window messages through between the rows.
    const platform::RecordSet rs = Db().query(QStringLiteral("Select Category from Categories"));
    QStringList names;
    names.reserve(rs.RecordCount());
    for (const auto& row : rs)
        names << row.at(0).toString();
    // Ordered as a German reader expects: letter case ignored, "Ä" beside "A".
    QLocale locale;
    // Under the C locale the collator would have no language rules to sort by, so German takes its
    // place.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::German, QLocale::Germany);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), collator);
    for (const QString& name : names)
        onCategory(name);
}

void forEachEntry(const std::function<void(const Entry&)>& onEntry)
{
    // The where clause acts as an inner join, so an entry without its file or category row is
    // dropped. FileCategory_id settles equal positions, which keeps the order the same on each
    // read.
    Db().forEach(QStringLiteral("Select Files.Name, Categories.Category, Files.Path, Files.File_id, "
                                "FileCategories.[Position], FileCategories.FileCategory_id "
                                "from Files, Categories, FileCategories "
                                "where Files.File_id = FileCategories.File_id "
                                "and Categories.Category_id = FileCategories.Category_id "
                                "order by FileCategories.[Position], FileCategories.FileCategory_id"),
                 {}, [&](QSqlQuery& q) {
                     Entry e;
                     e.fileName = q.value(0).toString();
                     e.category = q.value(1).toString();
                     e.position = q.value(4).toLongLong();
                     e.fileCategoryId = q.value(5).toLongLong();
                     onEntry(e);
                 });
}

void forEachPlayingTime(const std::function<void(const QString&, qint64)>& onTime)
{
    // Grouped by the category row itself, so an entry whose Parent copy went stale
    // still counts for the category it belongs to.
    const platform::RecordSet rs = Db().query(
        QStringLiteral("Select Sum(Files.Length), Categories.Category from Files "
                       "inner join FileCategories on Files.File_id = FileCategories.File_id "
                       "inner join Categories on Categories.Category_id = FileCategories.Category_id "
                       "group by Categories.Category_id"));
    // Files of 200 and 100 seconds in one category arrive as 300. A category without entries gets
    // no call.
    for (const auto& row : rs)
        onTime(row.at(1).toString(), row.at(0).toLongLong());
}

} // namespace TreeStore
