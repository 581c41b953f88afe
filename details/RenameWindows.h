#pragma once
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

// Pieces both renaming windows share.
namespace renamewindows {

// The last four characters of a name (the whole name when it is shorter): its extension.
QString extensionOf(const QString& name);
// F1 on this control does nothing (its window's help is not offered there).
void withoutHelpKey(QWidget* control);
// Tells the user why a rename did not happen; `name` is the name asked for.
void reportProblem(int textId, const QString& detail, QWidget* parent);


// One file in a message: its folder, its name and what happened to it (may be empty).
struct MessageLine {
    QString folder; // with its final "/"
    QString name;
    QString note;
};
// One group of files in a message under its heading.
struct MessageSection {
    QString heading;
    std::vector<MessageLine> lines;
};
// How many lines a message lists at most, in all its sections (a folder takes one line, a
// file one more, its note another), and how many characters a folder, a name and a note
// keep: the box stays within a small screen without a line that wraps.
inline constexpr int kListedLines = 18;
inline constexpr int kFolderChars = 40;
inline constexpr int kNameChars = 36;
inline constexpr int kNoteChars = 34;
// The text of a message that lists files under headings; empty sections are left out. In a
// section the files follow their folder, each folder once, and a file's note follows the
// file. The files of a section that do not fit are counted in a line "… and N more"; a long
// folder or name loses its middle, a long note its end; control characters show as a
// replacement character.
QString pathListMessage(const std::vector<MessageSection>& sections);

} // namespace renamewindows
