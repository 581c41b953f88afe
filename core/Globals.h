#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_set>
#include <optional>
#include <vector>

#include "core/StoreOwner.h" // Db(): the program's connection, owned by the StoreOwner in place

namespace platform {
class DbConnection;
}

// The listed files as the program's other parts read them (row 1 is the first data row);
// the file list's model answers, so these reads never disagree with what the list shows.
class ListedFiles {
public:
    virtual ~ListedFiles() = default;
    virtual int listedCount() const = 0;
    virtual QString listedPath(int row) const = 0;
    virtual QString listedName(int row) const = 0;
};
// The file list the program shows: the newest file-list model (null when there is none).
const ListedFiles* listedFiles();
void setListedFiles(const ListedFiles* files);

// One text of every listed row, its path or its name, read from the list itself.
class RowTexts {
public:
    enum class Field { Path, Name };
    explicit RowTexts(Field field) : m_field(field) { }
    // A listed row with a text.
    bool contains(int row) const { return !item(row).isEmpty(); }
    QString item(int row) const;
    // The listed rows.
    int count() const;

private:
    Field m_field;
};

// The selected rows in the order in which they were selected.
class SelectedRowList {
public:
    void clear()
    {
        m_rows.clear();
        m_index.clear();
    }
    void add(int row);
    void remove(int row);
    bool contains(int row) const { return m_index.count(row) != 0; }
    int count() const { return int(m_rows.size()); }
    int item(int index) const { return m_rows.at(std::size_t(index)); } // 0-based
    const std::vector<int>& rows() const { return m_rows; }

private:
    std::vector<int> m_rows;
    std::unordered_set<int> m_index; // a range of 100,000 rows is added without a quadratic search
};

// What the tree helpers need of a node of the category tree.
struct TreeNodeInfo {
    QString key;
    QString text;
    QString parentKey;
};

class TreeNodeSource {
public:
    virtual ~TreeNodeSource() = default;
    virtual std::optional<TreeNodeInfo> selectedNode() const = 0;
    virtual std::optional<TreeNodeInfo> nodeByKey(const QString& key) const = 0;
};

namespace brantag {
class ID3v2;
}

// The program-wide state: one instance for the whole run.
struct Globals {
    QString Language;
    bool SuppressReload = false;
    bool TreeLoaded = false;
    bool PlayerOpen = false;
    bool MainWindowOpen = false;
    bool CoversOpen = false;
    bool LoadOverSearch = false;
    RowTexts GridPaths{RowTexts::Field::Path};
    RowTexts GridNames{RowTexts::Field::Name};
    QStringList ExpandedNodes;
    QString LetterFilter;
    int ContextRow = 0;
    SelectedRowList SelectedRows;
    bool ChartModeTop = false;
    bool ChartModeNewest = false;
    QString DragFilePath;
    bool ScanRunning = false;
    qint32 RandomFileCount = 0;
    QDateTime ScanStartTime;
    bool SortByInterpret = false;
    bool SortByTitle = false;
    bool SortByLength = false;
    bool SortByQuality = false;
    bool SortByExtension = false;
    bool SortBySize = false;
    bool ShowInGridActive = false;
    bool ShowInListActive = false;
    bool ScanLog = false;
    QString SortOrder;
    bool ExternalPlayer = false;
    bool AddToPlaylist = false;
    QString ScreenSize;
    std::shared_ptr<brantag::ID3v2> ID3v2Object;
};

Globals& G();
// A fresh state (tests).
void resetGlobals();
// Closes the program's connection and releases the lists and the tag object, in this order.
void releaseGlobals();
