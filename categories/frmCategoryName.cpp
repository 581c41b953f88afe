#include "categories/frmCategoryName.h"
#include "store/CategoryStore.h"
#include "core/Globals.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "ui/CommandHost.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

frmCategoryName::frmCategoryName(QWidget* owner, QStringList files, std::function<void()> rebuildTree)
    // A fixed tool window: a title and a close box, nothing to minimise or maximise.
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint),
      m_files(std::move(files)), m_rebuildTree(std::move(rebuildTree))
{
    setObjectName(QStringLiteral("frmCategoryName"));
    setModal(true);
    txtCategoryName = new QLineEdit(this);
    cmdCancel = new QPushButton(this);
    cmdFinish = new QPushButton(this);
    txtCategoryName->setObjectName(QStringLiteral("txtCategoryName"));
    cmdFinish->setObjectName(QStringLiteral("cmdFinish"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter belongs to the name box (finish and close), never to a default button.
    cmdFinish->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    setTabOrder(txtCategoryName, cmdFinish);
    setTabOrder(cmdFinish, cmdCancel);

    connect(cmdFinish, &QPushButton::clicked, this, &frmCategoryName::cmdFinish_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCategoryName::cmdCancel_Click);
    txtCategoryName->installEventFilter(this);

    setHelpTopic(this, HelpTopic::Player);
    setHelpTopic(txtCategoryName, HelpTopic::Player);
    setHelpTopic(cmdCancel, HelpTopic::Player);
    // The finish button opens the cover manager's page, as it always did.
    setHelpTopic(cmdFinish, HelpTopic::CoverAdministration);

    Form_Load();
    placeControls();
    txtCategoryName->setFocus();
}

void frmCategoryName::Form_Load()
{
    cmdCancel->setText(GetResString(TextId::ButtonCancel));
    cmdFinish->setText(GetResString(TextId::ButtonFinish));
    setWindowTitle(GetResString(TextId::CategoryNameTitle));
}

void frmCategoryName::placeControls()
{
    // The designed measures in twips, grown where the font needs more room.
    using platform::twipsToPixelsX;
    using platform::twipsToPixelsY;
    const int boxHeight = std::max(twipsToPixelsY(285, this), txtCategoryName->sizeHint().height());
    const int buttonHeight = std::max(twipsToPixelsY(255, this), cmdFinish->sizeHint().height());
    const int gap = twipsToPixelsY(75, this);
    auto buttonWidth = [&](QPushButton* b) { return std::max(twipsToPixelsX(1155, this), b->sizeHint().width()); };
    const int cancelLeft = twipsToPixelsX(360, this);
    const int cancelWidth = buttonWidth(cmdCancel);
    const int finishLeft = std::max(twipsToPixelsX(1620, this), cancelLeft + cancelWidth + twipsToPixelsX(105, this));
    const int finishWidth = buttonWidth(cmdFinish);
    // Wide enough for the whole title beside the window's icon and close box; title bars
    // commonly use a bold and somewhat larger font than the dialog's own.
    QFont titleFont = font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) * 5 / 4
        + 4 * style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int width = std::max({twipsToPixelsX(2880, this), finishLeft + finishWidth + twipsToPixelsX(105, this), titleWidth});
    const int top = boxHeight + gap;
    txtCategoryName->setGeometry(0, 0, width - twipsToPixelsX(45, this), boxHeight);
    cmdCancel->setGeometry(cancelLeft, top, cancelWidth, buttonHeight);
    cmdFinish->setGeometry(finishLeft, top, finishWidth, buttonHeight);
    setFixedSize(width, std::max(twipsToPixelsY(645, this), top + buttonHeight + gap));
}

void frmCategoryName::cmdFinish_Click()
{
    // Taken exactly as typed; a name of blanks only is no name, as in the category editor.
    const QString name = txtCategoryName->text();
    if (name.trimmed().isEmpty()) {
        platform::msgBox(GetResString(TextId::CategoryNameEmpty), platform::MsgIcon::Information,
                         platform::MsgButtons::OK, GetResString(TextId::CategoryNameCannotFinishTitle), this);
        txtCategoryName->setFocus();
        return;
    }
    runReported(this, [&] {
        CategoryStore::NameCheck why = CategoryStore::NameCheck::Ok;
        if (!CategoryStore(Db()).addCategoryWithPaths(name, m_files, &why)) {
            platform::msgBox(GetResString(TextId::CategoryNameTaken), platform::MsgIcon::Critical,
                             platform::MsgButtons::OK, GetResString(TextId::CategoryNameNotSavedTitle), this);
            return;
        }
        if (m_rebuildTree)
            m_rebuildTree();
    });
}

void frmCategoryName::cmdCancel_Click()
{
    close();
}

bool frmCategoryName::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtCategoryName && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
            // Enter finishes and closes, whatever the finish said.
            cmdFinish_Click();
            QCoreApplication::processEvents();
            close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmCategoryName::closeEvent(QCloseEvent* event)
{
    if (isMinimized())
        showNormal();
    QDialog::closeEvent(event);
}

void showCategoryNameDialog(QWidget* owner, const QStringList& files, std::function<void()> reloadTree)
{
    frmCategoryName dialog(owner, files, std::move(reloadTree));
    dialog.exec();
}
