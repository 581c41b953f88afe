#pragma once
#include <QString>

class QWidget;

// Pieces both renaming windows share.
namespace renamewindows {

// The last four characters of a name (the whole name when it is shorter): its extension.
QString extensionOf(const QString& name);
// F1 on this control does nothing (its window's help is not offered there).
void withoutHelpKey(QWidget* control);
// Tells the user why a rename did not happen; `name` is the name asked for.
void reportProblem(int textId, const QString& detail, QWidget* parent);

} // namespace renamewindows
