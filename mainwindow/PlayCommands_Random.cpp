// Random play: a random selection of the collection, or one category in random order.
#include "mainwindow/PlayCommands.h"

#include "store/CategoryStore.h"
#include "categories/CategoryTree.h"
#include "categories/TreeKeys.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "platform/Database.h"
#include "platform/UiGuards.h"
#include "player/PlayListModel.h"
#include "player/RandomDraw.h"
#include "player/PlayerWindow.h"
#include "player/frmPlayer.h"
#include "store/FileQueries.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace {

// The hourglass and the progress text for as long as a run draws; both go however it ends.
class RandomRunIndicator {
public:
    // Takes a copy of the function, so the destructor can clear the panel without depending on the
    // caller's object.
    explicit RandomRunIndicator(const std::function<void(const QString&, const QString&)>& setPanelText)
        : m_setPanelText(setPanelText)
    {
        // Calling an empty std::function throws std::bad_function_call, so a host that sets none
        // is passed over here and in the destructor.
        if (m_setPanelText)
            m_setPanelText(QStringLiteral("Scanning"), GetResString(TextId::CreatingRandomList));
    }
    ~RandomRunIndicator()
    {
        if (m_setPanelText)
            m_setPanelText(QStringLiteral("Scanning"), QString());
    }
    // A copy would clear the panel when it is destroyed, while the first object's run still goes
    // on.
    RandomRunIndicator(const RandomRunIndicator&) = delete;
    RandomRunIndicator& operator=(const RandomRunIndicator&) = delete;

private:
    std::function<void(const QString&, const QString&)> m_setPanelText;
    platform::WaitCursor m_hourglass;
};

} // namespace

void PlayCommands::cmdRandomize_Click()
{
    // Only noted inside the inner block: the message comes after `running` is destroyed, so the
    // hourglass and the progress text are gone when it appears.
    bool failed = false;
    {
        const RandomRunIndicator running(m_host.setPanelText);
        try {
            const std::vector<qint64> ids = FileQueries::allFileIds(Db());
            if (ids.empty())
                return; // an empty collection plays nothing and says nothing
            // "AllFiles" takes the size of the collection and "FileCount" the leading number of
            // its setting, held to 0..2147483647, so -5 becomes 0. With another value the count
            // already in G().RandomFileCount is used.
            const QString mode = readSetting(Setting::CheckedRandomOpt);
            if (mode == QLatin1String("AllFiles"))
                G().RandomFileCount = qint32(std::min<std::size_t>(ids.size(), std::numeric_limits<qint32>::max()));
            else if (mode == QLatin1String("FileCount"))
                G().RandomFileCount = qint32(std::clamp<qint64>(RandomDraw::leadingNumber(readSetting(Setting::FileCountRandomPlay)), 0,
                                                                std::numeric_limits<qint32>::max()));
            if (!G().ExternalPlayer) {
                // Only the player window's list is capped at MaxEntries; the playlist file below
                // takes the full RandomFileCount.
                const qint64 count = std::min<qint64>(G().RandomFileCount, PlayListModel::MaxEntries);
                const std::vector<qint64> drawn = RandomDraw::fromCollection(ids, count);
                frmPlayer& player = m_host.players->show();
                player.clearList();
                player.FillRandomPlaylist(drawn);
                player.PlayFile(1);
            } else {
                const QString target = temporaryPlaylistOrSay(QStringLiteral("Random"), m_host.window);
                // The user has been told why there is no path, so this leaves without
                // sayCannotPlay. The indicator still clears itself on the way out.
                if (target.isEmpty())
                    return;
                // A failed write is reported below. handToDesktop tells the user about its own
                // failures, so its result is not added to `failed`.
                if (!writeFileIds(target, RandomDraw::fromCollection(ids, G().RandomFileCount)))
                    failed = true;
                else
                    handToDesktop(target, m_host.window);
            }
        } catch (const std::exception&) {
            failed = true;
        }
    }
    if (failed)
        sayCannotPlay(m_host.window);
}

void PlayCommands::PlayTreeRandom()
{
    const QString key = m_host.tree ? m_host.tree->selectedKey() : QString();
    if (TreeKeys::kindOf(key) != TreeKeys::Kind::Category)
        return;
    bool failed = false;
    try {
        std::vector<qint64> ids;
        CategoryStore store(Db());
        // A name the store has no id for leaves `ids` empty, and so does a category without
        // entries.
        if (const std::optional<qint64> category = store.categoryId(TreeKeys::categoryName(key)))
            for (const CategoryStore::EntryFile& e : store.entryFilesOfCategory(*category))
                ids.push_back(e.fileId);
        // Must come before the next line: std::move gives the ids away, and their size could no
        // longer be relied on.
        G().RandomFileCount = qint32(ids.size());
        const std::vector<qint64> order = RandomDraw::shuffled(std::move(ids));
        if (!G().ExternalPlayer) {
            frmPlayer& player = m_host.players->show();
            player.clearList();
            player.FillRandomPlaylist(order);
            player.PlayFile(1);
        } else {
            const QString target = temporaryPlaylistOrSay(QStringLiteral("Random"), m_host.window);
            if (target.isEmpty())
                return;
            if (!writeFileIds(target, order))
                failed = true;
            else
                handToDesktop(target, m_host.window);
        }
    } catch (const std::exception&) {
        failed = true;
    }
    // The panel is cleared before the message, which would otherwise stand beside an old text.
    panel(QString());
    if (failed)
        sayCannotPlay(m_host.window);
}
