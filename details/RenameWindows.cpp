#include "details/RenameWindows.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "platform/DialogService.h"

#include <QEvent>
#include <QKeyEvent>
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
    const int head = (chars - 1) / 2;
    return text.left(head) + kEllipsis + text.right(chars - 1 - head);
}

QString shownPath(const QString& path)
{
    const int slash = int(path.lastIndexOf(QLatin1Char('/'))) + 1;
    // The name (with its extension) matters most; the folder gets what is left.
    const QString name = withoutMiddle(visible(path.mid(slash)), kPathChars * 3 / 4);
    return withoutMiddle(visible(path.left(slash)), kPathChars - int(name.size())) + name;
}

QString shownLine(const MessageLine& line)
{
    QString text = shownPath(line.path);
    if (!line.note.isEmpty()) {
        QString note = visible(line.note.simplified());
        if (note.size() > kNoteChars)
            note = note.left(kNoteChars - 1) + kEllipsis;
        text += QStringLiteral(": ") + note;
    }
    return text;
}
} // namespace

std::vector<MessageLine> pathLines(const QStringList& paths)
{
    std::vector<MessageLine> lines;
    lines.reserve(std::size_t(paths.size()));
    for (const QString& p : paths)
        lines.push_back({p, {}});
    return lines;
}

QString pathListMessage(const std::vector<MessageSection>& sections)
{
    QStringList text;
    int room = kListedLines;
    for (const MessageSection& section : sections) {
        if (section.lines.empty())
            continue;
        text << section.heading;
        const int all = int(section.lines.size());
        const int shown = std::min(room, all);
        for (int i = 0; i < shown; ++i)
            text << shownLine(section.lines[std::size_t(i)]);
        room -= shown;
        if (shown < all)
            text << GetResString(TextId::AndMoreFiles).arg(all - shown);
    }
    return text.join(QLatin1Char('\n'));
}

} // namespace renamewindows
