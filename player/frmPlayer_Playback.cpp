// The player window: starting an entry, the marks of the rows, the time display, the
// transport, the end of a track, the sliders and the list's mouse and keys.
#include "player/frmPlayer.h"
#include "core/TextIds.h"

#include "audioinfo/modMp3Info.h"
#include "core/Globals.h"
#include "core/MainWindowInterface.h"
#include "core/Resources.h"
#include "ui/CommandHost.h"
#include "ui/PictureButton.h"
#include "player/PlayListModel.h"
#include "platform/Database.h"
#include "platform/MediaBackend.h"
#include "store/FileQueries.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QSlider>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Stands before the text of the row being played. The marker lives in the row text itself, so the
// helpers below strip and add it there.
const QString kMarker = QStringLiteral("|> ");
// Also the search key by which failEntry sees that a row is already flagged.
const QString kFileError = QStringLiteral("***FileError***");

// Halves go to the even number, as the platform's rounding of the media control's seconds does.
qint64 roundEven(double v)
{
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4. A NaN or infinite duration
    // becomes 0, because casting it to an integer would be undefined.
    return std::isfinite(v) ? qint64(std::nearbyint(v)) : 0;
}

// A file the media control can open: a regular file we may read.
bool readable(const QString& path)
{
    // The system calls need the name in the file system's encoding. stat follows links, so a link
    // to a regular file counts as one.
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    return ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(native.constData(), R_OK) == 0;
}
} // namespace

// Minutes are not carried into hours: 3725 seconds give 62 and a rest of 5, shown as "62:05".
// Negative input shows "00:00".
QString frmPlayer::timeText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds - minutes * 60;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

