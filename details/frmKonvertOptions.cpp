/*
 * Builds the window for the conversion settings, shows the stored values in it and writes them
 * back when it closes. The constructor creates the widgets, lays them out, connects the two
 * buttons and calls Form_Load last, because that fills widgets which must already exist. Closing
 * runs through done(), which calls Form_Unload before the base class ends the modal loop, so a
 * caller of showKonvertOptions finds the new values in the settings. No path discards the changes.
 */
#include "details/frmKonvertOptions.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "platform/DialogService.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The counterpart of ticked(): what this writes, that function reads back as the same state.
QString flag(const QCheckBox* box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// A stored switch shown as a tick: a whole number, 1 ticked, anything else cleared.
bool ticked(const Setting::Key& key)
{
    // toInt gives 0 for text that is not a number, so an empty value or "true" clears the box, as
    // does "2"; " 1 " ticks it because of the trim.
    return readSetting(key).trimmed().toInt() == 1;
}
} // namespace

const QStringList& frmKonvertOptions::bitrates()
{
    // Form_Load fills the combo box from this list and also looks the stored rate up in it, so an
    // index in one is valid in the other. The last entry doubles as the fallback.
    static const QStringList list = {QStringLiteral("32"),  QStringLiteral("40"),  QStringLiteral("48"),
                                     QStringLiteral("56"),  QStringLiteral("64"),  QStringLiteral("80"),
                                     QStringLiteral("96"),  QStringLiteral("112"), QStringLiteral("128"),
                                     QStringLiteral("160"), QStringLiteral("192"), QStringLiteral("224"),
                                     QStringLiteral("256"), QStringLiteral("320")};
    return list;
}

