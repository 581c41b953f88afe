/*
 * Lists the albums beside six picture pages and lets the user show, replace and remove the cover
 * paths stored for an album. Selecting a row clears the old state, then ShowAlbumCovers finds the
 * album's ids through colAlbumKeys and fills SlotPath and the pictures from the database.
 * Browsing, dropping and removing change one entry of SlotPath, and SaveCovers then writes the
 * whole set. The path panel is more than display: double click and drag take their file from its
 * text.
 */
#include "details/frmCovers.h"
#include "core/ErrorReport.h"
#include "core/TextIds.h"
#include "core/Globals.h"
#include "core/MainModule.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "details/CoverImage.h"
#include "details/CoverSearch.h"
#include "details/DetailsTexts.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/Opener.h"
#include "platform/Twips.h"
#include "platform/UiGuards.h"
#include "store/FileStore.h"

#include <QCloseEvent>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QUrl>

namespace {
// Design measures in twips.
constexpr int kWidth = 10950;  // inner width
constexpr int kHeight = 7005;  // inner height
constexpr int kPageTop = 375;  // the tabs' row above each page

// Used for object names. The position is the slot number, which also indexes slots, SlotPath, the
// stored paths and the tab captions, so the order must agree everywhere.
const char* const kSlotNames[kCoverSlots] = {"Front", "Back", "CD", "CD2", "Inlay", "Inlet"};

// An ordinary file: folders count as missing.
bool isExistingFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}
} // namespace

