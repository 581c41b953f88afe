/*
 * Builds a modal dialog from shared artwork, the version text and translated captions, and can
 * start a system information program of the desktop. The constructor does all the setup: it
 * creates the widgets as children of the dialog, nests the layouts, fills in the texts and
 * connects the buttons. The OK button accepts the dialog; the other runs StartSysInfo, which
 * searches for a program again at each click.
 */
#include "ui/frmAbout.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "ui/frmSplash.h"
#include "platform/DialogService.h"
#include "platform/ProcessRunner.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

// Tries the names in list order on the executable search path: with both hardinfo and
// gnome-system-monitor installed, hardinfo is returned. The result is a full path, or empty if
// none is found.
QString findSystemInfoProgram()
{
    // Desktops name theirs differently; the first one found serves.
    for (const char* name : {"kinfocenter", "hardinfo2", "hardinfo", "gnome-system-monitor", "xfce4-taskmanager"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

frmAbout::frmAbout(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The picture draws the first letter of the name, so lblTitle beside it holds only the rest.
    Image2 = new QLabel(this);
    Image2->setPixmap(productLetterPixmap(64));
    lblTitle = new QLabel(QStringLiteral("ellomar"), this);
    QFont title(QStringLiteral("Arial"));
    title.setBold(true);
    title.setPointSizeF(14.25);
    lblTitle->setFont(title);
    lblVersion = new QLabel(this);
    Label1 = new QLabel(QStringLiteral("Relase: 27. Februar 2007 (02/27/2007)"), this);
    lblDescription = new QLabel(
        QStringLiteral("This program is protected by copyright law. Copying or distributing it, in whole or in part, "
                       "without the maker's permission is not allowed."),
        this);
    // Lets the long sentence fold instead of stretching the dialog to its full length.
    lblDescription->setWordWrap(true);
    lblDisclaimer = new QLabel(QStringLiteral("Tessarine"), this);
    Image1 = new QLabel(this);
    Image1->setPixmap(makerLogoPixmap(46, 95));
    cmdOK = new QPushButton(this);
    cmdSysInfo = new QPushButton(this);
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    // The inner layouts start without a parent; addLayout hands them to the outer one, which
    // belongs to the dialog, so none is deleted by hand.
    auto* grid = new QGridLayout;
    grid->addWidget(Image2, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(lblTitle, 0, 1);
    grid->addWidget(lblVersion, 1, 1);
    grid->addWidget(Label1, 2, 1);
    grid->addWidget(Image1, 0, 2, 3, 1, Qt::AlignTop | Qt::AlignRight);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    buttons->addStretch();
    auto* bottom = new QHBoxLayout;
    auto* legal = new QVBoxLayout;
    legal->addWidget(lblDescription);
    legal->addWidget(lblDisclaimer);
    // The stretch of 1 gives spare width to the legal text, while the button column keeps its
    // natural width.
    bottom->addLayout(legal, 1);
    bottom->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(line);
    layout->addLayout(bottom);
    setMinimumWidth(420);

    // The captions are read once here; a dialog already built keeps them even if the language
    // changes.
    cmdOK->setText(GetResString(TextId::OK));
    cmdSysInfo->setText(GetResString(TextId::SystemInfo));
    setWindowTitle(GetResString(TextId::AboutTitle));
    lblVersion->setText(GetResString(TextId::AboutVersion) + QLatin1Char(' ') + programVersionText());
    lblTitle->setText(QStringLiteral("ellomar"));

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
    setHelpTopic(this, HelpTopic::Start);
    setHelpTopic(cmdOK, HelpTopic::Start);
    setHelpTopic(cmdSysInfo, HelpTopic::Start);
}

void frmAbout::StartSysInfo()
{
    const QString program = findSystemInfoProgram();
    // The empty check comes first, so a start is tried only with a program that was found. Finding
    // none and failing to start one end in the same message box.
    if (program.isEmpty() || !platform::startDetached(program, {}))
        platform::msgBox(GetResString(TextId::AboutTitle), platform::MsgIcon::None, platform::MsgButtons::OK, QString(), this);
}

void frmAbout::closeEvent(QCloseEvent* event)
{
    // A minimized dialog is restored before it closes; the close is accepted in either case.
    if (isMinimized())
        showNormal();
    event->accept();
}