frmKonvertOptions::frmKonvertOptions(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmKonvertOptions"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label2 = new QLabel(this);
    txtTarget = new QLineEdit(this);
    cmdBrowse = new QPushButton(this);
    Label1 = new QLabel(this);
    cboBitrates = new QComboBox(this);
    optStereo = new QRadioButton(this);
    optMono = new QRadioButton(this);
    chkCombine = new QCheckBox(this);
    chkNoGap = new QCheckBox(this);
    chkDelete = new QCheckBox(this);
    chkShowKonvert = new QCheckBox(this);
    cmdOK = new QPushButton(this);
    // Enter in the folder field presses OK.
    cmdOK->setDefault(true);
    // The group makes the two modes exclude each other whatever parent or layout the buttons have.
    auto* channels = new QButtonGroup(this);
    channels->addButton(optStereo);
    channels->addButton(optMono);

    const std::pair<QWidget*, const char*> names[] = {
        {Label2, "Label2"},         {txtTarget, "txtTarget"},   {cmdBrowse, "cmdBrowse"},
        {Label1, "Label1"},         {cboBitrates, "cboBitrates"}, {optStereo, "optStereo"},
        {optMono, "optMono"},       {chkCombine, "chkCombine"}, {chkNoGap, "chkNoGap"},
        {chkDelete, "chkDelete"},   {chkShowKonvert, "chkShowKonvert"}, {cmdOK, "cmdOK"}};
    for (const auto& [w, name] : names)
        w->setObjectName(QLatin1String(name));

    // Created without a parent; addLayout further down hands it to the window's layout, which then
    // owns it.
    auto* grid = new QGridLayout;
    grid->addWidget(Label2, 0, 0);
    grid->addWidget(txtTarget, 0, 1);
    grid->addWidget(cmdBrowse, 0, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(cboBitrates, 1, 1, Qt::AlignLeft);
    auto* mode = new QHBoxLayout;
    mode->addWidget(optStereo);
    mode->addWidget(optMono);
    mode->addStretch();
    grid->addLayout(mode, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    for (QCheckBox* c : {chkCombine, chkNoGap, chkDelete, chkShowKonvert})
        layout->addWidget(c);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(480);

    connect(cmdBrowse, &QPushButton::clicked, this, &frmKonvertOptions::cmdBrowse_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmKonvertOptions::cmdOK_Click);
    setHelpTopic(this, HelpTopic::ConvertOptions);

    // Runs after the object names, layout and connections are in place.
    Form_Load();
}

void frmKonvertOptions::Form_Load()
{
    setWindowTitle(GetResString(TextId::ConvertOptionsTitle));
    cmdOK->setText(GetResString(TextId::ButtonOK));
    cmdBrowse->setText(GetResString(TextId::ButtonBrowse));
    Label2->setText(GetResString(TextId::TargetFolderLabel));
    Label1->setText(GetResString(TextId::BitrateLabel));
    optStereo->setText(GetResString(TextId::ModeStereo));
    optMono->setText(GetResString(TextId::ModeMono));
    chkCombine->setText(GetResString(TextId::JoinWavFiles));
    chkNoGap->setText(GetResString(TextId::NoGapFiles));
    chkDelete->setText(GetResString(TextId::DeleteWavFiles));
    chkShowKonvert->setText(GetResString(TextId::ShowConvertOptions));

    cboBitrates->addItems(bitrates());
    // A stored rate that is not in the list leaves the last entry selected.
    const int index = bitrates().indexOf(readSetting(Setting::KonvertBitrate));
    // "128" is found at index 8; a stored "100" gives -1 and selects index 13, which is 320.
    cboBitrates->setCurrentIndex(index >= 0 ? index : int(bitrates().size()) - 1);

    txtTarget->setText(readSetting(Setting::KonvertTarget));
    // The comparison is exact. With any other stored text neither button is checked, and
    // Form_Unload then stores "stereo" unless the user picks mono.
    const QString mode = readSetting(Setting::KonvertMonoStereo);
    if (mode == QLatin1String("stereo"))
        optStereo->setChecked(true);
    else if (mode == QLatin1String("mono"))
        optMono->setChecked(true);

    chkCombine->setChecked(ticked(Setting::KonvertCombine));
    chkNoGap->setChecked(ticked(Setting::KonvertNoGap));
    chkDelete->setChecked(ticked(Setting::KonvertDelete));
    chkShowKonvert->setChecked(ticked(Setting::ShowKonvertForOptions));
}

void frmKonvertOptions::cmdBrowse_Click()
{
    // The dialog starts in the folder now in the field, or in the home folder when that one is
    // empty or does not exist.
    QString start = txtTarget->text();
    if (start.isEmpty() || !QDir(start).exists())
        start = QDir::homePath();
    const std::optional<QString> chosen = platform::dialogs().folder(GetResString(TextId::ChooseFolderTitle), start, this);
    // No choice leaves the field as it was.
    if (!chosen || chosen->isEmpty())
        return;
    QString path = *chosen;
    // The chosen path ends in exactly one added slash when it had none: "/home/a" becomes
    // "/home/a/", while "/" stays as it is.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    txtTarget->setText(path);
}

void frmKonvertOptions::cmdOK_Click()
{
    // accept() calls done(), and the saving happens there.
    accept();
}

void frmKonvertOptions::Form_Unload()
{
    // done() can be called more than once; only the first call writes.
    if (m_saved)
        return;
    m_saved = true;
    writeSetting(Setting::KonvertTarget, txtTarget->text());
    // Stores the text and not the index, so a rate that was not in the list is replaced by the
    // fallback shown.
    writeSetting(Setting::KonvertBitrate, cboBitrates->currentText());
    writeSetting(Setting::KonvertMonoStereo, optMono->isChecked() ? QStringLiteral("mono") : QStringLiteral("stereo"));
    writeSetting(Setting::KonvertCombine, flag(chkCombine));
    writeSetting(Setting::KonvertNoGap, flag(chkNoGap));
    writeSetting(Setting::KonvertDelete, flag(chkDelete));
    writeSetting(Setting::ShowKonvertForOptions, flag(chkShowKonvert));
}

void frmKonvertOptions::done(int result)
{
    // Escape, the title bar's close button and OK all end here.
    if (isMinimized())
        showNormal();
    // Must come before the base call, which hides the window and lets exec() return.
    Form_Unload();
    QDialog::done(result);
}

void showKonvertOptions(QWidget* owner)
{
    // Lives on the stack: exec() blocks until done() has run, then the window and its child
    // widgets are destroyed.
    frmKonvertOptions window(owner);
    window.exec();
}
