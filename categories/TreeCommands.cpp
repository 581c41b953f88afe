/*
 * Carries out the commands of the tree's menu and its double click. Handlers that act on a node
 * read the selected key, derive the node's kind from the key text and look the row up again in the
 * store, since the row may be gone by then. Deletions go through CategoryStore and are followed by
 * a reload through the host, so the widget itself is not edited here. Grid filter, playback and
 * reload run through the host's callbacks, which are tested before use because they may be empty.
 */
#include "categories/TreeCommands.h"
#include "store/CategoryStore.h"
#include "categories/CategoryTree.h"
#include "categories/frmEditTree.h"
#include "core/Globals.h"
#include "categories/TreeEntries.h"
#include "core/MainModule.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "ui/CommandHost.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/Opener.h"
#include "platform/UiGuards.h"
#include "store/FileListStore.h"
#include "store/PlayCounts.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

using TreeKeys::Kind;

namespace {

// One row of the menu table: an action and, for an entry, the root and a category, whether the
// action is shown.
struct MenuRule {
    // Looked up as the action's object name, so it has to match that name exactly, letter case
    // included.
    const char* item;
    bool entry;
    bool root;
    bool category;
};

// Which items a node's menu offers; the export, import and edit items stay as they are.
const MenuRule kMenuRules[] = {
    {"mnuPlay", true, false, true},          {"mnuTreeRandom", false, false, true},
    {"mnuSep12", false, false, true},        {"mnuCreatePlaylist", false, false, true},
    {"mnuSep3", true, false, true},          {"mnuNewCategory", false, false, true},
    {"mnuEditCategory", false, false, true}, {"mnuDelete", true, false, true},
    {"mnuSep11", false, false, true},        {"mnuDeleteContent", false, true, true},
    {"mnuSep2", true, true, true},           {"mnuShowInGrid", true, false, true},
    {"mnuSep15", true, false, true},
};

// Sets ShowInGridActive for one reload of the file list, cleared however the reload ends.
class ShowInGridMode {
public:
    ShowInGridMode() { G().ShowInGridActive = true; }
    ~ShowInGridMode() { G().ShowInGridActive = false; }
    // A copy would clear the flag when it is destroyed, while the first object still needs it set.
    ShowInGridMode(const ShowInGridMode&) = delete;
    ShowInGridMode& operator=(const ShowInGridMode&) = delete;
};

} // namespace

void TreeCommands::applyMenuKind(Kind kind)
{
    QMenu* menu = m_host.menu;
    if (!menu)
        return;
    for (const MenuRule& rule : kMenuRules) {
        auto* item = menu->findChild<QAction*>(QString::fromLatin1(rule.item));
        // A name the menu does not hold is passed over, so a menu with fewer items works with the
        // same table.
        if (!item)
            continue;
        // Whatever is neither entry nor root takes the category column, so Kind::None must be kept
        // out by the caller, as showMenu does. For the root, two rows of the table remain on:
        // mnuDeleteContent and mnuSep2.
        const bool on = kind == Kind::Entry ? rule.entry : kind == Kind::Root ? rule.root : rule.category;
        item->setVisible(on);
        // A hidden item is disabled as well. A shown one is enabled when the host has no check of
        // its own or when that check agrees.
        if (!item->isSeparator())
            item->setEnabled(on && (!m_host.commandAvailable || m_host.commandAvailable(item)));
    }
}

void TreeCommands::showMenu(const QString& key, const QPoint& globalPos)
{
    const Kind kind = TreeKeys::kindOf(key);
    if (kind == Kind::None || !m_host.menu)
        return;
    // The items are set first, because popup shows the menu and returns at once without waiting
    // for a choice.
    applyMenuKind(kind);
    m_host.menu->popup(globalPos);
}

void TreeCommands::rebuild()
{
    // A failure of the reload passes through here; the commands call this inside runReported for
    // that reason.
    if (m_host.loadTree)
        m_host.loadTree();
}

void TreeCommands::mnuDelete_Click()
{
    const QString key = m_host.tree->selectedKey();
    const Kind kind = TreeKeys::kindOf(key);
    if (kind != Kind::Entry && kind != Kind::Category)
        return;
    runReported(m_host.window, [&] {
        CategoryStore store(Db());
        if (kind == Kind::Entry) {
            store.deleteEntry(TreeKeys::entryId(key));
        } else {
            // The key holds the category's name and not its id. When no category has that name any
            // more, nothing is deleted and the rebuild below still refreshes the tree.
            if (const std::optional<qint64> id = store.categoryId(TreeKeys::categoryName(key)))
                store.deleteCategory(*id);
            // The list holds node keys, which are built on names, so a key left behind would also
            // match a later category of the same name.
            G().ExpandedNodes.removeAll(key);
        }
        // Has to follow the deletion, as the tree is refilled from the tables. An exception above
        // skips it.
        rebuild();
    });
}

