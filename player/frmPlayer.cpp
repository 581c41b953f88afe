// The player window: controls, layout, texts, opening and closing, picture buttons, drops.
#include "player/frmPlayer.h"
#include "core/TextIds.h"

#include "core/Globals.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/AppLifetime.h"
#include "ui/ButtonPictures.h"
#include "ui/PictureButton.h"
#include "player/PlayListModel.h"
#include "platform/MediaBackend.h"
#include "platform/Twips.h"
#include "platform/DropAction.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSlider>
#include <QUrl>
#include <cmath>

namespace {
// The window's measures as designed, in twips.
struct Place {
    // Measures count from the parent's top left corner. A twip is 1/1440 inch, so at 96 dpi 15
    // twips make one pixel and a left of 60 becomes 4 pixels.
    double left, top, width, height;
};
constexpr Place kFile{60, 60, 5355, 255};
constexpr Place kQuality{5400, 60, 855, 255};
constexpr Place kTime{6240, 60, 855, 255};
constexpr Place kLength{60, 300, 3915, 255};
constexpr Place kLabel{3960, 300, 915, 255};
constexpr Place kPercent{4860, 300, 555, 255};
constexpr Place kVolume{5400, 300, 1695, 255};
constexpr Place kFrame{60, 600, 7035, 495};
constexpr Place kPosition{60, 1140, 7035, 315};
constexpr Place kList{60, 1500, 5775, 3735};
constexpr Place kAdd{5940, 1560, 855, 195};
constexpr Place kRem{5940, 1860, 855, 195};
constexpr Place kRemAll{5940, 2160, 1035, 195};
constexpr Place kLoad{5940, 2580, 1035, 195};
// The widest button of the right column, so placeControls takes its left and width as the measure
// of that column: 5940 + 1155 + 60 margin gives the 7155 of kClientWidth.
constexpr Place kCreate{5940, 2880, 1155, 195};
constexpr Place kCategory{5940, 3480, 1095, 255};
constexpr Place kRepeat{5940, 4080, 1095, 195};
constexpr Place kRepeatAll{5940, 4380, 1095, 195};
constexpr Place kRandomize{5940, 4860, 615, 195};
// The seven picture buttons within the frame: 240 by 240 at top 180.
constexpr double kButtonLefts[] = {2640, 2940, 3240, 3540, 3840, 6360, 6660};
// The frame ends at 60 + 7035 = 7095 and the list at 1500 + 3735 = 5235; a margin of 60 on each
// gives the client width and height. Moving either control means changing these too.
constexpr double kClientWidth = 7155;
constexpr double kClientHeight = 5295;

// Form_Unload saves the window position in this form. The value is narrowed to float and written
// with at most seven significant digits in the default locale, without group separators: 12000
// gives "12000", and 1234.5 gives "1234,5" under a German locale.
QString positionText(double twips)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(double(float(twips)), 'g', 7);
}

// Keeps one entry for each URL, in the order of the drop, so a web address leaves an empty string
// in its place. Missing mime data gives an empty list, which the drop handlers ignore.
QStringList localFiles(const QMimeData* data)
{
    QStringList files;
    if (!data)
        return files;
    for (const QUrl& url : data->urls())
        files << url.toLocalFile(); // empty for an address that is no local file
    return files;
}
} // namespace

// The steps depend on each other: the images are loaded before createControls hands the picture
// buttons a pointer to imlPlayButtons, and the controls must exist before they can be placed or
// connected. The translated texts, the saved position and the media backend follow later, in
// Form_Load.
frmPlayer::frmPlayer() : QWidget(nullptr, Qt::Window), m_list(std::make_unique<PlayListModel>())
{
    setObjectName(QStringLiteral("frmPlayer"));
    setWindowTitle(QStringLiteral("Vellomar Player"));
    imlPlayButtons = ButtonPictures::playerImages();
    createControls();
    placeControls();
    connectControls();
    setAcceptDrops(true);
    setHelpTopic(this, HelpTopic::Player);
    Timer1.setInterval(100); // often enough for a seconds display; a shorter one only burns time
    connect(&Timer1, &QTimer::timeout, this, &frmPlayer::Timer1_Timer);
    // The timer starts with the object and not with Form_Load, so a tick can come while m_media is
    // still null.
    Timer1.start();
}

// Defined here because the header only declares PlayListModel and MediaBackend, and the unique_ptr
// members need the complete types to delete them.
frmPlayer::~frmPlayer() = default;

