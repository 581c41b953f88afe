/*
 * Shows the tags and audio facts of one music file in a dialog and lets the user edit the tags.
 * The host supplies the list row, path and database id once, in Form_Load; LoadDetails then fills
 * the fields from an ogg reader or the ID3 reader, and rememberLoaded keeps a snapshot of what the
 * file held. SetEditMode switches between looking and editing. Saving checks that the file is
 * still the one loaded, writes the file, then the database row, takes a new snapshot and has the
 * host show its list again. The snapshot decides which fields count as changed, so it has to be
 * renewed after each load and each save.
 */
#include "details/frmDetails.h"
#include "core/TextIds.h"
#include "audioinfo/Id3v1Codec.h"
#include "audioinfo/modMp3Info.h"
#include "core/ErrorReport.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "core/MainModule.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "details/DetailsFacts.h"
#include "details/DetailsHost.h"
#include "details/DetailsTexts.h"
#include "details/OggComments.h"
#include "details/frmCovers.h"
#include "scanner/OggPass.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/UiGuards.h"
#include "store/FileStore.h"

#include "brantag/client.h"

#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>
#include <vector>

namespace {
// Qt reports the main Enter key and the one on the number pad under different codes, so both are
// tested.
bool isEnterKey(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

void showError(const QString& description, const QString& source, QWidget* parent)
{
    platform::msgBox(QStringLiteral("Error: ") + description, platform::MsgIcon::Exclamation,
                     platform::MsgButtons::OK, QStringLiteral("Error: ") + source, parent);
}

// Size and modification time to the nanosecond: another program's write within the same
// second still shows.
std::optional<frmDetails::FileStamp> fileStamp(const QString& path)
{
    // With an error_code these calls report failure through it instead of throwing. A file that
    // disappears between two of the calls therefore ends as an empty result, which callers treat
    // as "no stamp".
    std::error_code error;
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    // The time is the raw tick count of the file clock. It serves only for comparison with another
    // stamp from this function, so its starting point does not matter.
    return frmDetails::FileStamp{qint64(size), qint64(modified.time_since_epoch().count())};
}

// Of several comments the one in the program's language is the one shown and edited, and a
// new comment is marked with it.
void chooseCommentLanguage(brantag::ID3v2& tag)
{
    // Called before a tag is read for display and again before it is read for writing, so that the
    // comment edited is the one that was shown. "GER" gives "deu", "ENG" gives "eng" and any other
    // setting gives "XXX".
    const QString language = readSetting(Setting::Language);
    tag.CommentLanguage(language == QLatin1String("GER")   ? "deu"
                        : language == QLatin1String("ENG") ? "eng"
                                                           : "XXX");
}

// A file name broken into lines a message box can show whole (long names have no blanks to
// break at).
QString wrappedName(const QString& path)
{
    constexpr int kLine = 60;
    const QString name = QFileInfo(path).fileName();
    QStringList lines;
    // A name of 130 characters becomes lines of 60, 60 and 10. An empty name yields no lines and
    // so an empty text.
    for (qsizetype at = 0; at < name.size(); at += kLine)
        lines << name.mid(at, kLine);
    return lines.join(QLatin1Char('\n'));
}
} // namespace

// Keeps to one details window: an open one is restored and brought forward with the file it
// already shows. The host's current row is read by Form_Load, which runs from the constructor, so
// another file needs a new window.
frmDetails* DetailsWindowSlot::show(DetailsHost& host)
{
    if (frmDetails* open = m_window.data()) {
        if (open->isMinimized())
            open->showNormal();
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* window = new frmDetails(host, host.ownerWindow());
    m_window = window;
    window->show();
    return window;
}

frmDetails::frmDetails(DetailsHost& host, QWidget* owner)
    : QDialog(owner), m_host(host), m_tag(host.tagObject()), m_commentProgram(vorbisCommentProgram())
{
    setObjectName(QStringLiteral("frmDetails"));
    // Closing deletes the object, so the window has to be created with new, and no code may use it
    // once the close has been carried out.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The pictures must exist before buildWidgets, which already puts the "Play" picture on the
    // button. Form_Load comes last because it writes into the finished widgets.
    m_playImages = makePlayButtonImages();
    buildWidgets();
    setHelpTopic(this, HelpTopic::Details);
    Form_Load();
}

frmDetails::~frmDetails() = default;

void frmDetails::buildWidgets()
{
    // Makes a line edit whose key presses pass through eventFilter, where Enter starts a save.
    auto line = [this](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->installEventFilter(this);
        return e;
    };
    auto frame = [this](const char* name) {
        auto* f = new QGroupBox(this);
        f->setObjectName(QString::fromLatin1(name));
        // Without tracking, Qt sends mouse moves only while a button is held. eventFilter needs
        // the plain moves over the frames to take the green play picture away again once the mouse
        // has left the button.
        f->setMouseTracking(true);
        f->installEventFilter(this);
        return f;
    };
    Frame1 = frame("Frame1");
    Frame2 = frame("Frame2");
    Frame3 = frame("Frame3");
    Frame4 = frame("Frame4");
    Frame5 = frame("Frame5");
    Frame6 = frame("Frame6");
    // The labels are numbered from 1 because the number is also the offset of their text id in
    // Form_Load; entry 0 is not filled.
    for (int i = 1; i <= 16; ++i) {
        Label[i] = new QLabel(this);
        Label[i]->setObjectName(QStringLiteral("Label%1").arg(i));
    }

    // Path and play picture.
    txtPath = line(Frame2, "txtPath");
    txtPath->setMouseTracking(true);
    cmdPlay = new QToolButton(Frame2);
    cmdPlay->setObjectName(QStringLiteral("cmdPlay"));
    cmdPlay->setAutoRaise(true);
    cmdPlay->setIconSize(QSize(16, 16));
    // A click on the play button leaves the focus, and with it the cursor, in the field being
    // edited.
    cmdPlay->setFocusPolicy(Qt::NoFocus);
    cmdPlay->installEventFilter(this);
    showPlayPicture(QStringLiteral("Play"));
    {
        auto* g = new QGridLayout(Frame2);
        g->addWidget(Label[1], 0, 0);
        g->addWidget(txtPath, 0, 1);
        g->addWidget(cmdPlay, 0, 2);
    }

    // Tag-kind options.
    optID3V1 = new QRadioButton(QStringLiteral("ID3v1"), Frame1);
    optID3V1->setObjectName(QStringLiteral("optID3V1"));
    optID3V2 = new QRadioButton(QStringLiteral("ID3v2"), Frame1);
    optID3V2->setObjectName(QStringLiteral("optID3V2"));
    {
        auto* h = new QHBoxLayout(Frame1);
        h->addWidget(optID3V1);
        h->addWidget(optID3V2);
        h->addStretch();
    }

    // Tag fields from artist to publisher, the genre list over the genre field, the cover link.
    txtInterpret = line(Frame3, "txtInterpret");
    txtTitle = line(Frame3, "txtTitle");
    txtAlbum = line(Frame3, "txtAlbum");
    // Made without line() and so without the event filter: Enter in the genre text does not start
    // a save, which eventFilter also spells out.
    txtGenre = new QLineEdit(Frame3);
    txtGenre->setObjectName(QStringLiteral("txtGenre"));
    cboGenre = new QComboBox(Frame3);
    cboGenre->setObjectName(QStringLiteral("cboGenre"));
    cboGenre->installEventFilter(this);
    txtYear = line(Frame3, "txtYear");
    txtPublisher = line(Frame3, "txtPublisher");
    lblCover = new QLabel(Frame3);
    lblCover->setObjectName(QStringLiteral("lblCover"));
    lblCover->setCursor(Qt::PointingHandCursor);
    lblCover->installEventFilter(this);
    {
        QFont f = lblCover->font();
        f.setUnderline(true);
        lblCover->setFont(f);
    }
    {
        auto* g = new QGridLayout(Frame3);
        g->addWidget(Label[2], 0, 0);
        g->addWidget(txtInterpret, 0, 1, 1, 3);
        g->addWidget(Label[3], 1, 0);
        g->addWidget(txtTitle, 1, 1, 1, 3);
        g->addWidget(Label[4], 2, 0);
        g->addWidget(txtAlbum, 2, 1, 1, 3);
        g->addWidget(Label[5], 3, 0);
        g->addWidget(txtGenre, 3, 1);
        g->addWidget(cboGenre, 3, 1); // lies over the genre field
        g->addWidget(Label[13], 3, 2);
        g->addWidget(txtYear, 3, 3);
        g->addWidget(Label[15], 4, 0);
        g->addWidget(txtPublisher, 4, 1);
        g->addWidget(lblCover, 4, 3, Qt::AlignRight);
        g->setColumnStretch(1, 3);
        g->setColumnStretch(3, 1);
    }

    // The audio facts: two frames of label and field pairs.
    const auto factsFrame = [&](QWidget* frame, std::initializer_list<std::pair<int, const char*>> rows) {
        auto* g = new QGridLayout(frame);
        std::vector<QLineEdit*> fields;
        int r = 0;
        for (const auto& [label, name] : rows) {
            QLineEdit* field = line(frame, name);
            g->addWidget(Label[label], r, 0);
            // The row number goes up only after the field is placed, so a label and its field
            // share a row: the first pair lands in row 0, the second in row 1.
            g->addWidget(field, r++, 1);
            fields.push_back(field);
        }
        return fields;
    };
    const auto sizeFacts = factsFrame(Frame4, {{6, "txtSize"}, {7, "txtQuality"}, {8, "txtLength"}, {9, "txtFrequency"}});
    // The fields come back in the order of the list passed in, so index 1 is txtQuality.
    // Reordering the pairs means reordering these assignments as well; the compiler would not
    // notice a mix-up.
    txtSize = sizeFacts[0];
    txtQuality = sizeFacts[1];
    txtLength = sizeFacts[2];
    txtFrequency = sizeFacts[3];
    const auto streamFacts =
        factsFrame(Frame5, {{10, "txtMode"}, {11, "txtLayer"}, {12, "txtVersion"}, {14, "txtLanguage"}});
    txtMode = streamFacts[0];
    txtLayer = streamFacts[1];
    txtVersion = streamFacts[2];
    txtLanguage = streamFacts[3];
    txtComment = new QPlainTextEdit(Frame6);
    txtComment->setObjectName(QStringLiteral("txtComment"));
    txtComment->installEventFilter(this);
    // Tab moves on to the next control instead of putting a tab character into the comment.
    txtComment->setTabChangesFocus(true);
    {
        auto* v = new QVBoxLayout(Frame6);
        v->addWidget(Label[16]);
        v->addWidget(txtComment);
    }

    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdEdit = new QPushButton(this);
    cmdEdit->setObjectName(QStringLiteral("cmdEdit"));
    cmdSave = new QPushButton(this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // QDialog would otherwise let Enter press one of these buttons. Enter is handled in
    // eventFilter instead, where it saves.
    for (QPushButton* b : {cmdOK, cmdEdit, cmdSave, cmdCancel})
        b->setAutoDefault(false);

    auto* facts = new QHBoxLayout;
    facts->addWidget(Frame4);
    facts->addWidget(Frame5);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Frame1);
    buttons->addStretch();
    for (QPushButton* b : {cmdOK, cmdEdit, cmdSave, cmdCancel})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame2);
    layout->addWidget(Frame3);
    layout->addLayout(facts);
    layout->addWidget(Frame6, 1);
    layout->addLayout(buttons);
    // Needs the complete layout, as the size may not fall below its minimum. showEvent repeats the
    // call when better frame measurements may be at hand.
    fitToScreen();

    connect(cmdOK, &QPushButton::clicked, this, &frmDetails::cmdOK_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmDetails::cmdEdit_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmDetails::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDetails::cmdCancel_Click);
    // The clicked signal comes only from the user, not from setChecked. The load code can
    // therefore check an option without running the genre handling of these two slots.
    connect(optID3V1, &QRadioButton::clicked, this, &frmDetails::optID3V1_Click);
    connect(optID3V2, &QRadioButton::clicked, this, &frmDetails::optID3V2_Click);
    connect(cmdPlay, &QToolButton::clicked, this, &frmDetails::cmdPlay_Click);
    // Unlike a change of index, activated fires only when the user picks an entry, so filling the
    // list and preselecting a genre leave the flag alone.
    connect(cboGenre, qOverload<int>(&QComboBox::activated), this, [this] { m_genreChosen = true; });
    Label[3]->installEventFilter(this);

    // Design state: every field locked, the list hidden, ID3v2 checked, both options off.
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        // This locks all line edits, and SetEditMode unlocks just five of them. The path, the
        // publisher and the audio facts therefore stay read-only in edit mode too.
        e->setReadOnly(true);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, palette().color(QPalette::Button));
        e->setPalette(p);
    }
    txtComment->setReadOnly(true);
    cboGenre->hide();
    optID3V2->setChecked(true);
    optID3V1->setEnabled(false);
    optID3V2->setEnabled(false);
}

