#pragma once
#include <QString>

class TreeNodeSource;

// The File_id of a tree entry (the selected node when `key` is empty), or "" when no row matches.
QString FindFileIdOfTreeEntry(const TreeNodeSource* tree, const QString& key);
