/*
 * Lets the user set the number of chart rows and, by a tick, wipe all play counts. The OK button
 * and Enter in the box both run cmdOK_Click, which does the reset before it stores the number and
 * closes. A refused question or failed reset leaves the dialog open and the setting as it was.
 */
#include "player/frmOptToplist.h"

#include "core/Globals.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "ui/CommandHost.h"
#include "store/PlayCounts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmOptToplist::frmOptToplist(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmOptToplist"));
    Frame1 = new QGroupBox(this);
    Label1 = new QLabel(Frame1);
    txtFileCount = new QLineEdit(Frame1);
    txtFileCount->setObjectName(QStringLiteral("txtFileCount"));
    chkResetStatistik = new QCheckBox(Frame1);
    chkResetStatistik->setObjectName(QStringLiteral("chkResetStatistik"));
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Enter in the box is handled by the box itself, not as the dialog's default button.
    cmdOK->setAutoDefault(false);

    auto* countRow = new QHBoxLayout;
    countRow->addWidget(Label1);
    countRow->addWidget(txtFileCount);
    // Room for six digits plus 12 pixels; this limits the width shown, not the length typed.
    txtFileCount->setFixedWidth(txtFileCount->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    auto* frameLayout = new QVBoxLayout(Frame1);
    frameLayout->addLayout(countRow);
    frameLayout->addWidget(chkResetStatistik);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);

    cmdOK->setText(GetResString(TextId::ButtonOK));
    Label1->setText(GetResString(TextId::ToplistCountLabel));
    chkResetStatistik->setText(GetResString(TextId::ToplistReset));
    setWindowTitle(GetResString(TextId::ToplistOptionsTitle));
    txtFileCount->setText(readSetting(Setting::FileCountTopList));
    setHelpTopic(this, HelpTopic::Toplists);

    connect(cmdOK, &QPushButton::clicked, this, &frmOptToplist::cmdOK_Click);
    connect(txtFileCount, &QLineEdit::returnPressed, this, &frmOptToplist::cmdOK_Click);
}

void frmOptToplist::cmdOK_Click()
{
    const QString text = txtFileCount->text();
    // Only an empty box is refused. Other text is stored as typed, and
    // frmChart::rowCountFromSetting later takes the number from its start.
    if (text.isEmpty())
        return;
    if (chkResetStatistik->isChecked()) {
        // Every play count of the collection goes: the user confirms it first.
        if (platform::msgBox(GetResString(TextId::ToplistResetQuestion), platform::MsgIcon::Question,
                             platform::MsgButtons::YesNo, GetResString(TextId::ToplistOptionsTitle), this)
            != platform::MsgResult::Yes)
            return;
        // A false result ends here, before the setting is written, so the tick and the number
        // remain for another try.
        if (!runReported(this, [] { PlayCounts::resetAll(Db()); }))
            return;
    }
    writeSetting(Setting::FileCountTopList, text);
    accept();
}

bool frmOptToplist::event(QEvent* e)
{
    // Runs at each activation, not just the first, so coming back to the dialog selects the number
    // again and typing replaces it.
    if (e->type() == QEvent::WindowActivate) {
        txtFileCount->setFocus();
        txtFileCount->selectAll();
    }
    // The base class still has to see the event, as this only adds to its handling.
    return QDialog::event(e);
}

void frmOptToplist::closeEvent(QCloseEvent* e)
{
    if (isMinimized())
        showNormal();
    QDialog::closeEvent(e);
}

void showToplistOptions(QWidget* owner)
{
    // exec() returns once the dialog is closed, so it can live on the stack, and each call starts
    // from the stored setting with the tick off.
    frmOptToplist window(owner);
    window.exec();
}