void frmDetails::Form_Load()
{
    setWindowTitle(QStringLiteral("Details"));
    cmdOK->setText(GetResString(TextId::OK));
    cmdEdit->setText(GetResString(TextId::ButtonEdit));
    cmdSave->setText(GetResString(TextId::Save));
    cmdCancel->setText(GetResString(TextId::Cancel));
    // Label 3, for example, takes the text with the id DetailsLabelBase + 3.
    for (int i = 1; i <= 16; ++i)
        Label[i]->setText(GetResString(TextId::DetailsLabelBase + i));
    lblCover->setText(GetResString(TextId::DetailsCoverButton));

    // The file is the list's current row now; the window stays with it.
    m_row = m_host.currentRow();
    m_path = m_host.rowPath(m_row);
    m_fileId = m_host.rowFileId(m_row);
    m_host.recordTopRow();
    // Kept apart from m_row because showListAgain may lower it when the list has become shorter,
    // while m_row stays the row the window was opened on.
    m_listRow = m_row;

    {
        const platform::WaitCursor hourglass;
        QCoreApplication::processEvents();
        try {
            // The mode has to be set before loading. SetEditMode(1) enables cmdEdit, and
            // LoadDetails or the catch block may then disable it, as for a wav; in the other order
            // the button would come back on.
            SetEditMode(1);
            LoadDetails();
        } catch (const std::exception&) {
            // The window can still be looked at and closed, not edited.
            cmdEdit->setEnabled(false);
            showError(currentError(), this);
        }
    }
    cmdPlay->setEnabled(m_host.canPlay());
}