void frmPlayer::createControls()
{
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        // Without tracking, Qt reports mouse moves only while a button is held, and eventFilter
        // could not put the picture buttons back when the pointer passes over a label.
        l->setMouseTracking(true);
        return l;
    };
    lblFile = label("lblFile");
    lblQuality = label("lblQuality");
    lblTime = label("lblTime");
    lblTime->setText(QStringLiteral("00:00"));
    lblTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblLength = label("lblLength");
    Label = label("Label");
    lblPercent = label("lblPercent");
    lblQuality->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Slider3 = new QSlider(Qt::Horizontal, this);
    Slider3->setObjectName(QStringLiteral("Slider3"));
    // The top value 2500 stands for 100 percent, as Form_Load shows it, so a page step of 250 is
    // ten percent and a single step of 25 is one percent.
    Slider3->setRange(0, 2500);
    Slider3->setPageStep(250);
    Slider3->setSingleStep(25);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    Frame1->setMouseTracking(true);
    // The buttons are children of Frame1, so their positions count from the frame and not from the
    // window. The word is the base name of the picture and must match the one pictures() gives for
    // the same button.
    auto picture = [this](const char* name, const char* word) {
        auto* b = new PictureButton(&imlPlayButtons, QString::fromLatin1(word), Frame1);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    cmdLast = picture("cmdLast", "last");
    cmdPlay = picture("cmdPlay", "play");
    cmdPause = picture("cmdPause", "pause");
    cmdStop = picture("cmdStop", "stop");
    cmdNext = picture("cmdNext", "next");
    cmdMaindialog = picture("cmdMaindialog", "maindialog");
    cmdMinimize = picture("cmdMinimize", "minimize");

    Slider1 = new QSlider(Qt::Horizontal, this);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    Slider1->setRange(0, 10);
    Slider1->setPageStep(10);

    lstFiles = new QListView(this);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    // The view does not take ownership; m_list keeps the model for the life of the window.
    lstFiles->setModel(m_list.get());
    lstFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFiles->setUniformItemSizes(true);
    lstFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstFiles->setMouseTracking(true);
    // In a scroll area the viewport receives the mouse moves, so it needs tracking of its own.
    lstFiles->viewport()->setMouseTracking(true);
    // Files dropped on the list are its own (appended); the view's own drag and drop stays off.
    lstFiles->setDragDropMode(QAbstractItemView::NoDragDrop);
    // Drops must be switched on after setDragDropMode, because NoDragDrop switches them off. If
    // the list refused a drag, it would pass on to the window, whose drop handler replaces the
    // list instead of appending to it.
    lstFiles->setAcceptDrops(true);
    lstFiles->viewport()->setAcceptDrops(true);

    auto labelButton = [this](const char* name) {
        auto* b = new LabelButton(this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    cmdAdd = labelButton("cmdAdd");
    cmdRem = labelButton("cmdRem");
    cmdRemAll = labelButton("cmdRemAll");
    cmdLoadPlaylist = labelButton("cmdLoadPlaylist");
    cmdCreatePlaylist = labelButton("cmdCreatePlaylist");
    cmdCreateCategory = labelButton("cmdCreateCategory");
    cmdRandomize = labelButton("cmdRandomize");
    cmdCreateCategory->setEnabled(false);
    chkRepeat = new QCheckBox(this);
    chkRepeat->setObjectName(QStringLiteral("chkRepeat"));
    chkRepeatAll = new QCheckBox(this);
    chkRepeatAll->setObjectName(QStringLiteral("chkRepeatAll"));

    mnuAdd = new QMenu(this);
    mnuAdd->setObjectName(QStringLiteral("mnuAdd"));
    // Fixed captions: they do not follow the language.
    mnuAddFolder = mnuAdd->addAction(QStringLiteral("Ordner"));
    mnuAddFolder->setObjectName(QStringLiteral("mnuAddFolder"));
    mnuAddFile = mnuAdd->addAction(QStringLiteral("Datei"));
    mnuAddFile->setObjectName(QStringLiteral("mnuAddFile"));

    // A picture button learns of the pointer only while it is over the button, so a move over one
    // of these neighbours is the sign that it has left. The filter also catches presses on the
    // sliders, double clicks on the time and the list, and drops on the list.
    for (QObject* o : std::initializer_list<QObject*>{Frame1, Label, lblFile, lblPercent, lblTime,
                                                      lstFiles->viewport(), Slider1, Slider3})
        o->installEventFilter(this);
    Slider1->setMouseTracking(true);
    Slider3->setMouseTracking(true);
    // Keys go to the view, which has the focus, while mouse and drop events go to its viewport;
    // that is why both are filtered.
    lstFiles->installEventFilter(this);
}

// Everything is computed afresh from the designed measures and the current size hints, so the
// method can run again after each change of captions. The first run comes from the constructor,
// before there are translated texts, and the next from LoadStrings.
void frmPlayer::placeControls()
{
    auto px = [this](double twips) { return platform::twipsToPixelsX(twips, this); };
    auto py = [this](double twips) { return platform::twipsToPixelsY(twips, this); };
    // A caption wider than its designed box widens the right column and with it the window;
    // a control is never lower than its font needs.
    int column = px(kCreate.width);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdAdd, cmdRem, cmdRemAll, cmdLoadPlaylist, cmdCreatePlaylist,
                                                      cmdCreateCategory, chkRepeat, chkRepeatAll, cmdRandomize})
        column = std::max(column, w->sizeHint().width());
    // The pixels the window must grow. At 15 twips a pixel the designed column gives 396 + 77 + 4
    // - 477 = 0; a caption that needs 100 pixels gives 396 + 100 + 4 - 477 = 23. A narrower column
    // does not shrink the window.
    const int extra = std::max(0, px(kCreate.left) + column + px(60) - px(kClientWidth));
    // The parameter grow widens a control and shift moves it right, both in pixels. A row takes up
    // the extra width by growing one control and shifting those to its right by the same amount.
    auto put = [&](QWidget* w, const Place& p, int grow = 0, int shift = 0) {
        // The height follows the size hint between the designed height and 105 twips more. A 195
        // twip button at 15 twips a pixel gets 13 pixels for a hint of 10, 18 for 18 and 20 for
        // 24. The upper limit keeps stacked buttons apart: cmdAdd can reach 1560 + 195 + 105 =
        // 1860, just where cmdRem begins.
        const int h = std::max(py(p.height), std::min(w->sizeHint().height(), py(p.height) + py(105)));
        w->setGeometry(px(p.left) + shift, py(p.top), px(p.width) + grow, h);
    };
    put(lblFile, kFile, extra);
    put(lblQuality, kQuality, 0, extra);
    put(lblTime, kTime, 0, extra);
    put(lblLength, kLength);
    put(Label, kLabel);
    put(lblPercent, kPercent);
    put(Slider3, kVolume, extra);
    put(Frame1, kFrame, extra);
    put(Slider1, kPosition, extra);
    // The list keeps its designed width, because the extra pixels belong to the column on its
    // right.
    put(lstFiles, kList);
    const std::pair<QWidget*, Place> right[] = {{cmdAdd, kAdd},       {cmdRem, kRem},         {cmdRemAll, kRemAll},
                                               {cmdLoadPlaylist, kLoad}, {cmdCreatePlaylist, kCreate},
                                               {cmdCreateCategory, kCategory}, {chkRepeat, kRepeat},
                                               {chkRepeatAll, kRepeatAll}, {cmdRandomize, kRandomize}};
    for (const auto& [w, p] : right) {
        Place wide = p;
        put(w, wide);
        // put has set the designed width; a longer caption then widens its own control. This fits
        // in the window because column was measured from the same size hints.
        w->resize(std::max(w->width(), w->sizeHint().width()), w->height());
    }
    const std::array<Picture, 7> all = pictures();
    // kButtonLefts and pictures() are matched by index, so a button added or moved in one must be
    // added or moved in the other, and the test for index 5 checked.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int shift = i >= 5 ? extra : 0; // the two window buttons stay at the frame's right end
        all[i].button->setGeometry(px(kButtonLefts[i]) + shift, py(180), px(240), py(240));
    }
    // The user cannot resize the window, so this method is the one place that has to deal with a
    // new width.
    setFixedSize(px(kClientWidth) + extra, py(kClientHeight));
}

