// The main window's life: load, restore, save, close.
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "core/AppLifetime.h"
#include "ui/frmAbout.h"
#include "details/Konverter.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/MainWindowFiles.h"
#include "mainwindow/LetterBar.h"
#include "mainwindow/WindowPlacement.h"
#include "mainwindow/frmMain.h"
#include "platform/DialogService.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"
#include "scanner/ScanReminder.h"
#include "core/ErrorReport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QToolButton>
#include <cmath>

namespace {
// A position or size as stored, with the precision the window keeps it in.
double readMeasure(const Setting::Key& key)
{
    return double(float(readSettingMeasure(key)));
}

// A switch stored as a number: on for any number but 0. A text that is not a number
// (only possible by editing the store by hand) counts as the key's default.
bool readSwitch(const Setting::Key& key)
{
    bool ok = false;
    double v = readSetting(key).trimmed().toDouble(&ok);
    if (!ok)
        v = QString::fromLatin1(key.defaultValue).toDouble();
    return v != 0;
}

QString switchText(const QAction* item)
{
    return item->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// Positions and sizes are written as whole twips: a plain integer in every locale.
QString measureText(double twips)
{
    return QString::number(qint64(std::llround(twips)));
}
} // namespace

void frmMain::Form_Load()
{
    // Wheel messages of the file list reach Msg_Before.
    Msg.Before = [this](int& uMsg, qintptr& wParam, qintptr& lParam, qintptr& retVal) {
        Msg_Before(uMsg, wParam, lParam, retVal);
    };
    Msg.Hook(grdMp3, {MsgHookProc::WM_MOUSEWHEEL});

    // An empty list with the current language's captions.
    grdMp3->setRows(1);
    LoadStrings();

    // The window counts as open from here on.
    G().MainWindowOpen = true;

    // Left, top, width and height are the whole window's, frame included (the frame
    // is fitted again once the window is shown and the window manager has framed it).
    const auto restore = [](RestoredMeasure& m, double twips, int pixels) {
        m.twips = twips;
        m.pixels = pixels;
    };
    const double left = readMeasure(Setting::WindowLeft);
    const double top = readMeasure(Setting::WindowTop);
    restore(m_left, left, platform::twipsToPixelsX(left, this));
    restore(m_top, top, platform::twipsToPixelsY(top, this));
    double width = readMeasure(Setting::WindowWidth);
    double height = readMeasure(Setting::WindowHeight);
    if (compactLayout()) {
        width = compactWindowWidth(std::round(width));
        height = compactWindowHeight(std::round(height));
        Layout.applyCompactWidths();
    }
    restore(m_width, width, platform::twipsToPixelsX(width, this));
    restore(m_height, height, platform::twipsToPixelsY(height, this));
    fitRestoredFrame();

    // The tree pane takes the stored splitter position.
    Layout.applySplitterPos(readMeasure(Setting::SplitterPos), innerWidthTwips());

    // No selection, no open nodes, all letters, ascending order.
    grdMp3->selectedRows().clear();
    G().ExpandedNodes.clear();
    G().LetterFilter = QStringLiteral("All");
    G().SortOrder = QStringLiteral("ASC");

    // The artist column's header carries the sort marker.
    grdMp3->setRow(0);
    grdMp3->setCol(0);
    grdMp3->clearSortMarkers();
    grdMp3->setSortMarker(0, 1);
    G().SortByInterpret = true;

    // Progress bar range and the scan timer's interval.
    ProgressBar->setMinimum(0);
    ProgressBar->setMaximum(101);
    Timer1.stop();
    Timer1.setInterval(100);

    // Header, saved column widths, alignment and grid lines.
    grdMp3->setFormatString(GetResString(TextId::FileListHeader));
    for (int c = 0; c < 6; ++c)
        grdMp3->setColWidth(c, readSettingInt(Setting::ColWidth[c]));
    grdMp3->setRows(1);
    grdMp3->setColAlignment(0, Qt::AlignLeft | Qt::AlignTop);
    grdMp3->setColAlignment(1, Qt::AlignLeft | Qt::AlignTop);
    const bool lines = readSetting(Setting::GridLines) == QLatin1String("yes");
    grdMp3->setGridLines(lines ? 1 : 0);
    mnuKontextShowGridlines->setChecked(lines);
    mnuShowGridlines->setChecked(lines);

    // The file-type bar's pictures.
    Frame2->setBold(0, true);
    restorePictures();

    // Restoring a filter goes through the list's own change handling; an index
    // the list does not have leaves the selection as the fill left it.
    const std::pair<QComboBox*, const Setting::Key*> combos[] = {
        {cboDrive, &Setting::Drive}, {cboGenre, &Setting::Genre}, {cboAlbum, &Setting::Album}};
    for (const auto& [combo, key] : combos) {
        bool ok = false;
        const int index = readSetting(*key).trimmed().toInt(&ok);
        if (ok && index >= -1 && index < combo->count())
            combo->setCurrentIndex(index);
    }

    // The search boxes' checks.
    if (readSetting(Setting::SearchTitle) == QLatin1String("1"))
        chkTitle->setChecked(true);
    if (readSetting(Setting::SearchInterpret) == QLatin1String("1"))
        chkInterpret->setChecked(true);

    // Menu checks from the settings.
    restoreMenuChecks();

    // Commands wait for a selection.
    G().ShowInGridActive = false;
    SetControlsState(0);

    // Whole rows are selected and painted by the window (the grid does not highlight).

    // The list is filled a second after the window shows.
    AfterLoadTimer.setInterval(1000);
    AfterLoadTimer.start();
}

void frmMain::restoreMenuChecks()
{
    mnuQuickscan->setChecked(readSwitch(Setting::QuickScan));
    mnuRecursive->setChecked(readSwitch(Setting::RecursiveScan));
    mnuScanMp3->setChecked(readSwitch(Setting::ScanMp3));
    mnuScanWav->setChecked(readSwitch(Setting::ScanWav));
    mnuScanOgg->setChecked(readSwitch(Setting::ScanOgg));
    mnump3->setChecked(readSwitch(Setting::ViewMp3));
    mnuwav->setChecked(readSwitch(Setting::ViewWav));
    mnuogg->setChecked(readSwitch(Setting::ViewOgg));
    mnuKontextMp3->setChecked(readSwitch(Setting::ViewMp3));
    mnuKontextWav->setChecked(readSwitch(Setting::ViewWav));
    mnuKontextOgg->setChecked(readSwitch(Setting::ViewOgg));
    mnuOptionsScanLog->setChecked(readSwitch(Setting::ScanLog));
    mnuOptionsLoadOverSearch->setChecked(readSwitch(Setting::LoadOverSearch));

    G().LoadOverSearch = mnuOptionsLoadOverSearch->isChecked();
    G().ScanLog = mnuOptionsScanLog->isChecked();

    // Any stored text but "0" turns these two on.
    G().ExternalPlayer = readSetting(Setting::ExternalPlayer) != QLatin1String("0");
    mnuExternalPlayer->setChecked(G().ExternalPlayer);
    G().AddToPlaylist = readSetting(Setting::AddToPlaylist) != QLatin1String("0");
    mnuAddToPlaylist->setChecked(G().AddToPlaylist);
}

void frmMain::AfterLoadTimer_Timer()
{
    // Fires once; a scan started from here must not make it fire again.
    AfterLoadTimer.stop();
    txtSearch->setFocus();
    // A failing reminder check must not disturb the start; the scan starts as the menu starts it.
    bool scanNow = false;
    try {
        scanNow = CheckScanReminder(this);
    } catch (const std::exception&) {
        logCurrentError("scan reminder");
    }
    if (scanNow)
        mnuScan->trigger();
}

bool frmMain::Form_QueryUnload()
{
    if (m_scanState.ScanRunning) {
        platform::msgBox(GetResString(TextId::ScanNotFinished), platform::MsgIcon::Information, platform::MsgButtons::OK,
                         GetResString(TextId::ExitProgram), this);
        return false;
    }
    if (!conversionMayEnd())
        return false;
    // The size and position saved next are those of the normal window.
    if (isMinimized())
        showNormal();
    return true;
}

QList<QPair<QString, QString>> frmMain::closingSettings() const
{
    QList<QPair<QString, QString>> s;
    auto add = [&s](const Setting::Key& key, const QString& value) {
        s.append({QString::fromLatin1(key.name), value});
    };
    const QRect frame = frameGeometry();
    const double tppX = platform::twipsPerPixelX(this);
    const double tppY = platform::twipsPerPixelY(this);
    add(Setting::WindowWidth, measureToSave(m_width, frame.width(), tppX));
    add(Setting::WindowHeight, measureToSave(m_height, frame.height(), tppY));
    add(Setting::WindowLeft, measureToSave(m_left, frame.x(), tppX));
    add(Setting::WindowTop, measureToSave(m_top, frame.y(), tppY));
    add(Setting::SplitterPos, measureText(Layout.lblSizer.left));
    for (int c = 0; c < 6; ++c)
        add(Setting::ColWidth[c], QString::number(grdMp3->ColWidth(c)));
    const bool lines = mnuShowGridlines->isChecked() && mnuKontextShowGridlines->isChecked();
    add(Setting::GridLines, lines ? QStringLiteral("yes") : QStringLiteral("no"));
    add(Setting::Drive, QString::number(cboDrive->currentIndex()));
    add(Setting::Genre, QString::number(cboGenre->currentIndex()));
    add(Setting::Album, QString::number(cboAlbum->currentIndex()));
    add(Setting::QuickScan, switchText(mnuQuickscan));
    add(Setting::RecursiveScan, switchText(mnuRecursive));
    add(Setting::ScanMp3, switchText(mnuScanMp3));
    add(Setting::ScanWav, switchText(mnuScanWav));
    add(Setting::ScanOgg, switchText(mnuScanOgg));
    add(Setting::ViewMp3, switchText(mnump3));
    add(Setting::ViewWav, switchText(mnuwav));
    add(Setting::ViewOgg, switchText(mnuogg));
    add(Setting::ExternalPlayer, switchText(mnuExternalPlayer));
    add(Setting::AddToPlaylist, switchText(mnuAddToPlaylist));
    add(Setting::ScanLog, switchText(mnuOptionsScanLog));
    add(Setting::LoadOverSearch, switchText(mnuOptionsLoadOverSearch));
    return s;
}

QString frmMain::measureToSave(const RestoredMeasure& restored, int pixels, double twipsPerPixel)
{
    // Twips to pixels and back would move an untouched 11000 to 10995.
    if (pixels == restored.pixels)
        return measureText(restored.twips);
    return measureText(pixels * twipsPerPixel);
}

QMargins frmMain::frameMarginsNow() const
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

void frmMain::fitRestoredFrame()
{
    const QMargins margins = frameMarginsNow();
    QRect frame(m_left.pixels, m_top.pixels, m_width.pixels, m_height.pixels);
    // The inner size never goes below the window's minimum.
    frame.setWidth(std::max(frame.width(), minimumWidth() + margins.left() + margins.right()));
    frame.setHeight(std::max(frame.height(), minimumHeight() + margins.top() + margins.bottom()));
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
        frame = placement::fitOnto(frame, screen->availableGeometry());
    move(frame.topLeft());
    resize(std::max(frame.width() - margins.left() - margins.right(), minimumWidth()),
           std::max(frame.height() - margins.top() - margins.bottom(), minimumHeight()));
    m_fittedMargins = margins;
    m_frameFitted = isVisible();
    m_frameSettled = m_frameFitted && !margins.isNull();
}

bool frmMain::saveSettings()
{
    for (const auto& [key, value] : closingSettings())
        SaveSettingReg(kAppPath, kSection, key, value);
    return !platform::SettingsStore::instance().hasUnsaved();
}

void frmMain::Form_Unload()
{
    if (!saveSettings())
        platform::msgBox(GetResString(TextId::SettingsNotSaved) + QStringLiteral("\r\n")
                             + platform::SettingsStore::filePath(kAppPath) + QStringLiteral("\r\n\r\n")
                             + GetResString(TextId::SettingsWhatToDo),
                         platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                         GetResString(TextId::SettingsNotSavedTitle), this);
    QCoreApplication::processEvents();
    G().MainWindowOpen = false;
    // With the player open the program goes on with the player alone.
    if (!G().PlayerOpen)
        AppShutdown();
}

bool frmMain::conversionMayEnd()
{
    // Encoders do not outlive the program: the user decides whether they stop now.
    Konverter* k = konverterOf(*this);
    if (!k || !k->busy())
        return true;
    if (platform::msgBox(GetResString(TextId::ConversionRunningQuestion), platform::MsgIcon::Question,
                         platform::MsgButtons::YesNo, GetResString(TextId::ExitProgram), this)
        != platform::MsgResult::Yes)
        return false;
    k->setShowReport(false);
    k->cancel();
    return true;
}

void frmMain::mnuExit_Click()
{
    if (!conversionMayEnd())
        return;
    AppShutdown();
}

void frmMain::mnuAbout_Click()
{
    frmAbout about(this);
    about.exec();
}

void frmMain::mnuHelp_Click()
{
    ShowHelp(HelpTopic::Start);
}
