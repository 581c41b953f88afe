/*
 * Shows a small modal dialog filled from two stored settings and writes them back when OK is
 * pressed. The constructor creates the widgets before it calls Form_Load, which fills them and
 * matches the count box to the stored choice. The two radio handlers switch that box between
 * usable and greyed. The widgets themselves hold the state until cmdOK_Click reads it, so closing
 * the window another way leaves the settings as they were.
 */
#include "player/frmRandomPlay.h"

#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "platform/DialogService.h"
#include "player/PlayListModel.h"
#include "player/RandomDraw.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmRandomPlay::frmRandomPlay(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmRandomPlay"));
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    optAllFiles = new QRadioButton(QStringLiteral("Alle Dateien"), Frame1);
    optAllFiles->setObjectName(QStringLiteral("optAllFiles"));
    optFileCount = new QRadioButton(Frame1);
    optFileCount->setObjectName(QStringLiteral("optFileCount"));
    txtFileCount = new QLineEdit(Frame1);
    txtFileCount->setObjectName(QStringLiteral("txtFileCount"));
    // Room for seven digits in the current font, plus 12 pixels for the frame and margins.
    txtFileCount->setFixedWidth(txtFileCount->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);

    auto* grid = new QGridLayout(Frame1);
    grid->addWidget(optAllFiles, 0, 0, 1, 2);
    grid->addWidget(optFileCount, 1, 0);
    grid->addWidget(txtFileCount, 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);
    setHelpTopic(this, HelpTopic::RandomPlayOptions);

    Form_Load();
    connect(optAllFiles, &QRadioButton::clicked, this, &frmRandomPlay::optAllFiles_Click);
    connect(optFileCount, &QRadioButton::clicked, this, &frmRandomPlay::optFileCount_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmRandomPlay::cmdOK_Click);
}

void frmRandomPlay::Form_Load()
{
    cmdOK->setText(GetResString(TextId::OK));
    Frame1->setTitle(GetResString(TextId::RandomCountFrame));
    setWindowTitle(GetResString(TextId::RandomOptionsTitle));
    txtFileCount->setText(readSetting(Setting::FileCountRandomPlay));
    // An unknown or empty value matches neither branch, so both buttons stay unchecked.
    const QString mode = readSetting(Setting::CheckedRandomOpt);
    if (mode == QLatin1String("AllFiles")) {
        optAllFiles->setChecked(true);
        // setChecked does not emit clicked, so the handler that greys the box is called directly.
        optAllFiles_Click();
    } else if (mode == QLatin1String("FileCount")) {
        optFileCount->setChecked(true);
        txtFileCount->setEnabled(true);
    }
}

// Disabling alone does not decide the colour here: the background is set to the button colour, and
// optFileCount_Click sets it back to white.
void frmRandomPlay::optAllFiles_Click()
{
    txtFileCount->setEnabled(false);
    QPalette p = txtFileCount->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    txtFileCount->setPalette(p);
}

void frmRandomPlay::optFileCount_Click()
{
    txtFileCount->setEnabled(true);
    QPalette p = txtFileCount->palette();
    p.setColor(QPalette::Base, Qt::white);
    txtFileCount->setPalette(p);
    // Works only after the box is enabled, as a disabled widget takes no focus. With the old
    // number selected, typing replaces it.
    txtFileCount->setFocus();
    txtFileCount->selectAll();
}

void frmRandomPlay::cmdOK_Click()
{
    const QString text = txtFileCount->text();
    // A number above the limit brings a warning but does not stop the saving. The number is not
    // checked when all files are chosen.
    if (optFileCount->isChecked() && RandomDraw::leadingNumber(text) > PlayListModel::MaxEntries)
        platform::msgBox(GetResString(TextId::RandomCountOverPlayerLimit), platform::MsgIcon::Exclamation,
                         platform::MsgButtons::OK, GetResString(TextId::RandomCountWarningTitle), this);
    // A stored choice this window does not know stays as it was unless one is picked.
    if (optAllFiles->isChecked())
        writeSetting(Setting::CheckedRandomOpt, QStringLiteral("AllFiles"));
    else if (optFileCount->isChecked())
        writeSetting(Setting::CheckedRandomOpt, QStringLiteral("FileCount"));
    // Saved as typed in both modes, so the number is still there when the user returns to the
    // count option.
    writeSetting(Setting::FileCountRandomPlay, text);
    accept();
}

void frmRandomPlay::closeEvent(QCloseEvent* event)
{
    // A minimized window is restored before it closes.
    if (isMinimized())
        showNormal();
    QDialog::closeEvent(event);
}

// exec returns when the dialog is closed, so the window can live on the stack.
void showRandomPlayOptions(QWidget* owner)
{
    frmRandomPlay window(owner);
    window.exec();
}