void frmPlayer::connectControls()
{
    for (const Picture& p : pictures()) {
        // The lambdas copy this pointer. The array from pictures() is a temporary that ends with
        // the loop, so a reference to p would dangle by the time a signal arrives.
        PictureButton* b = p.button;
        connect(b, &PictureButton::MouseDown, this, [this, b] { pictureMouseDown(b); });
        connect(b, &PictureButton::MouseMove, this, [this, b] { pictureMouseMove(b); });
        connect(b, &PictureButton::MouseUp, this, [this, b] { pictureMouseUp(b); });
    }
    connect(cmdLast, &PictureButton::Click, this, &frmPlayer::cmdLast_Click);
    connect(cmdPlay, &PictureButton::Click, this, &frmPlayer::cmdPlay_Click);
    connect(cmdPause, &PictureButton::Click, this, &frmPlayer::cmdPause_Click);
    connect(cmdStop, &PictureButton::Click, this, &frmPlayer::cmdStop_Click);
    connect(cmdNext, &PictureButton::Click, this, &frmPlayer::cmdNext_Click);
    connect(cmdMinimize, &PictureButton::Click, this, &frmPlayer::cmdMinimize_Click);
    connect(cmdMaindialog, &PictureButton::Click, this, &frmPlayer::cmdMaindialog_Click);
    // The signal clicked comes from the user's action and not from setChecked, so code can set the
    // boxes without running these handlers.
    connect(chkRepeat, &QCheckBox::clicked, this, &frmPlayer::chkRepeat_Click);
    connect(chkRepeatAll, &QCheckBox::clicked, this, &frmPlayer::chkRepeatAll_Click);
    connect(cmdAdd, &LabelButton::Click, this, &frmPlayer::cmdAdd_Click);
    connect(mnuAddFile, &QAction::triggered, this, &frmPlayer::mnuAddFile_Click);
    connect(mnuAddFolder, &QAction::triggered, this, &frmPlayer::mnuAddFolder_Click);
    connect(cmdRem, &LabelButton::Click, this, &frmPlayer::cmdRem_Click);
    connect(cmdRemAll, &LabelButton::Click, this, &frmPlayer::cmdRemAll_Click);
    connect(cmdRandomize, &LabelButton::Click, this, &frmPlayer::cmdRandomize_Click);
    connect(cmdCreateCategory, &LabelButton::Click, this, &frmPlayer::cmdCreateCategory_Click);
    connect(cmdCreatePlaylist, &LabelButton::Click, this, &frmPlayer::cmdCreatePlaylist_Click);
    connect(cmdLoadPlaylist, &LabelButton::Click, this, &frmPlayer::cmdLoadPlaylist_Click);
    // valueChanged also fires when the program moves the slider. m_quiet tells the two apart;
    // without it, showing the playing position would act like a user's scroll.
    connect(Slider1, &QSlider::valueChanged, this, [this] {
        if (!m_quiet)
            Slider1_Scroll();
    });
    connect(Slider3, &QSlider::valueChanged, this, [this] {
        if (!m_quiet)
            Slider3_Scroll();
    });
}

