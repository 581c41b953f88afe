/*
 * Renames a single file of the file list from a modal dialog. Opening it takes the first selected
 * row of the host, notes that file's name and extension and puts the name in the edit box; the
 * rule buttons then rewrite just this text. Save reads the row's path afresh, completes and checks
 * the name, lets FileRenamer do the rename and hands the new path back to the host row. The dialog
 * stays open after a save, so a further rename starts from the path the row holds by then.
 */
#include "details/frmFileName.h"
#include "core/Globals.h"
#include "core/Resources.h"
#include "details/FileRenamer.h"
#include "details/FileRowsHost.h"
#include "details/NameTransforms.h"
#include "core/TextIds.h"
#include "details/RenameWindows.h"
#include "platform/DialogService.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace renamewindows;

frmFileName::frmFileName(FileRowsHost& host, QWidget* owner) : QDialog(owner), m_host(host)
{
    setObjectName(QStringLiteral("frmFileName"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Frame1 = new QGroupBox(this);
    txtFileName = new QLineEdit(Frame1);
    cmdReplaceUnderscore = new QPushButton(this);
    cmdChangeUmlaute = new QPushButton(this);
    cmdRemoveBrakets = new QPushButton(this);
    cmdRemoveNumbers = new QPushButton(this);
    cmsSave = new QPushButton(this);
    cmdCancel = new QPushButton(this);
    // Enter in the edit box triggers Save, since the default button takes the key there.
    cmsSave->setDefault(true);
    const std::pair<QWidget*, const char*> names[] = {
        {Frame1, "Frame1"},
        {txtFileName, "txtFileName"},
        {cmdReplaceUnderscore, "cmdReplaceUnderscore"},
        {cmdChangeUmlaute, "cmdChangeUmlaute"},
        {cmdRemoveBrakets, "cmdRemoveBrakets"},
        {cmdRemoveNumbers, "cmdRemoveNumbers"},
        {cmsSave, "cmsSave"},
        {cmdCancel, "cmdCancel"}};
    for (const auto& [w, name] : names)
        w->setObjectName(QLatin1String(name));

    auto* frame = new QVBoxLayout(Frame1);
    frame->addWidget(txtFileName);
    auto* rules = new QGridLayout;
    rules->addWidget(cmdReplaceUnderscore, 0, 0);
    rules->addWidget(cmdChangeUmlaute, 0, 1);
    rules->addWidget(cmdRemoveBrakets, 1, 0);
    rules->addWidget(cmdRemoveNumbers, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmsSave);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(rules);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(520);

    connect(cmdReplaceUnderscore, &QPushButton::clicked, this, &frmFileName::cmdReplaceUnderscore_Click);
    connect(cmdChangeUmlaute, &QPushButton::clicked, this, &frmFileName::cmdChangeUmlaute_Click);
    connect(cmdRemoveBrakets, &QPushButton::clicked, this, &frmFileName::cmdRemoveBrakets_Click);
    connect(cmdRemoveNumbers, &QPushButton::clicked, this, &frmFileName::cmdRemoveNumbers_Click);
    connect(cmsSave, &QPushButton::clicked, this, &frmFileName::cmsSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFileName::cmdCancel_Click);
    setHelpTopic(this, HelpTopic::EditFileNames);
    withoutHelpKey(cmdReplaceUnderscore);

    // Comes last because it sets texts on the widgets created above and fills the edit box.
    Form_Load();
}

void frmFileName::Form_Load()
{
    cmdCancel->setText(GetResString(TextId::ButtonCancel));
    cmdChangeUmlaute->setText(GetResString(TextId::RuleUmlauts));
    cmdRemoveBrakets->setText(GetResString(TextId::RuleBrackets));
    cmdRemoveNumbers->setText(GetResString(TextId::RuleNumbers));
    cmdReplaceUnderscore->setText(GetResString(TextId::RuleUnderscores));
    cmsSave->setText(GetResString(TextId::ButtonSave));
    Frame1->setTitle(GetResString(TextId::FileNameFrame));
    setWindowTitle(GetResString(TextId::FileNameTitle));
    InitFromSelection();
}

// Several rows may be selected; the first one counts. With no selection m_row keeps its 0, the box
// stays empty and cmsSave_Click returns at once.
void frmFileName::InitFromSelection()
{
    const std::vector<int> rows = m_host.selectedRows();
    if (rows.empty())
        return;
    m_row = rows.front();
    m_oldName = nameOf(m_host.rowPath(m_row));
    // Noted once at opening; a save compares the typed name with it so that the file keeps its
    // extension.
    m_oldExtension = extensionOf(m_oldName);
    txtFileName->setText(m_oldName);
}

// Derived from the row's present path on each call, so no folder has to be kept in step after a
// rename.
QString frmFileName::GetSelectedFolder() const
{
    return folderOf(m_host.rowPath(m_row));
}

// Like the other rule buttons, it works on the text now in the box, so rules add up in the order
// they are clicked. The file keeps its name until Save. setText also clears the undo history of
// the box, so Ctrl+Z does not take a rule back.
void frmFileName::cmdReplaceUnderscore_Click()
{
    txtFileName->setText(NameTransforms::replaceUnderscores(txtFileName->text()));
}

void frmFileName::cmdChangeUmlaute_Click()
{
    txtFileName->setText(NameTransforms::changeUmlauts(txtFileName->text()));
}

void frmFileName::cmdRemoveBrakets_Click()
{
    txtFileName->setText(NameTransforms::removeBrackets(txtFileName->text()));
}

void frmFileName::cmdRemoveNumbers_Click()
{
    txtFileName->setText(NameTransforms::removeNumbers(txtFileName->text()));
}

// A failed check or rename tells the user and returns with the dialog still open and the text
// still in the box, ready to be corrected.
void frmFileName::cmsSave_Click()
{
    // Without a row there is no file to rename.
    if (m_row < 1)
        return;
    const QString path = m_host.rowPath(m_row);
    // isFile() is false for a folder as well as for a missing path, so both end here.
    if (!QFileInfo(path).isFile()) {
        platform::msgBox(GetResString(TextId::FileToRenameGone), platform::MsgIcon::Critical, platform::MsgButtons::OK, GetResString(TextId::CannotRenameTitle),
                         this);
        return;
    }
    const QString typed = txtFileName->text();
    // Has to precede the completion below: with the extension .mp3 an empty box would otherwise be
    // completed to the bare name .mp3.
    if (typed.isEmpty() || typed == m_oldExtension) {
        platform::msgBox(GetResString(TextId::EnterCompleteName), platform::MsgIcon::Critical, platform::MsgButtons::OK, GetResString(TextId::CannotRenameTitle),
                         this);
        return;
    }
    // With the extension .mp3, "Song" becomes "Song.mp3" and "Song.wav" becomes "Song.wav.mp3".
    // The completed name goes into the box, where the user sees it even if a later check refuses
    // it.
    if (extensionOf(typed) != m_oldExtension)
        txtFileName->setText(typed + m_oldExtension);
    const QString newName = txtFileName->text();
    const QString folder = GetSelectedFolder();
    switch (checkNewName(newName, folder)) {
    case NameProblem::None:
        break;
    case NameProblem::Incomplete:
        platform::msgBox(GetResString(TextId::EnterCompleteName), platform::MsgIcon::Critical, platform::MsgButtons::OK, GetResString(TextId::CannotRenameTitle),
                         this);
        return;
    case NameProblem::BadCharacters:
        reportProblem(TextId::RenameBadCharacters, {}, this);
        return;
    case NameProblem::TooLong:
        reportProblem(TextId::RenameNameTooLong, {}, this);
        return;
    }

    // Plain joining, so the folder text has to end with its separator.
    const QString newPath = folder + newName;
    FileRenamer renamer(Db());
    const FileRenamer::Outcome outcome = renamer.rename(m_host.rowFileId(m_row), path, newPath);
    switch (outcome.result) {
    case FileRenamer::Result::Renamed:
        // The next save asks the host for this row's path again, so the row must learn the new one
        // here.
        m_host.setRowFile(m_row, newPath, newName);
        m_host.setStatusText(newPath);
        m_host.reloadTree();
        break;
    // Ends quietly: the row and the tree need no update.
    case FileRenamer::Result::Unchanged:
        break;
    case FileRenamer::Result::TargetTaken:
        reportProblem(TextId::RenameNameTaken, newName, this);
        return;
    case FileRenamer::Result::DiskFailed:
        reportProblem(TextId::RenameFailed, outcome.detail, this);
        return;
    case FileRenamer::Result::DatabaseFailed:
        reportProblem(TextId::RenameDatabaseFailed, outcome.detail, this);
        return;
    }
    // A second save renames from the new name.
    m_oldName = newName;
}

// Closes the dialog without renaming; a rename saved earlier in the same dialog stays in force.
void frmFileName::cmdCancel_Click()
{
    reject();
}

// Both reject() and the window's close button lead through here, so a minimized dialog is brought
// back to normal size before it closes either way.
void frmFileName::done(int result)
{
    if (isMinimized())
        showNormal();
    QDialog::done(result);
}

void showFileNameWindow(FileRowsHost& host)
{
    frmFileName window(host, host.ownerWindow());
    window.exec();
}
