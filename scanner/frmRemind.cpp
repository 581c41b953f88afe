/*
 * Builds the reminder dialog in code, loads the stored settings into it and writes them back. The
 * constructor creates the widgets, connects the two buttons and ends with Form_Load, which sets
 * the texts and shows the stored row. OK turns the chosen period and today's date into the next
 * reminder date and closes the window only once the write has succeeded. Cancel closes without
 * writing.
 */
#include "scanner/frmRemind.h"
#include "core/ErrorReport.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "store/ReminderStore.h"
#include "scanner/ScanReminder.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmRemind::frmRemind(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmRemind"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    chkRemind = new QCheckBox(this);
    Label1 = new QLabel(this);
    Frame1 = new QGroupBox(this);
    // The four options share Frame1 as parent, so Qt makes them exclusive: checking one clears the
    // others.
    optDaily = new QRadioButton(Frame1);
    optWeekly = new QRadioButton(Frame1);
    optMonthly = new QRadioButton(Frame1);
    optYearly = new QRadioButton(Frame1);
    lblDate = new QLabel(this);
    lblDate->setWordWrap(true);
    cmdOK = new QPushButton(this);
    cmdCancel = new QPushButton(this);
    cmdOK->setDefault(true);

    chkRemind->setObjectName(QStringLiteral("chkRemind"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Frame1->setObjectName(QStringLiteral("Frame1"));
    optDaily->setObjectName(QStringLiteral("optDaily"));
    optWeekly->setObjectName(QStringLiteral("optWeekly"));
    optMonthly->setObjectName(QStringLiteral("optMonthly"));
    optYearly->setObjectName(QStringLiteral("optYearly"));
    lblDate->setObjectName(QStringLiteral("lblDate"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* periods = new QVBoxLayout(Frame1);
    for (QRadioButton* option : {optDaily, optWeekly, optMonthly, optYearly})
        periods->addWidget(option);

    // Made without a parent; addLayout below hands it to the outer layout, which then owns it.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkRemind);
    layout->addWidget(Label1);
    layout->addWidget(Frame1);
    layout->addWidget(lblDate);
    // Spare height goes in here, which keeps the buttons at the bottom edge.
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(300);

    connect(cmdOK, &QPushButton::clicked, this, &frmRemind::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmRemind::cmdCancel_Click);
    setHelpTopic(this, HelpTopic::ScanReminder);

    // Must come last, because it uses the widgets created above without checking them.
    Form_Load();
}

void frmRemind::Form_Load()
{
    setWindowTitle(GetResString(TextId::ReminderWindowTitle));
    chkRemind->setText(GetResString(TextId::ReminderEnable));
    Label1->setText(GetResString(TextId::ReminderWhen));
    optDaily->setText(GetResString(TextId::ReminderDaily));
    optWeekly->setText(GetResString(TextId::ReminderWeekly));
    optMonthly->setText(GetResString(TextId::ReminderMonthly));
    optYearly->setText(GetResString(TextId::ReminderYearly));
    cmdOK->setText(GetResString(TextId::Save));
    cmdCancel->setText(GetResString(TextId::Cancel));

    // A read that throws DbError leaves this empty, so after the message the window opens with the
    // box clear and no period chosen.
    std::optional<ReminderRow> row;
    try {
        row = readReminder();
    } catch (const platform::DbError&) {
        showError(currentError(), this);
    }
    if (!row) {
        lblDate->setText(GetResString(TextId::ReminderNotActivated));
        return;
    }
    // Only a stored 1 counts as on.
    chkRemind->setChecked(row->flag == 1);
    // These letters must match the ones selectedPeriod returns. Another value checks no option,
    // and selectedPeriod then gives an empty text.
    if (row->period == QLatin1String("d"))
        optDaily->setChecked(true);
    else if (row->period == QLatin1String("w"))
        optWeekly->setChecked(true);
    else if (row->period == QLatin1String("m"))
        optMonthly->setChecked(true);
    else if (row->period == QLatin1String("y"))
        optYearly->setChecked(true);

    // The label describes the stored row; no signal updates it while the user changes the choices.
    if (!chkRemind->isChecked()) {
        lblDate->setText(GetResString(TextId::ReminderNotActivatedDate));
    } else if (row->dateText.isEmpty()) {
        lblDate->setText(GetResString(TextId::NoReminderDate));
    } else {
        // A stored text that does not give a valid date is shown as it stands, not hidden.
        const QDate date = row->date();
        const QString shown = date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : row->dateText;
        lblDate->setText(GetResString(TextId::NextReminderOn) + shown);
    }
}

QString frmRemind::selectedPeriod() const
{
    if (optDaily->isChecked())
        return QStringLiteral("d");
    if (optWeekly->isChecked())
        return QStringLiteral("w");
    if (optMonthly->isChecked())
        return QStringLiteral("m");
    if (optYearly->isChecked())
        return QStringLiteral("y");
    return {};
}

void frmRemind::cmdOK_Click()
{
    const QString period = selectedPeriod();
    // Saved also with the box cleared, so switching it on again keeps the period.
    const QDate next = nextReminderDate(period, reminderToday());
    try {
        // The flag is 1 or 0, the form Form_Load compares with when the window is next opened.
        writeReminder(chkRemind->isChecked() ? 1 : 0, next, period);
    } catch (const platform::DbError&) {
        showError(currentError(), this);
        // Leaves the window open with the user's choices, so saving can be tried again.
        return;
    }
    accept();
}

void frmRemind::cmdCancel_Click()
{
    reject();
}

// Both accept() and reject() end here, so one check covers OK, Cancel and the Escape key.
void frmRemind::done(int result)
{
    if (isMinimized())
        showNormal();
    QDialog::done(result);
}

// Does not call the base handler, so this path does not go through done() and needs its own check.
// Accepting the event hides the dialog, which ends exec() with nothing written.
void frmRemind::closeEvent(QCloseEvent* event)
{
    if (isMinimized())
        showNormal();
    event->accept();
}

void showRemindWindow(QWidget* owner)
{
    // Lives on the stack while exec() blocks. The result can be ignored because cmdOK_Click has
    // already saved.
    frmRemind window(owner);
    window.exec();
}
