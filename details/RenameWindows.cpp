#include "details/RenameWindows.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "platform/DialogService.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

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

} // namespace renamewindows