void frmPlayer::attachMedia()
{
    // Called when m_media is null, at the opening of the window. The signals carry the number of
    // their load, so that the handlers can tell the current load from an earlier one.
    m_media = platform::createMediaBackend();
    connect(m_media.get(), &platform::MediaBackend::endOfStream, this, &frmPlayer::onEnd);
    connect(m_media.get(), &platform::MediaBackend::loadFailed, this,
            [this](quint64 load, const QString&) { onLoadFailed(load); });
    connect(m_media.get(), &platform::MediaBackend::durationKnown, this, &frmPlayer::onDurationKnown);
    // Nothing has been loaded on the new backend yet, so numbers kept from an earlier one no
    // longer apply.
    m_load = 0;
    m_loadEntry = 0;
}

void frmPlayer::LoadStrings()
{
    Label->setText(GetResString(TextId::PlayerVolume));
    cmdAdd->setText(GetResString(TextId::PlayerAdd));
    cmdRem->setText(GetResString(TextId::PlayerRemove));
    cmdRemAll->setText(GetResString(TextId::PlayerRemoveAll));
    cmdLoadPlaylist->setText(GetResString(TextId::PlayerLoadPlaylist));
    cmdCreatePlaylist->setText(GetResString(TextId::PlayerCreatePlaylist));
    cmdCreateCategory->setText(GetResString(TextId::PlayerCreateCategory));
    chkRepeat->setText(GetResString(TextId::PlayerRepeat));
    chkRepeatAll->setText(GetResString(TextId::PlayerRepeatAll));
    cmdRandomize->setText(GetResString(TextId::PlayerShuffle));
    cmdLast->setToolTip(GetResString(TextId::PlayerTipLast));
    cmdPlay->setToolTip(GetResString(TextId::PlayerTipPlay));
    cmdPause->setToolTip(GetResString(TextId::PlayerTipPause));
    cmdStop->setToolTip(GetResString(TextId::PlayerTipStop));
    cmdNext->setToolTip(GetResString(TextId::PlayerTipNext));
    cmdMaindialog->setToolTip(GetResString(TextId::PlayerTipMainWindow));
    cmdMinimize->setToolTip(GetResString(TextId::PlayerTipMinimize));
    // The new captions change the size hints, so the layout has to follow them.
    placeControls();
}