void frmDetails::LoadDetails()
{
    // 255 stands for "no genre" throughout: in this field, in the ID3v1 tag and in the result of
    // chosenGenreId.
    FileGenre = 255;

    FileStore store(Db(), false);
    const std::optional<FileStore::StoredFile> stored = store.storedFile(m_fileId);
    // Saving writes to the row of m_fileId, so the row must exist and must still belong to this
    // path. Otherwise the exception ends the load and the caller switches editing off.
    if (!stored || stored->path != m_path)
        throw AppError(ErrNo::Database, QStringLiteral("No database row for %1").arg(m_path),
                       QStringLiteral("frmDetails::LoadDetails"));
    FileExtension = stored->extension;
    m_storedGenreId = stored->genreId;
    txtPath->setText(m_path);

    if (FileExtension == QLatin1String("ogg"))
        loadOgg();
    else
        loadMp3OrWav();

    // applySize has already told the user about the missing file. The snapshot is still taken, so
    // that it matches the texts on display and m_notInFile is emptied.
    if (!applySize()) {
        rememberLoaded();
        return;
    }
    // Comes after loadMp3OrWav on purpose: this title replaces the one set there for a wav without
    // a tag.
    if (FileExtension == QLatin1String("wav")) {
        setWindowTitle(GetResString(TextId::DetailsEditWavTitle));
        cmdEdit->setEnabled(false);
    }
    // LoadGenreCombo rewrites txtGenre. The snapshot has to follow it, or the genre would look
    // like a change by the user at the next save.
    if (m_hasID3v1)
        LoadGenreCombo();
    rememberLoaded();
    m_genreChosen = false;
}

