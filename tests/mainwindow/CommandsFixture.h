#pragma once
// Categories and entries for the tests of the commands on the selection and the clean-up,
// on top of the file-list fixture.
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

#include "FileListFixture.h"
#include "categories/CategoryTree.h"
#include "ui/CommandHost.h"

namespace fixture {

// One category with its entries in order (positions 1..n).
inline qint64 addCategory(const QString& name, const std::vector<qint64>& fileIds)
{
    auto& db = Db();
    db.execute(QStringLiteral("Insert into Categories (Category, CategoryKey) values (?, ?)"),
               {name, platform::foldKey(name)});
    const qint64 categoryId = db.lastInsertId();
    int position = 0;
    for (qint64 fileId : fileIds) {
        const QString file = db.query(QStringLiteral("Select Name from Files where File_id = ?"), {fileId})
                                 .value(0, 0)
                                 .toString();
        db.execute(QStringLiteral("Insert into FileCategories (File_id, Category_id, [Position], Parent, ParentKey, "
                                  "Filename, FilenameKey) values (?, ?, ?, ?, ?, ?, ?)"),
                   {fileId, categoryId, ++position, name, platform::foldKey(name), file, platform::foldKey(file)});
    }
    return categoryId;
}

// The entries of a category as (File_id, position) in position order.
inline std::vector<std::pair<qint64, qint64>> entriesOf(const QString& category)
{
    std::vector<std::pair<qint64, qint64>> out;
    const auto rs = Db().query(QStringLiteral("Select File_id, [Position] from FileCategories where ParentKey = ? "
                                              "order by [Position], FileCategory_id"),
                               {platform::foldKey(category)});
    for (const auto& row : rs)
        out.emplace_back(row.at(0).toLongLong(), row.at(1).toLongLong());
    return out;
}

using testsupport::scalar;

// Entries whose file row is gone.
inline qint64 orphanEntries()
{
    return scalar(QStringLiteral(
        "Select count(*) from FileCategories where File_id not in (Select File_id from Files)"));
}

// Categories whose positions are not exactly 1..n.
inline qint64 categoriesWithGaps()
{
    return scalar(QStringLiteral("Select count(*) from (Select ParentKey, count(*) as n, min([Position]) as lo, "
                                 "max([Position]) as hi, count(distinct [Position]) as d from FileCategories "
                                 "group by ParentKey) where lo <> 1 or hi <> n or d <> n"));
}

// The main window's part the commands use: the fill, the real category tree and a
// selection handling that selects the current row alone.
struct Window {
    Controls controls;
    CategoryTree tree;
    QStringList panelTexts;
    int treeLoads = 0;
    int fills = 0;

    // Grid row that shows the file stored under `path` (0 when none).
    int rowOfPath(const QString& path) const
    {
        for (int r = 1; r < controls.grid.Rows(); ++r)
            if (controls.grid.rowPath(r) == path)
                return r;
        return 0;
    }
    SelectedRowList& selected() { return controls.grid.selectedRows(); }

    CommandHost host()
    {
        CommandHost h;
        h.grid = &controls.grid;
        h.setPanelText = [this](const QString& key, const QString& text) {
            if (key == QLatin1String("Scanning"))
                panelTexts << text;
        };
        h.loadDatabase = [this](const QString& ids) {
            ++fills;
            controls.fill(ids);
        };
        h.loadTree = [this] {
            ++treeLoads;
            tree.LoadTree();
        };
        h.selChange = [this] {
            selected().clear();
            selected().add(controls.grid.Row());
        };
        return h;
    }

    void select(const std::vector<int>& rows)
    {
        selected().clear();
        for (int r : rows)
            selected().add(r);
        if (!rows.empty())
            controls.grid.setRow(rows.back());
    }
};

} // namespace fixture