frmCovers* openCoversWindow(const QWidget* owner)
{
    // An open window is recognised as a direct child of its owner. Without an owner nothing is
    // found, so showCoversWindow then makes a new window each time.
    return owner ? owner->findChild<frmCovers*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

frmCovers* showCoversWindow(QWidget* owner)
{
    if (frmCovers* open = openCoversWindow(owner)) {
        // Raising and activating do not bring back a minimized window, so it is restored first.
        if (open->isMinimized())
            open->showNormal();
        open->raise();
        open->activateWindow();
        return open;
    }
    const platform::WaitCursor busy;
    auto* window = new frmCovers(owner);
    window->show();
    return window;
}

frmCovers::frmCovers(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmCovers"));
    // Closing deletes the window, so a pointer from showCoversWindow must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    lstAlbums = new QListWidget(this);
    lstAlbums->setObjectName(QStringLiteral("lstAlbums"));
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    cmdClose = new QPushButton(this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Buttons in a QDialog otherwise react to Enter even when another control has the focus.
    cmdClose->setAutoDefault(false);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    pathPanel = new QLabel(StatusBar1);
    pathPanel->setObjectName(QStringLiteral("pathPanel"));
    StatusBar1->addWidget(pathPanel, 1);

    auto px = [this](int twips) { return platform::twipsToPixelsX(twips, this); };
    auto py = [this](int twips) { return platform::twipsToPixelsY(twips, this); };
    for (int i = 0; i < kCoverSlots; ++i) {
        auto* page = new QWidget(SSTab1);
        page->setObjectName(QStringLiteral("page%1").arg(kSlotNames[i]));
        Slot& s = slots[std::size_t(i)];
        s.image = new CoverImage(page);
        s.image->setObjectName(QStringLiteral("img%1").arg(kSlotNames[i]));
        const int side = i == 0 ? 5500 : 5505;
        // The design measures heights from the top of the tab widget, but a page starts below the
        // tabs: 540 becomes 165 and 6180 becomes 5805.
        s.image->setGeometry(px(240), py(540 - kPageTop), px(side), py(side));
        s.browse = new QPushButton(page);
        s.browse->setObjectName(QStringLiteral("cmdBrowse%1").arg(kSlotNames[i]));
        s.browse->setGeometry(px(240), py(6180 - kPageTop), px(975), py(315));
        s.onlineSearch = new QPushButton(page);
        s.onlineSearch->setObjectName(QStringLiteral("cmd%1OnlineSearch").arg(kSlotNames[i]));
        s.onlineSearch->setGeometry(px(1380), py(6180 - kPageTop), px(1335), py(315));
        s.remove = new QPushButton(page);
        s.remove->setObjectName(i == 0 ? QStringLiteral("cdmDeleteFront") : QStringLiteral("cmdDelete%1").arg(kSlotNames[i]));
        s.remove->setGeometry(px(4620), py(6180 - kPageTop), px(1095), py(315));
        for (QPushButton* b : {s.browse, s.onlineSearch, s.remove})
            b->setAutoDefault(false);
        SSTab1->addTab(page, QString());

        // The slot number is captured by value, as the loop variable is gone when the button is
        // clicked.
        connect(s.browse, &QPushButton::clicked, this, [this, i] { browse_Click(i); });
        connect(s.remove, &QPushButton::clicked, this, [this, i] { delete_Click(i); });
        connect(s.onlineSearch, &QPushButton::clicked, this, &frmCovers::SearchCoverOnline);
        connect(s.image, &CoverImage::filesDropped, this, [this, i](const QStringList& files) { image_Drop(i, files); });
        connect(s.image, &CoverImage::doubleClicked, this, &frmCovers::image_DblClick);
        connect(s.image, &CoverImage::dragStarted, this, &frmCovers::image_StartDrag);
    }

    connect(cmdClose, &QPushButton::clicked, this, &frmCovers::cmdClose_Click);
    // Fires for the arrow keys and for setCurrentRow as well as for the mouse.
    connect(lstAlbums, &QListWidget::currentRowChanged, this, &frmCovers::lstAlbums_Click);
    connect(SSTab1, &QTabWidget::currentChanged, this, &frmCovers::SSTab1_Click);
    setHelpTopic(this, HelpTopic::CoverAdministration);

    // The height is fixed; only the width grows.
    setMinimumWidth(px(kWidth));
    setFixedHeight(py(kHeight));
    resize(px(kWidth), py(kHeight));

    // Load
    G().CoversOpen = true;
    LoadStrings();
    // LoadAlbumList empties the list but only appends to the keys, so old keys left here would
    // shift every row to a wrong album.
    colAlbumKeys.clear();
    LoadAlbumList();
    SSTab1->setCurrentIndex(0);
    layoutControls();
    // The list would take its first entry with the focus; the window opens with none selected.
    cmdClose->setFocus();
}

frmCovers::~frmCovers()
{
    G().CoversOpen = false;
}

void frmCovers::LoadStrings()
{
    for (Slot& s : slots) {
        s.browse->setText(GetResString(TextId::CoverBrowse));
        s.onlineSearch->setText(GetResString(TextId::CoverOnlineSearch));
        s.remove->setText(GetResString(TextId::CoverRemove));
    }
    cmdClose->setText(GetResString(TextId::Close));
    // The designed widths, or more where a language's caption needs it.
    for (Slot& s : slots) {
        // Buttons grow but do not shrink. Each browse button gets its final width before its
        // neighbour moves: if it ends at pixel 120, the search button starts at 128 or further
        // right.
        for (QPushButton* b : {s.browse, s.onlineSearch, s.remove})
            b->resize(std::max(b->width(), b->sizeHint().width()), b->height());
        s.onlineSearch->move(std::max(s.onlineSearch->x(), s.browse->geometry().right() + 8), s.onlineSearch->y());
    }
    layoutControls();
    // The caption ids follow each other in slot order; SSTab1_Click finds the slot by comparing
    // these same captions.
    for (int i = 0; i < kCoverSlots; ++i)
        SSTab1->setTabText(i, GetResString(TextId::CoverTabBase + i));
    setWindowTitle(GetResString(TextId::CoversTitle));
}

void frmCovers::LoadAlbumList()
{
    const platform::WaitCursor busy;
    // Clearing, filling and deselecting would otherwise change the current row and run
    // lstAlbums_Click in the middle of loading.
    const QSignalBlocker quiet(lstAlbums);
    lstAlbums->clear();
    const QString noAlbum = GetResString(TextId::NoAlbum);
    try {
        FileStore store(Db(), false);
        for (const FileStore::AlbumArtist& row : store.albumArtists()) {
            // A skipped row adds neither an item nor a key, so both stay in step.
            if (row.album == noAlbum)
                continue;
            auto* item = new QListWidgetItem(row.interpret + QStringLiteral(" - ") + row.album, lstAlbums);
            // The item is already in the list, so count includes it: the first row stores 1 and
            // its key is at index 0. ShowAlbumCovers subtracts the 1 again.
            item->setData(Qt::UserRole, lstAlbums->count());
            colAlbumKeys << albumKey(row.albumId, row.interId);
        }
    } catch (const std::exception&) {
        showError(currentError(), this);
    }
    lstAlbums->setCurrentRow(-1);
}

// Everything is emptied first because ShowAlbumCovers can return early and fills only slots with a
// stored value. Otherwise paths of the previous album would stay in SlotPath, and the next save
// would write them to the new album.
void frmCovers::lstAlbums_Click()
{
    for (int i = 0; i < kCoverSlots; ++i) {
        slots[std::size_t(i)].image->clearPicture();
        SlotPath[std::size_t(i)].clear();
    }
    pathPanel->clear();
    SelectedAlbumId.clear();
    SelectedInterId.clear();
    ShowAlbumCovers();
}

// An unknown key selects the first row.
void frmCovers::selectByKey(const QString& key)
{
    if (lstAlbums->count() == 0)
        return;
    const int i = int(colAlbumKeys.indexOf(key));
    const int row = i < 0 ? 0 : i;
    // Setting the row that is already current sends no signal, so the reload is called directly.
    if (lstAlbums->currentRow() == row)
        lstAlbums_Click();
    else
        lstAlbums->setCurrentRow(row);
}

// Changes the picture alone. A file that is missing or cannot be loaded is shown as missing, and
// its path in SlotPath is kept.
void frmCovers::setPicture(int slot, const QString& path)
{
    CoverImage* image = slots[std::size_t(slot)].image;
    if (path.isEmpty())
        image->clearPicture();
    else if (!isExistingFile(path))
        image->showMissing(path);
    else if (!image->loadPicture(path))
        image->showMissing(path);
}

void frmCovers::ShowAlbumCovers()
{
    QListWidgetItem* item = lstAlbums->currentItem();
    if (!item)
        return;
    const platform::WaitCursor busy;
    // value gives an empty key for a number out of range, which then fails the search below.
    const QString key = colAlbumKeys.value(item->data(Qt::UserRole).toInt() - 1);
    const qsizetype inter = key.indexOf(QLatin1String("InterID:"), 0, Qt::CaseInsensitive);
    if (inter < 0)
        return;
    // Both the skipped prefix and "InterID:" are eight characters long. If the marker is found at
    // 10, the album id is characters 8 and 9 and the other id starts at 18. The ids are set before
    // the database is asked, so an album without stored covers can still get its first one.
    SelectedInterId = key.mid(inter + 8);
    SelectedAlbumId = key.mid(8, inter - 8);
    try {
        const std::optional<StoredCoverPaths> stored =
            CoverStore(Db()).paths(SelectedAlbumId.toLongLong(), SelectedInterId.toLongLong());
        if (!stored)
            return;
        // A path whose file is missing stays stored: the slot shows it without a picture.
        for (int i = 0; i < kCoverSlots; ++i) {
            const std::optional<QString>& value = (*stored)[std::size_t(i)];
            if (!value)
                continue;
            // Kept even when the file is missing, so that saving another slot does not lose this
            // path.
            SlotPath[std::size_t(i)] = *value;
            setPicture(i, *value);
        }
        pathPanel->setText((*stored)[0].value_or(QString()));
    } catch (const std::exception&) {
        showError(currentError(), this);
    }
}

// Writes all slots at once, so the caller must have put its change into SlotPath before.
void frmCovers::SaveCovers()
{
    if (!hasSelection())
        return;
    const platform::WaitCursor busy;
    runReported(this, [this] { CoverStore(Db()).save(SelectedAlbumId.toLongLong(), SelectedInterId.toLongLong(), SlotPath); });
}

// The album is checked before the dialog opens, since without its ids the choice could not be
// stored. A cancelled dialog changes nothing.
void frmCovers::browse_Click(int slot)
{
    if (!hasSelection())
        return;
    platform::FileDialogRequest request;
    request.filter = GetResString(TextId::AllFilesFilter);
    request.startDir = GetSpecialFolderPath(CSIDL_PERSONAL);
    const std::optional<QString> chosen = platform::dialogs().openFileName(request, this);
    if (!chosen || chosen->isEmpty())
        return;
    // A file that is no picture is refused: nothing changes.
    if (!slots[std::size_t(slot)].image->loadPicture(*chosen))
        return;
    SlotPath[std::size_t(slot)] = *chosen;
    pathPanel->setText(*chosen);
    SaveCovers();
}

void frmCovers::image_Drop(int slot, const QStringList& files)
{
    if (!hasSelection() || files.isEmpty())
        return;
    // One slot holds one picture, so further dropped files are ignored; a folder is refused.
    const QString file = files.first();
    if (!isExistingFile(file) || !slots[std::size_t(slot)].image->loadPicture(file))
        return;
    SlotPath[std::size_t(slot)] = file;
    pathPanel->setText(file);
    SaveCovers();
}

void frmCovers::delete_Click(int slot)
{
    SlotPath[std::size_t(slot)].clear();
    if (!hasSelection())
        return;
    SaveCovers();
    // ShowAlbumCovers passes over a slot without a stored value and would leave the old picture
    // standing, so it is cleared here. The picture file itself is not touched.
    slots[std::size_t(slot)].image->clearPicture();
    ShowAlbumCovers();
}

void frmCovers::image_DblClick()
{
    OpenCoverFile(pathPanel->text());
}

void frmCovers::image_StartDrag()
{
    const QString path = pathPanel->text();
    if (path.isEmpty())
        return;
    // Qt deletes the drag object after use, and the drag owns its data. Offering only a copy keeps
    // the target from moving the cover file away.
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void frmCovers::OpenCoverFile(const QString& path)
{
    if (path.isEmpty())
        return;
    const platform::WaitCursor busy;
    // Checked separately so that a missing file gets its own message, apart from one that the
    // system cannot open.
    if (!isExistingFile(path)) {
        platform::msgBox(GetResString(TextId::FileNotFound), platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                         GetResString(TextId::CannotOpen), this);
        return;
    }
    if (!platform::opener().open(path))
        platform::msgBox(GetResString(TextId::FileCannotBeOpened), platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                         GetResString(TextId::CannotOpen), this);
}

// Reads the paths from the database again, not from SlotPath. The first slot whose caption equals
// the current tab's supplies the panel text; without a stored record the panel stays as it is.
void frmCovers::SSTab1_Click()
{
    if (!hasSelection())
        return;
    try {
        const std::optional<StoredCoverPaths> stored =
            CoverStore(Db()).paths(SelectedAlbumId.toLongLong(), SelectedInterId.toLongLong());
        if (!stored)
            return;
        const QString caption = SSTab1->tabText(SSTab1->currentIndex());
        for (int i = 0; i < kCoverSlots; ++i)
            if (caption == GetResString(TextId::CoverTabBase + i)) {
                pathPanel->setText((*stored)[std::size_t(i)].value_or(QString()));
                break;
            }
    } catch (const std::exception&) {
        showError(currentError(), this);
    }
}

void frmCovers::SearchCoverOnline()
{
    QListWidgetItem* item = lstAlbums->currentItem();
    if (!item) {
        platform::msgBox(GetResString(TextId::MarkAnAlbum), platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                         GetResString(TextId::OnlineSearchImpossibleTitle), this);
        return;
    }
    // The search term comes from the row's text, artist and album together. An empty result here
    // asks the user for a search string, while an empty one from browserAddress means the address
    // was refused, and the box shows it.
    const QString address =
        coverSearchAddress(readSetting(Setting::CoverstringForCovers), coverSearchTerm(item->text()));
    if (address.isEmpty()) {
        platform::msgBox(GetResString(TextId::EnterSearchString), platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                         GetResString(TextId::OnlineSearchImpossibleTitle), this);
        return;
    }
    const QString url = browserAddress(address);
    if (url.isEmpty()) {
        platform::msgBox(GetResString(detailstexts::kAddressRefused) + address, platform::MsgIcon::Exclamation,
                         platform::MsgButtons::OK, GetResString(TextId::OnlineSearchImpossibleTitle), this);
        return;
    }
    OpenURL(url);
}

void frmCovers::cmdClose_Click()
{
    close();
}

void frmCovers::closeEvent(QCloseEvent* event)
{
    if (isMinimized())
        showNormal();
    // Lets the close go on, after which the window deletes itself and its destructor resets
    // CoversOpen.
    event->accept();
}

void frmCovers::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutControls();
}

// Only the list takes up extra width. At the design width of 10950 twips it gets 10950 - 7300 =
// 3650, the tabs run from 3695 to 9695, and the close button from 9800 to 10895.
void frmCovers::layoutControls()
{
    auto px = [this](double twips) { return platform::twipsToPixelsX(twips, this); };
    auto py = [this](double twips) { return platform::twipsToPixelsY(twips, this); };
    const double inner = platform::pixelsToTwipsX(width(), this);
    const int statusHeight = StatusBar1->sizeHint().height();
    const double listWidth = std::max(0.0, inner - 7300);
    // The smaller height keeps the list above the status bar when that bar is taller than
    // designed.
    lstAlbums->setGeometry(0, 0, px(listWidth), std::min(py(6690), height() - statusHeight));
    SSTab1->setGeometry(px(listWidth + 45), 0, px(6000), std::min(py(6735), height() - statusHeight));
    // A long caption widens the button to the left, because its right edge stays 55 twips from the
    // border.
    const int closeWidth = std::max(px(1095), cmdClose->sizeHint().width());
    cmdClose->setGeometry(px(inner - 55) - closeWidth, py(6360), closeWidth, py(315));
    StatusBar1->setGeometry(0, height() - statusHeight, width(), statusHeight);
}