void frmDetails::rememberLoaded()
{
    // A text the file does not hold is remembered as empty, so that it counts as changed and gets
    // written. Example: an ogg has no DATE while the field still shows 1999; the snapshot holds
    // "", 1999 differs from it, and the save adds the date.
    const auto inFile = [this](const QWidget* field, const QString& text) {
        return m_notInFile.contains(field) ? QString() : text;
    };
    m_loaded.title = inFile(txtTitle, txtTitle->text());
    m_loaded.artist = inFile(txtInterpret, txtInterpret->text());
    m_loaded.album = inFile(txtAlbum, txtAlbum->text());
    m_loaded.genre = inFile(txtGenre, txtGenre->text());
    m_loaded.year = inFile(txtYear, txtYear->text());
    m_loaded.comment = inFile(txtComment, txtComment->toPlainText());
    // The program's own save alters size or time too. cmdSave_Click therefore calls this method
    // after writing; with the old stamp the next save would be refused as a foreign change.
    m_loaded.stamp = fileStamp(m_path);
    // The list is good for one snapshot. After a save the fields count as being in the file, so
    // the next call takes their texts as they are.
    m_notInFile.clear();
}

bool frmDetails::fileChangedSinceLoaded() const
{
    const std::optional<FileStamp> now = fileStamp(m_path);
    if (!now || !m_loaded.stamp)
        return false; // a missing file is told about by the save itself
    return *now != *m_loaded.stamp;
}

// Returns true for a changed file whatever the user answers, so the save stops either way. Yes
// reloads the file and drops the typed texts; No leaves the window in edit mode with them.
bool frmDetails::refuseChangedFile()
{
    if (!fileChangedSinceLoaded())
        return false;
    const QString text = GetResString(TextId::DetailsChangedOnDisk) + QLatin1Char('\n') + wrappedName(m_path) +
                         QStringLiteral("\n\n") + GetResString(TextId::DetailsReloadQuestion);
    if (platform::msgBox(text, platform::MsgIcon::Question, platform::MsgButtons::YesNo,
                         detailstexts::saveFailedTitle(), this) == platform::MsgResult::Yes)
        cmdCancel_Click();
    return true;
}

void frmDetails::fitToScreen()
{
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : this->screen();
    QSize size(640, 620);
    if (screen) {
        // The frame is known once a window is shown; until then the owner's stands in, or a
        // title bar's height.
        QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize();
        // QSize counts as empty when either side is zero or less, which covers the invalid size
        // from above. A frame with a title bar but no side borders also counts as empty and goes
        // on to the next estimate.
        if (frame.isEmpty() && owner && owner->isVisible())
            frame = owner->frameGeometry().size() - owner->geometry().size();
        if (frame.isEmpty()) {
            const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
            // The border counts on both sides. With a border of 4 and a title bar of 24 the frame
            // is taken as 8 wide and 32 high.
            frame = QSize(2 * border, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 2 * border);
        }
        // Example: 1024 x 600 available and a frame of 8 x 32 leave 1016 x 568, so the wanted 640
        // x 620 becomes 640 x 568. The minimum size of the layout is applied afterwards and wins
        // over this limit.
        size = size.boundedTo(screen->availableGeometry().size() - frame);
    }
    resize(size.expandedTo(minimumSizeHint()));
}

void frmDetails::showEvent(QShowEvent* event)
{
    // Not when the window comes back from being minimized: the user's size stays.
    if (!event->spontaneous())
        fitToScreen();
    QDialog::showEvent(event);
}

