/*
 * Shows a small modal window of fixed size that edits one stored setting, the address template.
 * The constructor builds the controls, connects the buttons and calls Form_Load, which fills in
 * the captions and the stored text. Only OK writes the setting back.
 */
#include "details/frmCoverSearchOptions.h"
#include "core/TextIds.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "platform/Twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmCoverSearchOptions::frmCoverSearchOptions(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmCoverSearchOptions"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Positions are in twips, 1440 to the inch, so the window's width of 5760 is 4 inches.
    auto px = [this](int twips) { return platform::twipsToPixelsX(twips, this); };
    auto py = [this](int twips) { return platform::twipsToPixelsY(twips, this); };

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(px(60), 0, px(5595), py(2895));
    Label1 = new QLabel(Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(px(180), py(300), px(5235), py(240));
    txtSearchString = new QLineEdit(Frame1);
    txtSearchString->setObjectName(QStringLiteral("txtSearchString"));
    txtSearchString->setGeometry(px(180), py(540), px(5235), py(285));
    Label2 = new QLabel(Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setGeometry(px(180), py(900), px(5235), py(795));
    Label3 = new QLabel(Frame1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(px(180), py(1740), px(5235), py(240));
    Label4 = new QLabel(Frame1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    // Lets the user mark the example and copy it into the field above.
    Label4->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label4->setGeometry(px(180), py(2100), px(5235), py(615));
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(px(3240), py(3000), px(1095), py(315));
    // Enter in the text field presses OK.
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(px(4440), py(3000), px(1095), py(315));
    setFixedSize(px(5760), py(3360));

    connect(cmdOK, &QPushButton::clicked, this, &frmCoverSearchOptions::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCoverSearchOptions::cmdCancel_Click);
    setHelpTopic(this, HelpTopic::CoverSearch);
    // Comes last because it writes into the controls created above.
    Form_Load();
}

void frmCoverSearchOptions::Form_Load()
{
    cmdOK->setText(GetResString(TextId::OK));
    cmdCancel->setText(GetResString(TextId::Cancel));
    Label1->setText(GetResString(TextId::SearchStringLabel));
    Label2->setText(GetResString(TextId::SearchStringHint));
    Label3->setText(GetResString(TextId::SearchStringExample));
    setWindowTitle(GetResString(TextId::CoverSearchOptionsTitle));
    txtSearchString->setText(readSetting(Setting::CoverstringForOptions));
    // The example is the window's own default address.
    Label4->setText(QString::fromUtf8(Setting::CoverstringForOptions.defaultValue));
}

void frmCoverSearchOptions::cmdOK_Click()
{
    // The text is stored as typed, without a check, and an empty field is stored as well. It must
    // be written before the window closes, because showCoverSearchOptions does not look at the
    // result.
    writeSetting(Setting::CoverstringForOptions, txtSearchString->text());
    accept();
}

void frmCoverSearchOptions::cmdCancel_Click()
{
    // Escape and the title bar's close button also end in reject, so they leave the setting as it
    // was.
    reject();
}

void showCoverSearchOptions(QWidget* owner)
{
    // The window lives on the stack and exec waits until it is closed, so its typed text is lost
    // unless OK stored it.
    frmCoverSearchOptions window(owner);
    window.exec();
}
