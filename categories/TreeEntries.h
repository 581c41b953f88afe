#pragma once
#include <QString>

// The File_id of a tree entry (the selected node when `key` is empty), or "" when no row matches.
QString FindFileIdOfTreeEntry(const QString& key);