void frmDetails::loadMp3OrWav()
{
    // The pointer may be null when the host has no tag object; the comment language is then left
    // out and ReadFileInfo gets the null pointer.
    brantag::ID3v2* tag = m_tag.get();
    if (tag)
        chooseCommentLanguage(*tag);
    const FileInfo info = ReadFileInfo(m_path, tag, FileInfoTexts::current());
    m_hasID3v1 = info.HasID3v1;
    m_hasID3v2 = info.HasID3v2;
    m_hasNoTag = info.HasNoTag;

    if (m_hasID3v1) {
        optID3V1->setChecked(true);
        // ID3v1 fields have a fixed length and are often filled up with NUL characters, which must
        // not get into the edit fields.
        txtInterpret->setText(StripNulChars(info.ID3v1Tag.Artist));
        txtTitle->setText(StripNulChars(info.ID3v1Tag.Title));
        txtAlbum->setText(StripNulChars(info.ID3v1Tag.Album));
        txtYear->setText(StripNulChars(info.ID3v1Tag.Year));
        txtComment->setPlainText(StripNulChars(info.ID3v1Tag.Comment));
        FileGenre = info.ID3v1Tag.Genre;
    }
    if (m_hasID3v2) {
        // Runs after the ID3v1 block, so for a file with both tags the ID3v2 texts replace the
        // older ones. Checking this option also unchecks the other, since both buttons share a
        // parent.
        optID3V2->setChecked(true);
        const auto frame = [tag](brantag::eID3FrameIDs id) { return QString::fromStdString(tag->GetFrameValue(id)); };
        txtTitle->setText(frame(brantag::eTitle));
        txtInterpret->setText(frame(brantag::eArtist));
        txtAlbum->setText(frame(brantag::eAlbum));
        txtYear->setText(frame(brantag::eYear));
        txtGenre->setText(frame(brantag::eGenre));
        txtComment->setPlainText(frame(brantag::eComment));
        // For display only: the field stays locked, and writeID3v2Tag has no entry for this frame.
        txtPublisher->setText(frame(brantag::eEncodedBy));
    }
    if (m_hasNoTag) {
        // The list's texts while its row still shows this file; else what the file name gives.
        if (m_host.rowPath(m_row) == m_path) {
            txtInterpret->setText(m_host.rowText(m_row, 0));
            txtTitle->setText(m_host.rowText(m_row, 1));
        } else {
            txtInterpret->setText(info.Interpret);
            txtTitle->setText(info.Title);
        }
        if (m_path.endsWith(QLatin1String("wav"))) {
            setWindowTitle(GetResString(TextId::DetailsSaveWavTitle));
            cmdEdit->setEnabled(false);
        } else {
            setWindowTitle(GetResString(TextId::DetailsV1OnlyTitle));
        }
    }

    const AudioInfoRecord& audio = info.AudioInfo;
    txtLength->setText(lengthText(audio.Length));
    // A bitrate of -1 means that none is known and shows as "--".
    txtQuality->setText(audio.Bitrate == -1 ? QStringLiteral("--") : QString::number(audio.Bitrate));
    txtFrequency->setText(QString::number(audio.SampleRate));
    txtLayer->setText(QString::number(audio.Layer));
    txtVersion->setText(QString::number(audio.Version));
    txtMode->setText(audio.ChannelMode);
}

void frmDetails::loadOgg()
{
    setWindowTitle(QStringLiteral("Details"));
    // With all three flags off, neither LoadDetails nor cmdSave_Click touches the genre list, and
    // the genre stays plain text.
    m_hasID3v1 = m_hasID3v2 = m_hasNoTag = false;
    const oggcomments::OggFacts facts = oggcomments::readOggFacts(m_path);
    if (facts.quality)
        txtQuality->setText(*facts.quality);
    if (facts.length)
        txtLength->setText(*facts.length);
    if (facts.frequency)
        txtFrequency->setText(*facts.frequency);
    if (facts.mode)
        txtMode->setText(*facts.mode);

    // The tags by their exact names, so ALBUMARTIST is neither the album nor the artist.
    // A field the file has no comment for keeps what it showed, which is then not the file's.
    const std::optional<QList<oggcomments::Comment>> comments = oggcomments::listComments(m_commentProgram, m_path, nullptr);
    // All six fields start as missing from the file, and each one found below is taken off the
    // list. If the comments cannot be read at all, the six stay on it and rememberLoaded stores
    // them as empty.
    m_notInFile = {txtTitle, txtInterpret, txtGenre, txtAlbum, txtYear, txtComment};
    if (!comments)
        return;
    const std::pair<QLineEdit*, const char*> fields[] = {{txtTitle, "TITLE"}, {txtInterpret, "ARTIST"},
                                                         {txtGenre, "GENRE"}, {txtAlbum, "ALBUM"},
                                                         {txtYear, "DATE"}};
    for (const auto& [field, name] : fields)
        if (const std::optional<QString> value = oggcomments::fieldValue(*comments, QLatin1String(name))) {
            field->setText(*value);
            m_notInFile.removeOne(field);
        }
    if (const std::optional<QString> value = oggcomments::fieldValue(*comments, QStringLiteral("COMMENT"))) {
        txtComment->setPlainText(*value);
        m_notInFile.removeOne(txtComment);
    }
}

bool frmDetails::applySize()
{
    const QFileInfo file(m_path);
    if (!file.exists() || !file.isFile()) {
        platform::msgBox(GetResString(TextId::DetailsFileNotFound), platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                         GetResString(TextId::DetailsCannotShowTitle), this);
        return false;
    }
    txtSize->setText(sizeText(file.size()));
    return true;
}

void frmDetails::LoadGenreCombo()
{
    cboGenre->clear();
    FileStore store(Db(), false);
    // The genre number travels as item data, because the position in the list need not equal it.
    // Lookups therefore use findData, and saves use currentData.
    for (const auto& [name, id] : store.genres())
        cboGenre->addItem(name, id);
    int selected = -1;
    if (FileGenre != 255 && !m_hasNoTag)
        selected = cboGenre->findData(int(FileGenre));
    cboGenre->setCurrentIndex(selected);
    // The text field follows the list even when nothing is selected, and is then cleared.
    // optID3V1_Click therefore puts the old text aside before it calls this method.
    txtGenre->setText(selected >= 0 ? cboGenre->currentText() : QString());
}

