/*
 * Turns user actions on the search box, the filter lists and the letter bar into calls of one
 * reload callback, and fills those lists from the store. Choices in the lists and refills go
 * through comboClicked, which stays silent while the global SuppressReload is set; Enter, the
 * search button and the letters reload regardless. The event filter raises that flag while an
 * arrow key is held in a list. The two search boxes only save their settings. The callback must
 * not be empty, and a list must exist before its fill method is called.
 */
#include "mainwindow/FilterControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "core/Globals.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "mainwindow/FileListRules.h"
#include "store/FileListStore.h"
#include "mainwindow/LetterBar.h"

namespace filterlists {
bool isPlaceholderAlbum(const QString& name)
{
    return name == QLatin1String("Kein Album...") || name == QLatin1String("No album...");
}
} // namespace filterlists

namespace {

bool isArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Names in the order a user of the list's language expects ("Ä" beside "A").
void sortByCollation(std::vector<LookupEntry>& entries)
{
    std::vector<QString> names;
    names.reserve(entries.size());
    for (const LookupEntry& e : entries)
        names.push_back(e.text);
    const std::vector<int> ranks = filelist::collationRanks(names);
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable, so names of equal rank, such as two that differ only in case, keep the order the
    // store gave them.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ranks[a] < ranks[b]; });
    std::vector<LookupEntry> sorted;
    sorted.reserve(entries.size());
    for (std::size_t i : order)
        sorted.push_back(entries[i]);
    entries = std::move(sorted);
}

} // namespace

FilterControls::FilterControls(const Widgets& widgets, std::function<void()> reload, QObject* parent)
    : QObject(parent), m_w(widgets), m_reload(std::move(reload))
{
    for (QComboBox* combo : {m_w.cboDrive, m_w.cboGenre, m_w.cboAlbum}) {
        if (!combo)
            continue;
        combo->installEventFilter(this);
        connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index >= 0)
                comboClicked();
        });
    }
    if (m_w.txtSearch)
        connect(m_w.txtSearch, &QLineEdit::returnPressed, this, &FilterControls::cmdSearch_Click);
    if (m_w.cmdSearch)
        connect(m_w.cmdSearch, &QPushButton::clicked, this, &FilterControls::cmdSearch_Click);
    // setChecked does not emit clicked, so the re-check in searchBoxClicked does not come back
    // here.
    if (m_w.chkInterpret) {
        m_w.chkInterpret->installEventFilter(this);
        connect(m_w.chkInterpret, &QCheckBox::clicked, this, &FilterControls::chkInterpret_Click);
    }
    if (m_w.chkTitle) {
        m_w.chkTitle->installEventFilter(this);
        connect(m_w.chkTitle, &QCheckBox::clicked, this, &FilterControls::chkTitle_Click);
    }
    if (m_w.letterBar)
        connect(m_w.letterBar, &LetterBar::labelClicked, this, &FilterControls::letterClicked);
}

void FilterControls::selectFirstEntry(QComboBox* combo)
{
    {
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(0);
    }
    // Selecting entry 0 counts as a click on the list, changed or not.
    comboClicked();
}

void FilterControls::FillDriveCombo()
{
    QComboBox* combo = m_w.cboDrive;
    {
        // Adding the first item to an empty list makes it current; unblocked, that would reload
        // the files while the list is half filled.
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItem(GetResString(TextId::AllDrives));
        // The store's own order: no order is asked for.
        if (hasDb()) // a window shown without a store offers entry 0 only
            for (const LookupEntry& e : FileListStore(Db()).usedDrives())
                combo->addItem(e.text, e.id);
    }
    selectFirstEntry(combo);
}

void FilterControls::FillGenreCombo()
{
    QComboBox* combo = m_w.cboGenre;
    {
        const QSignalBlocker quiet(combo);
        combo->clear();
        // The two fixed entries go in ahead of the sorted names, so collation does not move them.
        combo->addItem(GetResString(TextId::AllGenres));
        combo->addItem(GetResString(TextId::NoGenre), 255);
        std::vector<LookupEntry> genres;
        if (hasDb())
            genres = FileListStore(Db()).usedGenres();
        sortByCollation(genres);
        for (const LookupEntry& e : genres)
            combo->addItem(e.text, e.id);
    }
    selectFirstEntry(combo);
}

void FilterControls::FillAlbumCombo()
{
    QComboBox* combo = m_w.cboAlbum;
    {
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItem(GetResString(TextId::AllAlbums));
        std::vector<LookupEntry> albums;
        if (hasDb())
            albums = FileListStore(Db()).usedAlbums();
        sortByCollation(albums);
        for (const LookupEntry& e : albums) {
            // Entry 0 is already there, so 1 is a valid position. If both placeholders are stored,
            // the later one pushes the earlier down: "Kein Album..." goes to 1, then "No album..."
            // takes 1 and moves it to 2.
            if (filterlists::isPlaceholderAlbum(e.text))
                combo->insertItem(1, e.text, e.id);
            else
                combo->addItem(e.text, e.id);
        }
    }
    selectFirstEntry(combo);
}

void FilterControls::comboClicked()
{
    if (!G().SuppressReload)
        m_reload();
}

void FilterControls::cmdSearch_Click()
{
    m_reload();
}

// Runs after the box has toggled. Unchecking is accepted only while `other` exists and is checked;
// otherwise the box is set again and "1" is saved. With both checked, unchecking one saves "0" for
// it; unchecking the second then leaves it checked. The setting of `other` is not touched.
void FilterControls::searchBoxClicked(QCheckBox* box, QCheckBox* other, const Setting::Key& setting)
{
    // One of the two stays checked: unchecking the last one checks it again at once.
    if (!box->isChecked() && other && other->isChecked()) {
        writeSetting(setting, QStringLiteral("0"));
    } else {
        writeSetting(setting, QStringLiteral("1"));
        box->setChecked(true);
    }
}

void FilterControls::chkInterpret_Click()
{
    searchBoxClicked(m_w.chkInterpret, m_w.chkTitle, Setting::SearchInterpret);
}

void FilterControls::chkTitle_Click()
{
    searchBoxClicked(m_w.chkTitle, m_w.chkInterpret, Setting::SearchTitle);
}

void FilterControls::letterClicked(int index)
{
    // Without a letter bar the filter still takes effect; only the bold mark is left out.
    if (m_w.letterBar) {
        m_w.letterBar->resetBold();
        m_w.letterBar->setBold(index, true);
    }
    G().LetterFilter = LetterBar::filterValue(index);
    m_reload();
}

// Sees a key before the widget does, so SuppressReload is already set when an arrow key changes
// the index.
bool FilterControls::eventFilter(QObject* watched, QEvent* event)
{
    const bool isCombo = watched == m_w.cboDrive || watched == m_w.cboGenre || watched == m_w.cboAlbum;
    const bool isCheck = watched == m_w.chkInterpret || watched == m_w.chkTitle;
    if (event->type() == QEvent::KeyPress && (isCombo || isCheck)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isEnter(key->key())) {
            m_reload(); // whatever SuppressReload says
            return true;
        }
        // Stepping through a list with the arrow keys does not reload at each step.
        if (isCombo && isArrowKey(key->key()))
            G().SuppressReload = true;
    } else if (event->type() == QEvent::KeyRelease && isCombo) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A held key sends auto-repeat releases between its steps; only the real release lifts the
        // flag. It does not reload by itself, so the user confirms the entry with Enter.
        if (isArrowKey(key->key()) && !key->isAutoRepeat())
            G().SuppressReload = false;
    }
    return QObject::eventFilter(watched, event);
}
