#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "core/StoreOwner.h" // Db(): the program's connection, owned by the StoreOwner in place

namespace platform {
class DbConnection;
}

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

// The program-wide state: one instance for the whole run.
struct Globals {
    QString Language;
    bool SuppressReload = false;
    bool TreeLoaded = false;
    bool PlayerOpen = false;
    bool MainWindowOpen = false;
    bool CoversOpen = false;
    bool LoadOverSearch = false;
    QStringList ExpandedNodes;
    QString LetterFilter;
    int ContextRow = 0;
    bool ChartModeTop = false;
    bool ChartModeNewest = false;
    QString DragFilePath;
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
};

Globals& G();
// A fresh state (tests).
void resetGlobals();
// Closes the program's connection and releases the open nodes.
void releaseGlobals();