// ---- Opening and closing ----------------------------------------------------------------

void frmPlayer::Form_Load()
{
    // showEvent tests this flag, so setting it here keeps the load from running a second time when
    // the window is then shown.
    G().PlayerOpen = true;
    move(platform::twipsToPixelsX(readSettingMeasure(Setting::WindowLeftPlayer), this),
         platform::twipsToPixelsY(readSettingMeasure(Setting::WindowTopPlayer), this));
    // Set quietly, because Slider3_Scroll would otherwise run before the media backend is
    // attached. The percent text is therefore set by hand to match.
    setSliderQuietly(Slider3, 2500);
    lblPercent->setText(QStringLiteral("100%"));
    ShowElapsed = true;
    LoadStrings();
    // Rows added before this point are lost, so callers must open the window first and fill the
    // list afterwards.
    clearList();
    // Form_Unload drops the backend, so each reopening attaches a fresh one.
    if (!m_media)
        attachMedia();
    m_loaded = true;
}

void frmPlayer::showEvent(QShowEvent* event)
{
    // Shown some other way than through its owner's show(): the load runs all the same.
    if (!G().PlayerOpen)
        Form_Load();
    QWidget::showEvent(event);
}

// Runs before Form_Unload, which saves the position: a minimized window could report a place off
// the screen, and the player would open there the next time.
void frmPlayer::Form_QueryUnload()
{
    if (isMinimized())
        showNormal();
}

// The counterpart of Form_Load: it releases the media but leaves the controls and the object in
// place, so the same window can be opened again.
void frmPlayer::Form_Unload()
{
    G().PlayerOpen = false;
    clearList();
    SaveSettingReg(kAppPath, kSection, QString::fromLatin1(Setting::WindowLeftPlayer.name),
                   positionText(platform::pixelsToTwipsX(x(), this)));
    SaveSettingReg(kAppPath, kSection, QString::fromLatin1(Setting::WindowTopPlayer.name),
                   positionText(platform::pixelsToTwipsY(y(), this)));
    // The media control goes with the window: closing it ends playback.
    if (m_media) {
        // Disconnected before stop, so that a signal raised while stopping cannot call onEnd or
        // another handler in the middle of closing.
        m_media->disconnect(this);
        m_media->stop();
        m_media.reset();
    }
    m_load = 0;
    // The player outlives the main window. Whichever of the two closes last has to end the
    // program, and here that is the player if the main window is already gone.
    if (!G().MainWindowOpen)
        AppShutdown();
}

// The order matters: the window is restored first, then its position is saved. The close is
// accepted in each case.
void frmPlayer::closeEvent(QCloseEvent* event)
{
    Form_QueryUnload();
    Form_Unload();
    event->accept();
}

void frmPlayer::Form_Resize()
{
    applyCaptionRule();
}

// The base class handles the event first. Minimizing and restoring arrive as a WindowStateChange,
// and since the size is fixed these are the changes Form_Resize has to deal with.
void frmPlayer::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

// ---- Picture buttons --------------------------------------------------------------------

std::array<frmPlayer::Picture, 7> frmPlayer::pictures() const
{
    // The order is part of the contract: placeControls pairs the entries with kButtonLefts and
    // treats indexes 5 and 6 as the window buttons. The pointers are set in createControls, so a
    // call before it would give null buttons.
    return {{{cmdLast, QStringLiteral("last")},
             {cmdPlay, QStringLiteral("play")},
             {cmdPause, QStringLiteral("pause")},
             {cmdStop, QStringLiteral("stop")},
             {cmdNext, QStringLiteral("next")},
             {cmdMaindialog, QStringLiteral("maindialog")},
             {cmdMinimize, QStringLiteral("minimize")}}};
}

// The picture's name is the word plus a suffix, so pressing cmdPlay shows "playdown". The other
// buttons stay as they are.
void frmPlayer::pictureMouseDown(PictureButton* button)
{
    for (const Picture& p : pictures())
        if (p.button == button)
            button->setPicture(p.word + QStringLiteral("down"));
}

