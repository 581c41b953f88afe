/*
 * Lets the user edit the default scan folder and its on/off flag, both kept in the settings. The
 * constructor builds the widgets and then calls Form_Load(), which fills them from the settings.
 * Browse changes just the text field, so nothing is stored until cmdOK_Click() has checked the
 * path and written both values. Cancel closes the dialog and leaves the settings as they were.
 */
#include "scanner/frmScanpath.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "platform/DialogService.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

frmScanpath::frmScanpath(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmScanpath"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Parent widgets own their children, so these raw pointers need no delete. The check box, the
    // path field and Browse belong to Frame1 because its grid layout places them.
    Label2 = new QLabel(this);
    Label2->setWordWrap(true);
    Frame1 = new QGroupBox(this);
    chkScanPath = new QCheckBox(Frame1);
    txtScanpath = new QLineEdit(Frame1);
    cmdBrowse = new QPushButton(Frame1);
    cmdOK = new QPushButton(this);
    cmdCancel = new QPushButton(this);
    cmdOK->setDefault(true);

    Label2->setObjectName(QStringLiteral("Label2"));
    Frame1->setObjectName(QStringLiteral("Frame1"));
    chkScanPath->setObjectName(QStringLiteral("chkScanPath"));
    txtScanpath->setObjectName(QStringLiteral("txtScanpath"));
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* frame = new QGridLayout(Frame1);
    frame->addWidget(chkScanPath, 0, 0, 1, 2);
    frame->addWidget(txtScanpath, 1, 0);
    frame->addWidget(cmdBrowse, 1, 1);
    frame->setColumnStretch(0, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(Frame1);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(460);

    connect(cmdBrowse, &QPushButton::clicked, this, &frmScanpath::cmdBrowse_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmScanpath::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmScanpath::cmdCancel_Click);
    setHelpTopic(this, HelpTopic::ScanPath);

    // Must come last, since Form_Load() uses the widgets created above.
    Form_Load();
}

void frmScanpath::Form_Load()
{
    // Only a stored 1 ticks the box; another number leaves it clear.
    chkScanPath->setChecked(readSettingInt(Setting::ScanpathValue) == 1);
    txtScanpath->setText(readSetting(Setting::Scanpath));

    setWindowTitle(GetResString(TextId::DefaultScanFolderTitle));
    Label2->setText(GetResString(TextId::DefaultScanFolderPrompt));
    cmdBrowse->setText(GetResString(TextId::Browse));
    chkScanPath->setText(GetResString(TextId::DefaultScanFolderCheck));
    cmdOK->setText(GetResString(TextId::OK));
    cmdCancel->setText(GetResString(TextId::Cancel));
}

void frmScanpath::cmdBrowse_Click()
{
    // Browsing starts at the desktop, whatever the field holds. An unknown desktop location is an
    // empty string, which is no folder either, so the home folder takes over.
    QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    const std::optional<QString> chosen = platform::dialogs().folder(GetResString(TextId::ChooseFolder), start, this);
    // A cancelled choice keeps the text already in the field.
    if (!chosen || chosen->isEmpty())
        return;
    // The chosen folder gets one closing slash: "/home/a/Music" becomes "/home/a/Music/", while a
    // root such as "C:/" stays as it is.
    QString path = *chosen;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    txtScanpath->setText(path);
}

void frmScanpath::cmdOK_Click()
{
    const QString path = txtScanpath->text();
    // Only a folder can be scanned; a file or an empty text would make every scan fail.
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        platform::msgBox(GetResString(TextId::PathDoesNotExist) + QLatin1Char('\n') + GetResString(TextId::CannotSave), platform::MsgIcon::Exclamation,
                         platform::MsgButtons::OK, GetResString(TextId::SavingCancelled), this);
        // The dialog stays open with both settings untouched, so the path can be corrected. The
        // check applies whether or not the box is ticked.
        return;
    }
    writeSetting(Setting::Scanpath, path);
    writeSetting(Setting::ScanpathValue, chkScanPath->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    accept();
}

void frmScanpath::cmdCancel_Click()
{
    reject();
}

// accept() and reject() both end here, so this one override covers OK, Cancel and Escape.
void frmScanpath::done(int result)
{
    if (isMinimized())
        showNormal();
    QDialog::done(result);
}

void showScanpathWindow(QWidget* owner)
{
    frmScanpath window(owner);
    // The dialog's result is dropped; a caller that needs the outcome reads the settings
    // afterwards.
    window.exec();
}