// Mode 1 is looking and mode 2 is editing; any other number is ignored. Besides the fields it sets
// the buttons, the genre list and the tag options, so the callers need not do so.
void frmDetails::SetEditMode(int mode)
{
    if (mode != 1 && mode != 2)
        return;
    const bool edit = mode == 2;
    m_mode = mode;
    QPalette locked = palette();
    const QColor background = edit ? QColor(Qt::white) : palette().color(QPalette::Button);
    for (QWidget* w : std::initializer_list<QWidget*>{txtInterpret, txtTitle, txtAlbum, txtYear, txtGenre}) {
        static_cast<QLineEdit*>(w)->setReadOnly(!edit);
        QPalette p = w->palette();
        p.setColor(QPalette::Base, background);
        w->setPalette(p);
    }
    txtComment->setReadOnly(!edit);
    {
        QPalette p = txtComment->palette();
        p.setColor(QPalette::Base, background);
        txtComment->setPalette(p);
    }
    if (edit)
        cboGenre->setVisible(FileExtension != QLatin1String("ogg") && !optID3V2->isChecked());
    else
        cboGenre->hide();
    // Field and list share one grid cell, so one has to give way to the other. The list must be
    // set first because its visibility decides here.
    txtGenre->setVisible(!cboGenre->isVisible());
    // The state of this button doubles as the sign of edit mode: cmdSave_Click, lblCover_Click and
    // the Enter handling all ask for it.
    cmdSave->setEnabled(edit);
    cmdCancel->setEnabled(edit);
    cmdEdit->setEnabled(!edit);
    cmdOK->setEnabled(!edit);
    // An ogg has comments, not ID3 tags: the choice does not apply.
    const bool tagKind = edit && FileExtension != QLatin1String("ogg");
    optID3V1->setEnabled(tagKind);
    optID3V2->setEnabled(tagKind);
}

void frmDetails::optID3V1_Click()
{
    if (!optID3V1->isEnabled())
        return;
    // A click on the option that is already checked arrives here too. By then LoadGenreCombo has
    // overwritten the field, so its text is kept only while the list is still hidden.
    if (cboGenre->isHidden())
        m_genreBeforeList = txtGenre->text();
    LoadGenreCombo();
    // Without an ID3v1 genre the list starts at the genre the ID3v2 text names.
    if (cboGenre->currentIndex() < 0 && !m_genreBeforeList.isEmpty()) {
        // If the text gives 17, the entry with the data 17 is selected. For a number without an
        // entry findData returns -1, which leaves the list without a selection.
        const int number = audioinfo::genreNumberFromText(m_genreBeforeList.toStdString());
        cboGenre->setCurrentIndex(cboGenre->findData(number));
    }
    cboGenre->show();
    txtGenre->hide();
}

void frmDetails::optID3V2_Click()
{
    // The ID3v2 genre is text: back from the list it is what the field held before.
    if (!cboGenre->isHidden())
        txtGenre->setText(m_genreBeforeList);
    cboGenre->hide();
    txtGenre->show();
}

void frmDetails::cmdEdit_Click()
{
    SetEditMode(2);
    txtInterpret->setFocus();
    txtInterpret->selectAll();
}

// Drops the edits by reading the file and the database row again instead of putting the snapshot
// back, so changes made by other programs appear as well. refuseChangedFile relies on this for its
// reload.
void frmDetails::cmdCancel_Click()
{
    SetEditMode(1);
    QCoreApplication::processEvents();
    try {
        LoadDetails();
    } catch (const std::exception&) {
        cmdEdit->setEnabled(false);
        showError(currentError(), this);
    }
}

void frmDetails::cmdOK_Click()
{
    close();
}

// A minimized window is restored before it closes. Closing is accepted in edit mode too, and texts
// that were not saved go with the window.
void frmDetails::closeEvent(QCloseEvent* event)
{
    if (isMinimized())
        showNormal();
    event->accept();
}

void frmDetails::cmdPlay_Click()
{
    // Asked again at the click, since the button was enabled or disabled when the window loaded
    // and the host's state may have changed since.
    if (m_host.canPlay())
        m_host.playCurrentRow();
}

void frmDetails::showPlayPicture(const QString& key)
{
    cmdPlay->setIcon(m_playImages.icon(key));
}

int frmDetails::chosenGenreId() const
{
    // The list decides when it is shown (ID3v1): its entry, or none.
    if (cboGenre->isVisible() || (optID3V1->isChecked() && FileExtension != QLatin1String("ogg")))
        return cboGenre->currentIndex() >= 0 ? cboGenre->currentData().toInt() : 255;
    // A genre text left as loaded keeps the file's stored genre.
    if (txtGenre->text() == m_loaded.genre)
        return m_storedGenreId;
    // Reached only when the user has altered the genre text, which is then turned into its number.
    return audioinfo::genreNumberFromText(txtGenre->text().toStdString());
}