// Sets all seven and not just the one under the pointer, since a quick pointer can jump from one
// button to the next without a move over the frame between them. The button left behind then still
// goes back to its plain picture.
void frmPlayer::pictureMouseMove(PictureButton* button)
{
    for (const Picture& p : pictures())
        p.button->setPicture(p.button == button ? p.word + QStringLiteral("blue") : p.word);
}

// Goes back to the hover picture and not to the plain one, as the pointer is normally still over
// the button; the next move elsewhere clears it.
void frmPlayer::pictureMouseUp(PictureButton* button)
{
    for (const Picture& p : pictures())
        if (p.button == button)
            button->setPicture(p.word + QStringLiteral("blue"));
}

// With false, cmdMaindialog keeps the picture it has. eventFilter passes false for moves over the
// two sliders and true for the other areas.
void frmPlayer::plainPictures(bool withMainDialog)
{
    for (const Picture& p : pictures())
        if (withMainDialog || p.button != cmdMaindialog)
            p.button->setPicture(p.word);
}

// ---- Events of the controls -------------------------------------------------------------

bool frmPlayer::eventFilter(QObject* watched, QEvent* event)
{
    // A branch that returns true keeps the event from the widget. The others fall through to the
    // base class, so the widget still handles the event after the work done here.
    const QEvent::Type t = event->type();
    QWidget* listArea = lstFiles->viewport();
    if (t == QEvent::MouseMove) {
        if (watched == Slider1 || watched == Slider3)
            plainPictures(false);
        else if (watched == Frame1 || watched == Label || watched == lblFile || watched == lblPercent
                 || watched == lblTime || watched == listArea)
            plainPictures(true);
    } else if (t == QEvent::MouseButtonPress && (watched == Slider1 || watched == Slider3)) {
        // sliderMouseDown runs first with the pointer's x within the slider; the press is not
        // consumed, so the slider's own handling follows.
        auto* m = static_cast<QMouseEvent*>(event);
        auto* slider = static_cast<QSlider*>(watched);
        sliderMouseDown(slider, slider == Slider1 ? 30 : 200, m->position().x());
    } else if (t == QEvent::MouseButtonDblClick && watched == lblTime) {
        lblTime_DblClick();
        return true;
    } else if (t == QEvent::MouseButtonDblClick && watched == listArea) {
        // The press before it has already selected the row under the pointer.
        lstFiles_DblClick();
    } else if (t == QEvent::KeyRelease && watched == lstFiles) {
        auto* k = static_cast<QKeyEvent*>(event);
        // A held key can send repeated releases. Skipping them gives one call for each real
        // release.
        if (!k->isAutoRepeat()) {
            // lstFiles_KeyUp expects Windows virtual key codes, so the Qt keys are translated,
            // with both Enter keys becoming 13. Zero means a key it is not told about.
            int code = 0;
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: code = 13; break;
            case Qt::Key_Left: code = 37; break;
            case Qt::Key_Up: code = 38; break;
            case Qt::Key_Right: code = 39; break;
            case Qt::Key_Down: code = 40; break;
            case Qt::Key_Delete: code = 46; break;
            default: break;
            }
            if (code)
                lstFiles_KeyUp(code);
        }
    } else if (watched == listArea && (t == QEvent::DragEnter || t == QEvent::DragMove)) {
        // Qt's drag enter and drag move events derive from QDropEvent, so one cast serves both. A
        // drag without URLs falls through to the list, which has its own drag and drop off.
        auto* d = static_cast<QDropEvent*>(event);
        if (d->mimeData() && d->mimeData()->hasUrls()) {
            platform::acceptAsCopy(*d);
            return true;
        }
    } else if (watched == listArea && t == QEvent::Drop) {
        // Consumed here, so the drop does not go on to dropEvent and replace the list.
        auto* d = static_cast<QDropEvent*>(event);
        const QStringList files = localFiles(d->mimeData());
        platform::acceptAsCopy(*d);
        lstFiles_OLEDragDrop(files);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Without acceptance here Qt would not deliver the drop. The content is not examined yet beyond
// having URLs; Form_OLEDragDrop decides by the file ending.
void frmPlayer::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasUrls())
        platform::acceptAsCopy(*event);
}

// Reached for drops outside the list area. These replace the list and start playing, while a drop
// on the list appends.
void frmPlayer::dropEvent(QDropEvent* event)
{
    const QStringList files = localFiles(event->mimeData());
    platform::acceptAsCopy(*event);
    Form_OLEDragDrop(files);
}
