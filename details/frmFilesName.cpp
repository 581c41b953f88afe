/*
 * Renames the selected files of the file list in one batch. Each list entry carries the planned
 * name as its text and the host row as its user data, which is the link back to the file's id and
 * path. The rule buttons rewrite all entries, while the edit box changes the current one; both
 * touch the list alone. Save gathers the entries, has the whole batch checked, renames those that
 * changed and updates the host rows one by one. Failures are collected and shown together at the
 * end, with the dialog still open.
 */
#include "details/frmFilesName.h"
#include "core/Globals.h"
#include "core/Resources.h"
#include "details/FileRenamer.h"
#include "details/FileRowsHost.h"
#include "details/NameTransforms.h"
#include "core/TextIds.h"
#include "details/RenameWindows.h"
#include "platform/DialogService.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace renamewindows;

frmFilesName::frmFilesName(FileRowsHost& host, QWidget* owner) : QDialog(owner), m_host(host)
{
    setObjectName(QStringLiteral("frmFilesName"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Frame1 = new QGroupBox(this);
    lstFileNames = new QListWidget(Frame1);
    txtChangeName = new QLineEdit(Frame1);
    cmdChangeName = new QPushButton(Frame1);
    cmdReplaceUnderscore = new QPushButton(this);
    cmdChangeUmlauts = new QPushButton(this);
    cmdRemoveBrakets = new QPushButton(this);
    cmdRemoveNumbers = new QPushButton(this);
    cmdSave = new QPushButton(this);
    cmdCancel = new QPushButton(this);
    const std::pair<QWidget*, const char*> names[] = {{Frame1, "Frame1"},
                                                      {lstFileNames, "lstFileNames"},
                                                      {txtChangeName, "txtChangeName"},
                                                      {cmdChangeName, "cmdChangeName"},
                                                      {cmdReplaceUnderscore, "cmdReplaceUnderscore"},
                                                      {cmdChangeUmlauts, "cmdChangeUmlauts"},
                                                      {cmdRemoveBrakets, "cmdRemoveBrakets"},
                                                      {cmdRemoveNumbers, "cmdRemoveNumbers"},
                                                      {cmdSave, "cmdSave"},
                                                      {cmdCancel, "cmdCancel"}};
    for (const auto& [w, name] : names)
        w->setObjectName(QLatin1String(name));

    auto* frame = new QGridLayout(Frame1);
    frame->addWidget(lstFileNames, 0, 0, 1, 2);
    frame->addWidget(txtChangeName, 1, 0);
    frame->addWidget(cmdChangeName, 1, 1);
    // Extra width goes to the edit box, not to the button beside it.
    frame->setColumnStretch(0, 1);
    auto* rules = new QGridLayout;
    rules->addWidget(cmdReplaceUnderscore, 0, 0);
    rules->addWidget(cmdChangeUmlauts, 0, 1);
    rules->addWidget(cmdRemoveBrakets, 1, 0);
    rules->addWidget(cmdRemoveNumbers, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1, 1);
    layout->addLayout(rules);
    layout->addLayout(buttons);
    setMinimumSize(560, 420);

    // Two signals lead to the same handler: currentRowChanged covers moves by keyboard or code,
    // and itemClicked covers a click on the entry that is already current, which puts its name
    // back in the edit box.
    connect(lstFileNames, &QListWidget::itemClicked, this, [this] { lstFileNames_Click(); });
    connect(lstFileNames, &QListWidget::currentRowChanged, this, [this] { lstFileNames_Click(); });
    // Needed apart from the current row, because an entry can be current without being selected,
    // for instance after a Ctrl+click on it.
    connect(lstFileNames, &QListWidget::itemSelectionChanged, this, &frmFilesName::updateChangeButton);
    connect(cmdChangeName, &QPushButton::clicked, this, &frmFilesName::cmdChangeName_Click);
    connect(cmdReplaceUnderscore, &QPushButton::clicked, this, &frmFilesName::cmdReplaceUnderscore_Click);
    connect(cmdChangeUmlauts, &QPushButton::clicked, this, &frmFilesName::cmdChangeUmlauts_Click);
    connect(cmdRemoveBrakets, &QPushButton::clicked, this, &frmFilesName::cmdRemoveBrakets_Click);
    connect(cmdRemoveNumbers, &QPushButton::clicked, this, &frmFilesName::cmdRemoveNumbers_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmFilesName::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFilesName::cmdCancel_Click);
    setHelpTopic(this, HelpTopic::EditFileNames);
    withoutHelpKey(txtChangeName);
    withoutHelpKey(cmdChangeName);

    // Runs after the connections, as filling the list already selects the first entry.
    Form_Load();
}

void frmFilesName::Form_Load()
{
    cmdCancel->setText(GetResString(TextId::ButtonCancel));
    cmdChangeUmlauts->setText(GetResString(TextId::RuleUmlauts));
    cmdRemoveBrakets->setText(GetResString(TextId::RuleBrackets));
    cmdRemoveNumbers->setText(GetResString(TextId::RuleNumbers));
    cmdReplaceUnderscore->setText(GetResString(TextId::RuleUnderscores));
    cmdSave->setText(GetResString(TextId::ButtonSave));
    cmdChangeName->setText(GetResString(TextId::ChangeName));
    Frame1->setTitle(GetResString(TextId::FileNamesFrame));
    setWindowTitle(GetResString(TextId::FileNamesTitle));
    FillFileList();
}

void frmFilesName::FillFileList()
{
    for (int row : m_host.selectedRows()) {
        // Passing the list to the constructor appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(m_host.rowName(row), lstFileNames);
        // The row travels with the item, so the save finds the file even after the text has been
        // changed.
        item->setData(Qt::UserRole, row);
    }
    // The edit box shows the first name, so that is the entry "Name ändern" changes.
    if (lstFileNames->count() > 0)
        selectEntry(0);
    updateChangeButton();
}

void frmFilesName::updateChangeButton()
{
    cmdChangeName->setEnabled(!lstFileNames->selectedItems().isEmpty());
}

QString frmFilesName::GetFolder(int row) const
{
    return folderOf(m_host.rowPath(row));
}

// Loads the edit box and m_extension from the current entry; the two belong together, as
// cmdChangeName_Click completes the box's text with that extension. Without a current entry both
// keep their values.
void frmFilesName::lstFileNames_Click()
{
    const QListWidgetItem* item = lstFileNames->currentItem();
    if (!item)
        return;
    txtChangeName->setText(item->text());
    m_extension = extensionOf(item->text());
}

// The direct call to lstFileNames_Click is needed because setCurrentRow sends no currentRowChanged
// when the index is already current. In a list of one entry, the call after a save would otherwise
// leave the edit box as it was.
void frmFilesName::selectEntry(int index)
{
    lstFileNames->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    lstFileNames_Click();
}

// Puts the edited name into the list entry; the file itself waits for cmdSave_Click.
void frmFilesName::cmdChangeName_Click()
{
    QListWidgetItem* item = lstFileNames->currentItem();
    if (!item || !item->isSelected())
        return;
    if (txtChangeName->text().isEmpty()) {
        platform::msgBox(GetResString(TextId::EnterAName), platform::MsgIcon::Critical, platform::MsgButtons::OK, GetResString(TextId::CannotRenameTitle),
                         this);
        return;
    }
    // With the extension .mp3, a typed "Intro" becomes "Intro.mp3", while "Intro.mp3" stays as it
    // is.
    if (extensionOf(txtChangeName->text()) != m_extension)
        txtChangeName->setText(txtChangeName->text() + m_extension);
    item->setText(txtChangeName->text());
}

// Runs the rule over every entry, selected or not. It gets the whole text, extension included, and
// starts from the present one, so several rules add up.
void frmFilesName::applyToAll(QString (*rule)(const QString&))
{
    for (int i = 0; i < lstFileNames->count(); ++i) {
        QListWidgetItem* item = lstFileNames->item(i);
        item->setText(rule(item->text()));
    }
}

void frmFilesName::cmdReplaceUnderscore_Click()
{
    applyToAll(&NameTransforms::replaceUnderscores);
}

void frmFilesName::cmdChangeUmlauts_Click()
{
    applyToAll(&NameTransforms::changeUmlauts);
}

void frmFilesName::cmdRemoveBrakets_Click()
{
    applyToAll(&NameTransforms::removeBrackets);
}

void frmFilesName::cmdRemoveNumbers_Click()
{
    applyToAll(&NameTransforms::removeNumbers);
}

void frmFilesName::cmdSave_Click()
{
    const int count = lstFileNames->count();
    // Also guarantees that count - 1 is a valid index for selectEntry further down.
    if (count == 0)
        return;
    std::vector<FileRenamer::Entry> entries;
    entries.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const QListWidgetItem* item = lstFileNames->item(i);
        const int row = item->data(Qt::UserRole).toInt();
        entries.push_back({row, m_host.rowFileId(row), m_host.rowPath(row), item->text()});
    }

    FileRenamer renamer(Db());
    // Every new name is checked before the first file is renamed.
    const FileRenamer::BatchCheck check = renamer.checkBatch(entries);
    // One bad name stops the whole batch: the message lists the invalid, duplicate and taken names
    // in three groups, and no file has been renamed yet.
    if (!check.ok()) {
        auto lines = [](const std::vector<FileRenamer::Target>& targets) {
            std::vector<MessageLine> lines;
            for (const FileRenamer::Target& t : targets)
                lines.push_back({t.folder, t.name, {}});
            return lines;
        };
        platform::msgBox(pathListMessage({{GetResString(TextId::RenameNamesInvalid), lines(check.invalid)},
                                          {GetResString(TextId::DuplicateEntries), lines(check.duplicates)},
                                          {GetResString(TextId::RenameNamesTaken), lines(check.taken)}}),
                         platform::MsgIcon::Critical, platform::MsgButtons::OK, GetResString(TextId::CannotRenameTitle),
                         this);
        return;
    }

    // Both vectors grow in step, so one index finds the entry and its move. With entries A, B, C
    // and only B unchanged, index 1 means C in both. The pointers refer into entries, which must
    // not grow or shrink from here on.
    std::vector<const FileRenamer::Entry*> changed;
    std::vector<FileRenamer::Move> moves;
    for (const FileRenamer::Entry& e : entries) {
        if (!e.changed())
            continue;
        changed.push_back(&e);
        // The file stays in its folder: "/music/" and the entry "b.mp3" give "/music/b.mp3".
        moves.push_back({e.fileId, e.oldPath, GetFolder(e.row) + e.newName});
    }
    std::vector<MessageLine> failed;
    bool renamedAny = false;
    renamer.renameAll(moves, [&](std::size_t i, const FileRenamer::Outcome& outcome) {
        const FileRenamer::Entry& e = *changed[i];
        switch (outcome.result) {
        case FileRenamer::Result::Renamed:
            // Done for each renamed file, so rows whose rename succeeded are right even if others
            // in the batch fail. A second save reads its paths from these rows.
            m_host.setRowFile(e.row, moves[i].newPath, e.newName);
            renamedAny = true;
            break;
        case FileRenamer::Result::Unchanged:
            break;
        // Possible even after the batch check, since another program can create the file in
        // between. The reason is put together here from the message and the wanted name.
        case FileRenamer::Result::TargetTaken:
            failed.push_back({folderOf(e.oldPath), nameOf(e.oldPath),
                              GetResString(TextId::RenameNameTaken) + QLatin1Char(' ') + e.newName});
            break;
        case FileRenamer::Result::DiskFailed:
        case FileRenamer::Result::DatabaseFailed:
            failed.push_back({folderOf(e.oldPath), nameOf(e.oldPath), outcome.detail});
            break;
        }
    });
    // Reloads the edit box from the last entry, whether or not its rename succeeded.
    selectEntry(count - 1);
    // One reload after the batch, however many files were renamed, and none if there were no
    // renames.
    if (renamedAny)
        m_host.reloadTree();
    if (!failed.empty())
        platform::msgBox(pathListMessage({{GetResString(TextId::RenameNotRenamed), failed}}), platform::MsgIcon::Critical,
                         platform::MsgButtons::OK, GetResString(TextId::CannotRenameTitle), this);
}

void frmFilesName::cmdCancel_Click()
{
    reject();
}

// Restores a minimized dialog before closing it, as the dialog for a single file does.
void frmFilesName::done(int result)
{
    if (isMinimized())
        showNormal();
    QDialog::done(result);
}

// exec() returns once the dialog closes, so the host reference has to stay valid just that long.
void showFilesNameWindow(FileRowsHost& host)
{
    frmFilesName window(host, host.ownerWindow());
    window.exec();
}