void frmDetails::cmdSave_Click()
{
    if (!cmdSave->isEnabled())
        return;
    if (refuseChangedFile())
        return;
    const platform::WaitCursor hourglass;
    if (!writeFileTags())
        return; // the file is as it was; the window stays in edit mode
    // Has to be fetched before rememberLoaded below. Once the snapshot holds the new genre text,
    // chosenGenreId would take it as unchanged and return the old stored number.
    const int genreId = chosenGenreId();
    // Comes after the file, so the database does not receive tags that could not be written to the
    // file.
    if (!updateDatabase())
        return;
    SetEditMode(1);
    if (m_hasID3v1) {
        FileGenre = qint16(genreId);
        txtGenre->setText(cboGenre->currentIndex() >= 0 ? cboGenre->currentText() : QString());
    }
    rememberLoaded();
    // Belongs with the new snapshot: chosenGenreId answers with this number as long as the genre
    // text equals the remembered one.
    m_storedGenreId = genreId;
    m_genreChosen = false;
    showListAgain();
}

// Chooses the writer by extension first and by the tag option second, so one save writes one kind
// of tag. Each path shows its own message on failure, which is why cmdSave_Click simply returns on
// false.
bool frmDetails::writeFileTags()
{
    if (!QFileInfo(m_path).isFile()) {
        platform::msgBox(detailstexts::saveFailed() + GetResString(TextId::DetailsFileNotFound), platform::MsgIcon::Exclamation,
                         platform::MsgButtons::OK, detailstexts::saveFailedTitle(), this);
        return false;
    }
    if (FileExtension == QLatin1String("ogg"))
        return writeOggComments();
    if (optID3V1->isChecked()) {
        ID3v1TagRecord tag;
        tag.Artist = txtInterpret->text();
        tag.Title = txtTitle->text();
        tag.Album = txtAlbum->text();
        tag.Year = txtYear->text();
        // The number is taken from the item data, not from the list position, and 255 is stored
        // when no entry is selected.
        tag.Genre = quint8(cboGenre->currentIndex() >= 0 ? cboGenre->currentData().toInt() : 255);
        tag.Comment = txtComment->toPlainText();
        const std::optional<ID3v1WriteFailure> failure = WriteID3v1Tag(m_path, tag);
        if (failure) {
            // The tag writer's own notices: a file that cannot be written, or the failure named.
            if (failure->access)
                platform::msgBox(GetResString(TextId::FileReadOnly), platform::MsgIcon::Exclamation,
                                 platform::MsgButtons::OK, GetResString(TextId::TagWriterTitle), this);
            else
                platform::msgBox(GetResString(TextId::ErrorPrefix) + failure->description, platform::MsgIcon::Critical,
                                 platform::MsgButtons::OK, GetResString(TextId::TagWriterTitle), this);
        }
        return !failure;
    }
    return writeID3v2Tag();
}

bool frmDetails::writeOggComments()
{
    oggcomments::EditedFields fields{txtTitle->text(), txtInterpret->text(), txtGenre->text(),
                                     txtAlbum->text(), txtYear->text(),      txtComment->toPlainText()};
    // The flags stand in the same order as the texts above: title, artist, genre, album, date,
    // comment. A swapped pair would still compile and mark the wrong comment. A field the user has
    // emptied also counts as changed.
    fields.changed = {fields.title != m_loaded.title, fields.artist != m_loaded.artist,
                      fields.genre != m_loaded.genre, fields.album != m_loaded.album,
                      fields.date != m_loaded.year,   fields.comment != m_loaded.comment};
    oggcomments::Failure failure;
    if (oggcomments::writeComments(m_commentProgram, m_path, fields, &failure))
        return true;
    platform::msgBox(GetResString(TextId::DetailsOggNotWritten) + QLatin1Char('\n') + wrappedName(m_path),
                     failure.description, platform::MsgIcon::Exclamation, detailstexts::saveFailedTitle(), this);
    return false;
}

bool frmDetails::writeID3v2Tag()
{
    try {
        if (!m_tag)
            throw AppError(ErrNo::CannotCreateComponent, QStringLiteral("No tag object"), QStringLiteral("frmDetails"));
        brantag::ID3v2& tag = *m_tag;
        chooseCommentLanguage(tag);
        // This file's own frames, not those of a file read meanwhile by the player or a scan.
        const std::string file = QFile::encodeName(m_path).toStdString();
        tag.ReadTag(file);
        // Only what the user changed is written, so the file keeps whatever else it holds.
        // A file that had no ID3v2 tag gets every field.
        const struct {
            brantag::eID3FrameIDs id;
            QString text;
            QString loaded;
        } values[] = {{brantag::eTitle, txtTitle->text(), m_loaded.title},
                      {brantag::eArtist, txtInterpret->text(), m_loaded.artist},
                      {brantag::eAlbum, txtAlbum->text(), m_loaded.album},
                      {brantag::eYear, txtYear->text(), m_loaded.year},
                      {brantag::eGenre, txtGenre->text(), m_loaded.genre},
                      {brantag::eComment, txtComment->toPlainText(), m_loaded.comment}};
        for (const auto& [id, text, loaded] : values) {
            // Example: in a file with an ID3v2 tag only the title goes from "A" to "B". The other
            // five equal their snapshot and are skipped, and the title is set because the frame
            // just read still says "A".
            if (m_hasID3v2 && text == loaded)
                continue;
            if (QString::fromStdString(tag.GetFrameValue(id)) != text)
                tag.SetFrameValue(id, text.toStdString());
        }
        tag.WriteTag(file, true);
    } catch (const brantag::Error& e) {
        // The error number separates a tag that cannot be read, which gets its own message with
        // the path, from all other failures of the tag library.
        if (e.Number() == brantag::errUnreadableTag) {
            platform::msgBox(detailstexts::saveFailed() + detailstexts::tagUnreadable() + QLatin1Char('\n')
                                 + m_path,
                             platform::MsgIcon::Exclamation, platform::MsgButtons::OK, detailstexts::saveFailedTitle(),
                             this);
            return false;
        }
        showError(QString::fromStdString(e.Description()), QString::fromStdString(e.Source()), this);
        return false;
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()), QStringLiteral("clsID3v2::WriteTag"), this);
        return false;
    }
    return true;
}