// A path without a slash comes back whole; one that ends in a slash gives an empty name.
QString frmPlayer::FileNameOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// Rows are counted from 1 in this class and from 0 in the model, so 0 can mean that nothing is
// selected.
int frmPlayer::selectedRow() const
{
    const QModelIndexList rows = lstFiles->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

// Takes a row counted from 1. A row outside the list, 0 included, clears the selection instead.
void frmPlayer::selectRow(int row)
{
    if (row < 1 || row > m_list->count()) {
        lstFiles->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex i = m_list->index(row - 1);
    lstFiles->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    lstFiles->scrollTo(i);
}

// Rows outside the list are ignored, so callers may pass CurrentIndex while it is still 0.
void frmPlayer::takeMarkerOff(int row)
{
    if (row < 1 || row > m_list->count())
        return;
    QString text = m_list->text(row - 1);
    m_list->setText(row - 1, text.remove(kMarker));
}

// Strips the marker before adding it, so marking a row twice still leaves one marker.
void frmPlayer::putMarkerOn(int row)
{
    if (row < 1 || row > m_list->count())
        return;
    QString text = m_list->text(row - 1);
    m_list->setText(row - 1, kMarker + text.remove(kMarker));
}

// Turns "Song" into "(Song) ***FileError***"; a row that already carries the text is not wrapped
// again. The events let through at the end can run other handlers, so row numbers held by a caller
// may be stale afterwards.
void frmPlayer::failEntry(int row)
{
    if (row < 1 || row > m_list->count())
        return;
    selectRow(row);
    const QString text = m_list->text(row - 1);
    if (!text.contains(kFileError, Qt::CaseInsensitive))
        m_list->setText(row - 1, QLatin1Char('(') + text + QStringLiteral(") ") + kFileError);
    QCoreApplication::processEvents();
}

// While minimized, the title shows the current entry without its marker; otherwise, or with no
// valid current entry, it shows the plain player title. startEntry calls this after setting
// CurrentIndex, which the title is taken from.
void frmPlayer::applyCaptionRule()
{
    if (!isMinimized()) {
        setWindowTitle(GetResString(TextId::PlayerTitle));
        return;
    }
    if (m_list->count() == 0 || CurrentIndex < 1 || CurrentIndex > m_list->count()) {
        setWindowTitle(GetResString(TextId::PlayerTitle));
        return;
    }
    QString text = m_list->text(CurrentIndex - 1);
    setWindowTitle(text.remove(QStringLiteral("|>")));
}

void frmPlayer::showLength(qint64 seconds)
{
    const QString text = timeText(seconds);
    lblTime->setText(text);
    lblLength->setText(GetResString(TextId::PlayingTimePrefix) + text + QStringLiteral(" min"));
}

// ---- Starting an entry ------------------------------------------------------------------

void frmPlayer::PlayFile(int index)
{
    // Unlike a start from the tree, this lets pending events through after play() and accepts a
    // file the store has no record of, reading its bitrate from the file.
    startEntry(index, false);
}

// Here the store must know the path: a missing record marks the entry as failed.
void frmPlayer::PlayFileFromTree(int index)
{
    startEntry(index, true);
}

// Runs in a fixed order: check the index, refuse unplayable files, load and play, look up quality
// and length in the store, then update labels, marker and slider range. An index outside 1 to
// count changes nothing but the caption.
void frmPlayer::startEntry(int index, bool fromTree)
{
    if (!m_media)
        attachMedia();
    if (m_list->count() == 0 || index < 1 || index > m_list->count()) {
        applyCaptionRule();
        return;
    }
    CurrentIndex = index;
    applyCaptionRule();
    const QString path = m_list->path(index - 1);
    // Kept because the row number can change once events run; the id finds the entry again.
    const quint64 entry = m_list->id(index - 1);

    // The internal player does not play ogg files. A file that cannot be read is refused here,
    // without asking the media control.
    if (path.right(4).compare(QLatin1String(".ogg"), Qt::CaseInsensitive) == 0 || !readable(path)) {
        failEntry(index);
        return;
    }
    // The media control refuses a file it cannot decode before it gives up what it plays.
    const quint64 load = m_media->setFileName(path);
    if (load == 0) {
        failEntry(index);
        return;
    }
    // Set only once the file is accepted. After a refusal the earlier load stays current, and its
    // duration, error and end messages still count.
    m_load = load;
    m_loadEntry = entry;
    // Cleared before events are let through. A duration that arrives during them then sets just
    // the slider range, and the length is settled further down from the store or duration().
    m_lengthFromMedia = false;
    m_media->play();
    if (!fromTree)
        QCoreApplication::processEvents();
    // Messages let through may have removed or moved the entry: go on with its row as it is now.
    const int row = m_list->rowOfId(entry) + 1;
    // The entry has left the list, so there is no row to mark and the labels are left alone.
    if (row < 1)
        return;

    std::optional<FileQueries::QualityLength> stored;
    try {
        stored = FileQueries::qualityLengthOfPath(Db(), path);
    } catch (const std::exception&) {
        failEntry(row);
        return;
    }
    if (!stored && fromTree) {
        failEntry(row);
        return;
    }
    // A quality or length the store holds as NULL plays with an empty quality and length 0.
    const QString quality = stored ? stored->quality.value_or(QString()) : QString();
    qint64 length = stored ? stored->length.value_or(0) : 0;

    Paused = false;
    selectRow(row);
    lblFile->setText(FileNameOf(path));
    lblFile->setToolTip(path);
    // A stored quality wins over the file's own bitrate. The file is read only when the store
    // gives no quality and the start did not come from the tree.
    if (!quality.isEmpty() || fromTree) {
        lblQuality->setText(quality + QStringLiteral(" bit"));
    } else {
        int bitrate = 0;
        try {
            // Only the audio facts are wanted: no tag object, so nobody's read frames change.
            bitrate = ReadFileInfo(path, nullptr, FileInfoTexts::current()).AudioInfo.Bitrate;
        } catch (const std::exception&) {
            failEntry(row);
            return;
        }
        lblQuality->setText(QString::number(bitrate) + QStringLiteral(" bit"));
    }
    // 0 stands for an unknown length, whether the store has no record, a NULL or a 0.
    if (length == 0) {
        length = roundEven(m_media->duration());
        // The backend learns the length while it opens the file; it is shown when it is known.
        m_lengthFromMedia = length == 0;
    }
    showLength(length);
    putMarkerOn(row);
    // The old value is put back rather than false, so a call nested in another quiet section does
    // not end that section early.
    const bool was = m_quiet;
    m_quiet = true;
    Slider1->setMaximum(int(std::min<qint64>(roundEven(m_media->duration()), INT_MAX)));
    m_quiet = was;
}

// Messages carry the number of their load, and one from an earlier load is dropped, since it would
// give the slider the wrong range. The length label changes only if startEntry found no length.
void frmPlayer::onDurationKnown(quint64 load, double seconds)
{
    if (load != m_load || load == 0)
        return;
    const bool was = m_quiet;
    m_quiet = true;
    Slider1->setMaximum(int(std::min<qint64>(roundEven(seconds), INT_MAX)));
    m_quiet = was;
    if (m_lengthFromMedia) {
        m_lengthFromMedia = false;
        showLength(roundEven(seconds));
    }
}

void frmPlayer::onLoadFailed(quint64 load)
{
    // The error belongs to the entry whose load it is, wherever the list is now.
    if (load != m_load || load == 0)
        return;
    // Cleared before failEntry lets events through, so later messages of this load are ignored. If
    // the entry has left the list, the row works out as 0 and failEntry does nothing.
    m_load = 0;
    failEntry(m_list->rowOfId(m_loadEntry) + 1);
}

// A late end message from a replaced load must not move the list on.
void frmPlayer::onEnd(quint64 load)
{
    if (load != m_load || load == 0)
        return;
    MediaPlayer1_EndOfStream();
}

// ---- Time display ---------------------------------------------------------------------

void frmPlayer::setSliderQuietly(QSlider* slider, int value)
{
    const bool was = m_quiet;
    m_quiet = true;
    slider->setValue(value);
    m_quiet = was;
}

// Works without a backend too, with position 0. PlayPosition follows the playback even while the
// user holds the thumb, so the time text keeps running.
void frmPlayer::Timer1_Timer()
{
    const double position = m_media ? m_media->currentPosition() : 0.0;
    // A thumb the user holds is not taken away from him.
    if (!Slider1->isSliderDown())
        setSliderQuietly(Slider1, int(std::clamp<qint64>(roundEven(position), INT_MIN, INT_MAX)));
    PlayPosition = int(std::clamp<qint64>(roundEven(position), INT_MIN, INT_MAX));
    if (ShowElapsed) {
        lblTime->setText(timeText(PlayPosition));
    } else if (ShowRemaining) {
        // The slider's maximum is the duration in seconds: with 200 and position 65 the rest is
        // 135, shown as "02:15". Position -1 is caught first, as it would add a second to the
        // total. The subtraction is done in 64 bits so it cannot overflow.
        lblTime->setText(PlayPosition == -1 ? QStringLiteral("00:00") : timeText(qint64(Slider1->maximum()) - PlayPosition));
    }
}

// Swaps the two modes; if neither is on, nothing changes. The label follows at the next
// Timer1_Timer.
void frmPlayer::lblTime_DblClick()
{
    if (ShowElapsed) {
        ShowElapsed = false;
        ShowRemaining = true;
    } else if (ShowRemaining) {
        ShowRemaining = false;
        ShowElapsed = true;
    }
}

// ---- Transport ------------------------------------------------------------------------

void frmPlayer::cmdLast_Click()
{
    if (m_list->count() == 0)
        return;
    // Must come before the index changes, because the marker sits on the old row.
    takeMarkerOff(CurrentIndex);
    --CurrentIndex;
    if (CurrentIndex >= 1) {
        PlayFile(CurrentIndex);
    } else {
        // Already at the first entry: the index goes from 1 to 0 and back to 1, and the marker
        // returns without a restart.
        CurrentIndex = 1;
        putMarkerOn(1);
    }
}

void frmPlayer::cmdNext_Click()
{
    const int n = m_list->count();
    if (n == 0)
        return;
    takeMarkerOff(CurrentIndex);
    // With no current entry, 0 becomes 1 and then 2, so the second row is started; in a list of
    // one it falls back to row 1, which is just marked.
    if (CurrentIndex == 0)
        CurrentIndex = 1;
    ++CurrentIndex;
    if (CurrentIndex > n) {
        CurrentIndex = n;
        putMarkerOn(n);
    } else {
        PlayFile(CurrentIndex);
    }
}

void frmPlayer::cmdPlay_Click()
{
    const int row = selectedRow();
    if (row < 1)
        return;
    CurrentIndex = row;
    PlayFile(CurrentIndex);
}

void frmPlayer::cmdPause_Click()
{
    // An empty file label means that no entry has got as far as being shown, so there is nothing
    // to pause.
    if (lblFile->text().isEmpty() || !m_media)
        return;
    if (Paused) {
        m_media->play();
        Paused = false;
        setWindowTitle(GetResString(TextId::PlayerTitle));
    } else {
        m_media->pause();
        Paused = true;
        setWindowTitle(GetResString(TextId::PlayerPausedTitle));
    }
}

// CurrentIndex is kept, so the next and previous buttons go on from the stopped entry.
void frmPlayer::cmdStop_Click()
{
    if (m_media) {
        m_media->stop();
        m_media->setCurrentPosition(0);
    }
    takeMarkerOff(CurrentIndex);
}

void frmPlayer::cmdMinimize_Click()
{
    showMinimized();
}

void frmPlayer::cmdMaindialog_Click()
{
    MainWindowInterface* main = m_mainWindow;
    if (!main)
        return;
    runReported(this, [&] {
        // Holds for the time the main window is being shown and is lifted before the loading
        // below.
        G().SuppressReload = true;
        main->showMainWindow();
        G().SuppressReload = false;
        if (main->fileListRows() == 1) {
            if (!G().LoadOverSearch)
                main->LoadDatabase(QString());
            main->LoadTree();
        }
    });
    // Repeated outside the lambda: an exception in showMainWindow would skip the reset in there
    // and leave the flag on.
    G().SuppressReload = false;
}

// Repeat and repeat-all exclude each other; the box just clicked wins, here and in the handler
// below.
void frmPlayer::chkRepeat_Click()
{
    if (chkRepeat->isChecked() && chkRepeatAll->isChecked())
        chkRepeatAll->setChecked(false);
}

void frmPlayer::chkRepeatAll_Click()
{
    if (chkRepeat->isChecked() && chkRepeatAll->isChecked())
        chkRepeat->setChecked(false);
}

// Repeat starts the same entry again. Repeat-all goes on and wraps: in a list of 3, entry 3 is
// followed by 1. Without either, entry 3 steps to 4 and back to 3, which is selected but not
// started, and its marker stays off.
void frmPlayer::MediaPlayer1_EndOfStream()
{
    takeMarkerOff(CurrentIndex);
    const int n = m_list->count();
    if (chkRepeat->isChecked()) {
        PlayFile(CurrentIndex);
    } else if (chkRepeatAll->isChecked()) {
        if (CurrentIndex >= n) {
            CurrentIndex = 1;
            PlayFile(1);
            selectRow(1);
        } else {
            ++CurrentIndex;
            PlayFile(CurrentIndex);
        }
    } else {
        ++CurrentIndex;
        if (CurrentIndex <= n)
            PlayFile(CurrentIndex);
        else
            --CurrentIndex;
        selectRow(CurrentIndex);
    }
}

// ---- Sliders ----------------------------------------------------------------------------

void frmPlayer::sliderMouseDown(QSlider* slider, int tolerance, double x)
{
    // Guards the division below against a slider that has no width yet.
    if (slider->width() <= 0)
        return;
    // Turns the click into a slider value: x 100 on a width of 200 with maximum 300 gives 150. The
    // thumb jumps there only if it is further away than the tolerance, so pressing on the thumb
    // itself does not move it.
    const double t = x / slider->width() * slider->maximum();
    if (t > slider->value() + tolerance)
        slider->setValue(int(roundEven(t)));
    if (t < slider->value() - tolerance)
        slider->setValue(int(roundEven(t)));
}

void frmPlayer::Slider1_Scroll()
{
    if (m_media)
        m_media->setCurrentPosition(Slider1->value());
}

void frmPlayer::Slider3_Scroll()
{
    // Slider value 2500 is volume 0 and reads "100 %"; 1250 is -1250 and reads "50 %". The label
    // is updated even without a backend.
    if (m_media)
        m_media->setVolume(Slider3->value() - 2500);
    lblPercent->setText(QString::number(Slider3->value() / 25) + QStringLiteral(" %"));
}

// ---- The list's mouse and keys -----------------------------------------------------------

void frmPlayer::lstFiles_DblClick()
{
    // Done while CurrentIndex still names the old row. With nothing selected the index becomes 0,
    // and PlayFile then does no more than refresh the caption.
    takeMarkerOff(CurrentIndex);
    CurrentIndex = selectedRow();
    PlayFile(CurrentIndex);
}

void frmPlayer::lstFiles_KeyUp(int keyCode)
{
    switch (keyCode) {
    case 13:
        CurrentIndex = selectedRow();
        PlayFile(CurrentIndex);
        break;
    case 37:
    case 38:
        // These codes move CurrentIndex without starting anything, and stop at the first entry.
        if (CurrentIndex > 1)
            --CurrentIndex;
        break;
    case 39:
    case 40:
        // From 0 the index goes to 1 and, if there is a second row, straight on to 2. It does not
        // pass the last row.
        if (CurrentIndex == 0)
            CurrentIndex = 1;
        if (CurrentIndex < m_list->count())
            ++CurrentIndex;
        break;
    case 46:
        cmdRem_Click();
        break;
    default:
        break;
    }
}