void TreeCommands::mnuDeleteContent_Click()
{
    const QString key = m_host.tree->selectedKey();
    const Kind kind = TreeKeys::kindOf(key);
    if (kind == Kind::Root) {
        const platform::MsgResult answer =
            platform::msgBox(GetResString(TextId::LibraryContentDeleted) + QLatin1Char('\n') + GetResString(TextId::WantToContinue), platform::MsgIcon::Question,
                             platform::MsgButtons::YesNo, GetResString(TextId::ConfirmDeleteTitle), m_host.window);
        // Any answer but Yes ends the command here, with tables and tree untouched.
        if (answer != platform::MsgResult::Yes)
            return;
        runReported(m_host.window, [&] {
            CategoryStore(Db()).deleteAll();
            rebuild();
        });
        return;
    }
    const QTreeWidgetItem* node = m_host.tree->node(key);
    // The question is asked only when the tree shows entries below the category; otherwise control
    // falls through to the plain rebuild at the end.
    if (kind == Kind::Category && m_host.tree->hasEntries(node)) {
        const platform::MsgResult answer =
            platform::msgBox(GetResString(TextId::CategoryContentDeleted) + QLatin1Char('\n') + GetResString(TextId::WantToContinue), platform::MsgIcon::Question,
                             platform::MsgButtons::YesNo, GetResString(TextId::ConfirmDeleteTitle), m_host.window);
        runReported(m_host.window, [&] {
            // The answer is tested inside the block, so a No keeps the entries but still refreshes
            // the tree.
            if (answer == platform::MsgResult::Yes) {
                CategoryStore store(Db());
                if (const std::optional<qint64> id = store.categoryId(TreeKeys::categoryName(key)))
                    store.deleteContent(*id);
            }
            rebuild();
        });
        return;
    }
    runReported(m_host.window, [&] { rebuild(); });
}

// State 1 edits the named category, 2 starts a new one, and 0 sends the editor no click at all.
// The click is sent before exec, which blocks until the dialog closes, so the dialog opens already
// in its state.
void TreeCommands::openEditor(int state, const QString& categoryName)
{
    frmEditTree editor(m_host.window, m_host.loadTree);
    if (state == 1) {
        // The category is chosen by its exact name; without one the editor stays in browse state.
        if (editor.selectCategory(categoryName))
            editor.cmdEdit_Click();
    } else if (state == 2) {
        editor.cmdNew_Click();
    }
    editor.exec();
}

void TreeCommands::mnuEditCategory_Click()
{
    const QString key = m_host.tree->selectedKey();
    openEditor(1, TreeKeys::kindOf(key) == Kind::Category ? TreeKeys::categoryName(key) : QString());
}

void TreeCommands::mnuNewCategory_Click()
{
    openEditor(2, QString());
}

void TreeCommands::mnuEditTree_Click()
{
    openEditor(0, QString());
}

void TreeCommands::mnuShowInGrid_Click()
{
    const QString key = m_host.tree->selectedKey();
    const Kind kind = TreeKeys::kindOf(key);
    if (kind != Kind::Entry && kind != Kind::Category)
        return;
    runReported(m_host.window, [&] {
        std::vector<qint64> ids;
        if (kind == Kind::Category) {
            CategoryStore store(Db());
            if (const std::optional<qint64> id = store.categoryId(TreeKeys::categoryName(key)))
                ids = store.fileIdsOfCategory(*id);
        } else {
            bool ok = false;
            // The id comes back as text. Text that is no whole number leaves ok false and the list
            // of ids empty, which ends the command below.
            const qint64 fileId = FindFileIdOfTreeEntry(m_host.tree, key).toLongLong(&ok);
            if (ok)
                ids.push_back(fileId);
        }
        // Without files the list stays as it is.
        if (ids.empty() || !m_host.loadDatabase)
            return;
        // Declared after the early return, so a command without files never raises the flag. It
        // needs a name: an unnamed temporary would be destroyed, and the flag cleared, before the
        // reload on the next line.
        ShowInGridMode mode;
        m_host.loadDatabase(FileListStore::buildFileIdList(ids, FileListStore::IdSeparator::Comma));
    });
}

void TreeCommands::TreeView_DblClick()
{
    const QString key = m_host.tree->selectedKey();
    if (TreeKeys::kindOf(key) != Kind::Entry)
        return;
    // Without the player window only the desktop's program can play an entry.
    if (!G().ExternalPlayer && !m_host.playInPlayer)
        return;
    // Shared by the two ways a lookup can end without a file to play: an empty path and an
    // exception.
    auto cannotPlay = [&] {
        platform::msgBox(GetResString(TextId::CannotOpenFile), platform::MsgIcon::Exclamation, platform::MsgButtons::OK, GetResString(TextId::CannotPlayTitle),
                         m_host.window);
    };
    try {
        CategoryStore store(Db());
        const std::optional<CategoryStore::EntryRow> row = store.entry(TreeKeys::entryId(key));
        // A missing row and a row without a path both give an empty string, so one test covers
        // both. Past that test row holds a value, which the play count at the end relies on.
        const QString path = row ? store.pathOfEntry(row->fileCategoryId) : QString();
        if (path.isEmpty()) {
            cannotPlay();
            return;
        }
        if (G().ExternalPlayer) {
            int text = 0;
            // Existence is checked before opening, so a missing file and a missing program get
            // different messages. When the file opens, text stays 0 and no box appears.
            if (!QFileInfo::exists(path))
                text = TextId::FileNotFound;
            else if (!platform::opener().open(path))
                text = TextId::NoProgramToOpen; // the file is there; the desktop has nothing that opens it
            if (text)
                platform::msgBox(GetResString(text), platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                                 GetResString(TextId::CannotOpenTitle), m_host.window);
        } else {
            // The callback is set here: without ExternalPlayer, the test at the top has already
            // returned if it was empty.
            m_host.playInPlayer(key);
        }
        // Counted whichever way it was played, and whatever the desktop answered.
        PlayCounts::addHitById(Db(), row->fileId);
    } catch (const std::exception&) {
        cannotPlay();
    }
}