// Takes title, artist, album and genre without blanks at either end, while the file gets the texts
// as typed. It must run before the new snapshot, because chosenGenreId compares with the old one.
bool frmDetails::updateDatabase()
{
    try {
        FileStore store(Db(), false);
        store.updateTags(m_fileId, txtTitle->text().trimmed(), txtInterpret->text().trimmed(),
                         txtAlbum->text().trimmed(), chosenGenreId());
    } catch (const std::exception&) {
        platform::msgBox(detailstexts::databaseFailed() + currentErrorText(), platform::MsgIcon::Exclamation,
                         platform::MsgButtons::OK, detailstexts::saveFailedTitle(), this);
        return false;
    }
    return true;
}

void frmDetails::showListAgain()
{
    try {
        if (!G().LoadOverSearch)
            m_host.reloadFileList();
        const int rows = m_host.rowCount();
        if (rows > 1) {
            // Example: the window belongs to row 9 and the reload leaves 9 rows, the last being 8.
            // As 8 is less than 9, the row becomes 8. It moves by at most one per save.
            if (rows - 1 < m_listRow)
                --m_listRow;
            m_host.showRow(m_listRow, m_host.savedTopRow());
        }
    } catch (const std::exception&) {
        // The file and the database are already saved at this point, so a failure here is only
        // reported and does not undo anything.
        showError(currentErrorText(), QStringLiteral("LoadDatabase"), this);
    }
}

void frmDetails::lblCover_Click()
{
    // While editing, the fields may hold names that are not in the database yet, so the link works
    // only in the locked state.
    if (cmdSave->isEnabled())
        return;
    const platform::WaitCursor hourglass;
    QCoreApplication::processEvents();
    try {
        FileStore store(Db(), false);
        // An id of 0 means that the name was not found. The click then ends without a message, and
        // the same goes for the album.
        const qint64 interId = store.findInterpretId(txtInterpret->text());
        if (interId == 0)
            return;
        const qint64 albumId = store.findAlbumId(txtAlbum->text());
        if (albumId == 0)
            return;
        // The main window becomes the owner, not this dialog, so the cover window stays open when
        // the details are closed.
        frmCovers* covers = showCoversWindow(m_host.ownerWindow());
        QCoreApplication::processEvents();
        // The key has to be built like the entries of colAlbumKeys, for example
        // "AlbumID:12InterID:7". If none matches, the first entry is selected.
        covers->selectByKey(albumKey(albumId, interId));
    } catch (const std::exception&) {
        showError(currentError(), this);
    }
}

bool frmDetails::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isEnterKey(key) || watched == txtGenre)
            break;
        // Shift+Enter breaks a line of the comment; Enter saves while saving is possible.
        if (watched == txtComment && key->modifiers().testFlag(Qt::ShiftModifier))
            break;
        if (qobject_cast<QLineEdit*>(watched) || watched == txtComment || watched == cboGenre) {
            if (cmdSave->isEnabled())
                cmdSave_Click();
            // Enter is consumed even when saving is not possible, so it neither breaks a line in
            // the comment nor reaches the dialog.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        if (watched == cmdPlay && cmdPlay->isEnabled())
            showPlayPicture(QStringLiteral("PlayGreenDown"));
        // A press on this label closes the window. The call is queued so that the close, which
        // also deletes the label, starts only after this mouse event has been handled.
        if (watched == Label[3])
            QMetaObject::invokeMethod(this, &frmDetails::cmdOK_Click, Qt::QueuedConnection);
        if (watched == lblCover)
            lblCover_Click();
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // The picture is green while the mouse moves over the enabled button. No leave event is
        // used: the plain picture returns with the first move over one of the neighbouring frames
        // or the path field.
        if (watched == cmdPlay && cmdPlay->isEnabled())
            showPlayPicture(QStringLiteral("PlayGreen"));
        else if (event->type() == QEvent::MouseMove &&
                 (watched == Frame1 || watched == Frame2 || watched == Frame3 || watched == txtPath))
            showPlayPicture(QStringLiteral("Play"));
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
