/*
 * Builds the message texts of the renaming windows and turns F1 off for chosen controls. For a
 * file list, pathListMessage groups the files by folder, lets shownFile clean and shorten the
 * lines of each file, and spends one budget of lines across the sections. Control characters are
 * replaced before a text is shortened, so lengths are counted on what is shown.
 */
#include "details/RenameWindows.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "platform/DialogService.h"

#include <QEvent>
#include <QKeyEvent>
#include <QHash>
#include <QWidget>

#include <algorithm>

namespace renamewindows {

QString extensionOf(const QString& name)
{
    return name.right(4);
}

namespace {
class SwallowHelpKey final : public QObject {
public:
    using QObject::QObject;
    // Returning true ends the event here, so the control sees neither the press nor the release of
    // F1.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        return static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1;
    }
};
} // namespace

void withoutHelpKey(QWidget* control)
{
    // The control is the filter's parent, so the filter is deleted together with it.
    control->installEventFilter(new SwallowHelpKey(control));
}

void reportProblem(int textId, const QString& detail, QWidget* parent)
{
    QString text = GetResString(textId);
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    platform::msgBox(text, platform::MsgIcon::Critical, platform::MsgButtons::OK, GetResString(TextId::CannotRenameTitle), parent);
}

namespace {
const QChar kEllipsis(0x2026);

QString visible(QString text)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

// `text` in at most `chars` characters, its middle left out.
QString withoutMiddle(const QString& text, int chars)
{
    if (text.size() <= chars)
        return text;
    // The ellipsis takes one of the characters: for 36, the head gets 17 and the tail 18, and 17 +
    // 1 + 18 is 36 again.
    const int head = (chars - 1) / 2;
    return text.left(head) + kEllipsis + text.right(chars - 1 - head);
}

// The file's lines: its name, then its note.
QStringList shownFile(const MessageLine& line)
{
    QStringList lines{QStringLiteral("   ") + withoutMiddle(visible(line.name), kNameChars)};
    if (!line.note.isEmpty()) {
        // simplified turns line breaks into spaces first; visible alone would show them as
        // replacement characters.
        QString note = visible(line.note.simplified());
        if (note.size() > kNoteChars)
            note = note.left(kNoteChars - 1) + kEllipsis;
        lines << QStringLiteral("      ") + note;
    }
    return lines;
}

} // namespace

QString pathListMessage(const std::vector<MessageSection>& sections)
{
    QStringList text;
    // Shared by the sections; headings and the closing count lines are not charged to it.
    int room = kListedLines;
    for (const MessageSection& section : sections) {
        if (section.lines.empty())
            continue;
        text << section.heading;
        // Folders in the order they first come, each with its files.
        QStringList folders;
        QHash<QString, std::vector<const MessageLine*>> byFolder;
        for (const MessageLine& line : section.lines) {
            auto& files = byFolder[line.folder];
            if (files.empty())
                folders << line.folder;
            files.push_back(&line);
        }
        int left = int(section.lines.size());
        for (const QString& folder : folders) {
            bool folderShown = false;
            for (const MessageLine* line : byFolder.value(folder)) {
                // With 2 lines left, a file with a note in a new folder needs 3, so the section
                // ends there and the file stays in the count.
                const QStringList lines = shownFile(*line);
                // A folder is listed only with at least one of its files.
                if (int(lines.size()) + (folderShown ? 0 : 1) > room)
                    break;
                if (!folderShown) {
                    text << withoutMiddle(visible(folder), kFolderChars);
                    --room;
                    folderShown = true;
                }
                text << lines;
                room -= int(lines.size());
                --left;
            }
            if (!folderShown)
                break;
        }
        // A section that got no file line still shows its heading and the count of its files.
        if (left > 0)
            text << GetResString(TextId::AndMoreFiles).arg(left);
    }
    return text.join(QLatin1Char('\n'));
}

} // namespace renamewindows
