#include "details/Konverter.h"
#include "core/MainModule.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "audioinfo/MpegReader.h"
#include "details/WavJoin.h"
#include "details/frmKonvertOptions.h"
#include "platform/DialogService.h"
#include "platform/FileRename.h"
#include "platform/ProcessRunner.h"
#include "platform/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cerrno>
#include <set>

namespace {

const QString kScanningPanel = QStringLiteral("Scanning");

QString shortName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Time a run of the encoder may take before it counts as hung: generous for big files.
int encoderTimeoutMs(qint64 inputBytes)
{
    const qint64 ms = 120000 + inputBytes / (1024 * 1024) * 2000;
    return int(std::min<qint64>(ms, 6 * 3600 * 1000));
}

// Unfinished outputs carry the id of the process that made them, so a later conversion
// knows which ones nobody finishes any more.
QString partialPrefix()
{
    return QStringLiteral(".vellomar-k%1-").arg(QCoreApplication::applicationPid());
}

// A new empty file with a hidden name in `folder` (no audio extension, so no scan takes it).
QString hiddenTempFile(const QString& folder, QString* error)
{
    QTemporaryFile file(QDir(folder).filePath(partialPrefix() + QStringLiteral("XXXXXX.part")));
    file.setAutoRemove(false);
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        return {};
    }
    return file.fileName();
}

// Removes what a conversion that was killed left in `folder`: its hidden unfinished mp3
// files and gapless output folders. Those of a process that still runs stay.
void removeLeftovers(const QString& folder)
{
    static const QRegularExpression partial(QStringLiteral("^\\.vellomar-(?:k(\\d+)-)?[A-Za-z0-9]{6}(\\.part)?$"));
    static const QRegularExpression gaplessOutput(QStringLiteral("^\\d+\\.mp3$"));
    const QDir dir(folder);
    const QFileInfoList found = dir.entryInfoList({QStringLiteral(".vellomar-*")},
                                                  QDir::Hidden | QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : found) {
        const QRegularExpressionMatch m = partial.match(entry.fileName());
        if (!m.hasMatch())
            continue;
        if (m.capturedLength(1) > 0 && platform::processAlive(m.captured(1).toLongLong()))
            continue;
        const bool isPart = m.capturedLength(2) > 0;
        if (isPart && (entry.isFile() || entry.isSymLink())) {
            QFile::remove(entry.filePath());
        } else if (!isPart && entry.isDir() && !entry.isSymLink()) {
            // Only the encoder's numbered outputs: anything else in there is not ours.
            QDir sub(entry.filePath());
            for (const QFileInfo& f : sub.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
                if (gaplessOutput.match(f.fileName()).hasMatch())
                    QFile::remove(f.filePath());
            }
            dir.rmdir(entry.fileName());
        }
    }
}

// Moves a finished file to its place without replacing anything there; across file
// systems through a hidden copy beside the target.
platform::RenameResult moveNoReplace(const QString& from, const QString& to)
{
    platform::RenameResult r = platform::renameNoReplace(from, to);
    if (r.ok() || r.error != EXDEV)
        return r;
    QString error;
    const QString copy = hiddenTempFile(QFileInfo(to).absolutePath(), &error);
    if (copy.isEmpty() || !QFile::remove(copy) || !QFile::copy(from, copy)) {
        if (!copy.isEmpty())
            QFile::remove(copy);
        return {platform::RenameStatus::Failed, EIO};
    }
    r = platform::renameNoReplace(copy, to);
    if (!r.ok())
        QFile::remove(copy);
    else
        QFile::remove(from);
    return r;
}

bool nonEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// Seconds of music in a wav file; 0 when unknown.
double wavSeconds(const QString& path)
{
    return WavJoin::readFormat(path).exactSeconds();
}

// Whether the mp3 plays as long as its wav input(s): an mp3 made at another sample rate or
// channel count than its input's plays faster or slower. The encoder's own tag names the
// samples it added before and after the music; without the tag (gapless outputs) a file
// may end a few frames late, where the encoder flushed what the next file did not take.
bool lengthFits(const QString& mp3, double expected)
{
    audioinfo::FileByteSource source(QFile::encodeName(mp3).toStdString());
    if (!source.isOpen() || expected <= 0)
        return false;
    const audioinfo::MpegStream stream = audioinfo::readMpegStream(source);
    const double seconds = stream.exactSeconds();
    if (seconds <= 0)
        return false;
    const int rate = stream.header.sampleRate();
    const double frame = rate > 0 ? double(stream.header.samplesPerFrame()) / rate : 0.05;
    const double slack = stream.xing.lameTag ? 0.02 : 4 * frame + 0.02;
    return std::abs(seconds - expected) <= slack + expected * 0.01;
}

// The encoder reads uncompressed samples of one or two channels only.
bool encoderTakes(const audioinfo::WavFormat& format)
{
    return WavJoin::uncompressed(format) && format.channels >= 1 && format.channels <= 2;
}

} // namespace

QStringList encoderOptions(const KonvertOptions& options)
{
    QStringList args;
    if (frmKonvertOptions::bitrates().contains(options.bitrate))
        args << QStringLiteral("-b") << options.bitrate;
    if (options.mono)
        args << QStringLiteral("-m") << QStringLiteral("m");
    return args;
}

QString KonvertReport::message() const
{
    QStringList lines;
    lines << GetResString(TextId::ReportConverted) + QString::number(converted.size());
    if (!failed.isEmpty()) {
        lines << GetResString(TextId::ReportFailed) + QString::number(failed.size());
        for (const QString& f : failed)
            lines << QStringLiteral("    ") + f;
    }
    if (!cancelled.isEmpty())
        lines << GetResString(TextId::ReportCancelled) + QString::number(cancelled.size());
    if (!notWav.isEmpty())
        lines << GetResString(TextId::ReportNotWav) + QString::number(notWav.size());
    if (!outputExists.isEmpty()) {
        lines << GetResString(TextId::ReportOutputExists) + QString::number(outputExists.size());
        for (const QString& f : outputExists)
            lines << QStringLiteral("    ") + shortName(f);
    }
    if (!deleted.isEmpty())
        lines << GetResString(TextId::ReportDeleted) + QString::number(deleted.size());
    return lines.join(QLatin1Char('\n'));
}

// ---- One conversion ---------------------------------------------------------------------

class KonvertRun {
public:
    KonvertRun(Konverter& owner, QStringList inputs, KonvertOptions options)
        : m_owner(owner), m_inputs(std::move(inputs)), m_options(std::move(options)),
          m_context(std::make_unique<QObject>())
    {
    }
    ~KonvertRun()
    {
        m_cancel = true;
        if (m_joiner)
            m_joiner->wait();
        // Events still queued for this run go with its context.
        m_context.reset();
        m_joiner.reset();
        dropUnfinished();
    }
    KonvertRun(const KonvertRun&) = delete;
    KonvertRun& operator=(const KonvertRun&) = delete;

    // Sorts the inputs and starts the encoder runs; the number of progress steps.
    int start();
    // Stops joining; the pool's stop ends the encoders. A join that ended meanwhile is
    // settled here, so nothing of the run is left for the event loop.
    void cancel();
    // Removes what the run has not finished (after its encoders ended).
    void dropUnfinished()
    {
        for (const QString& f : std::exchange(m_tempFiles, {}))
            QFile::remove(f);
        m_gapless.clear();
    }
    KonvertReport report;
    bool silentEnd = false; // the run ended with a message of its own

private:
    // The encoder's gapless outputs: numbered links to the inputs in a private folder, the
    // outputs in a hidden folder beside their place.
    struct Gapless {
        std::unique_ptr<QTemporaryDir> links;
        std::unique_ptr<QTemporaryDir> out;
    };

    QString outputFor(const QString& input) const;
    void encodeOne(const QString& input);
    void encodeJoined(const QStringList& wavs);
    void encodeGapless(const QStringList& wavs);
    // Checks a finished output and puts it in place; the wavs go when that worked.
    void placeOutput(const QString& temp, const QString& output, const QStringList& inputs, double seconds);
    void fail(const QString& input, const QString& why) { report.failed << shortName(input) + QStringLiteral(": ") + why; }
    void failAll(const QStringList& inputs, const QString& why)
    {
        for (const QString& in : inputs)
            fail(in, why);
    }
    // An encoder run that ended: its output placed, or its inputs failed or cancelled.
    void encoderDone(const platform::ProcessResult& r, const QString& temp, const QString& output,
                     const QStringList& inputs, double seconds);
    void stepDone(int steps = 1);
    void later(std::function<void()> f) { QTimer::singleShot(0, m_context.get(), std::move(f)); }
    QString failureReason(const platform::ProcessResult& r, const QString& outputFolder) const;
    void removeTemp(const QString& temp)
    {
        if (m_tempFiles.removeAll(temp) > 0)
            QFile::remove(temp);
    }

    Konverter& m_owner;
    QStringList m_inputs;
    KonvertOptions m_options;
    int m_steps = 0;
    int m_done = 0;
    QStringList m_tempFiles;
    std::unique_ptr<QThread> m_joiner;
    bool m_joinSettled = false;
    QStringList m_joinInputs;
    std::atomic_bool m_cancel = false;
    std::vector<std::shared_ptr<Gapless>> m_gapless;
    std::unique_ptr<QObject> m_context; // receives this run's queued calls
};

QString KonvertRun::outputFor(const QString& input) const
{
    const QFileInfo info(input);
    QString base = info.completeBaseName();
    if (base.isEmpty())
        base = info.fileName();
    const QString folder = m_options.targetFolder.isEmpty() ? info.absolutePath() : m_options.targetFolder;
    return QDir(folder).filePath(base + QStringLiteral(".mp3"));
}

QString KonvertRun::failureReason(const platform::ProcessResult& r, const QString& outputFolder) const
{
    if (!r.started)
        return GetResString(TextId::EncoderNotStarted);
    if (r.timedOut)
        return GetResString(TextId::EncoderTimedOut);
    const QByteArray& said = r.standardError;
    const QStorageInfo volume(outputFolder);
    if (said.contains("No space left") || (volume.isValid() && volume.bytesAvailable() < 64 * 1024))
        return GetResString(TextId::DiskFull);
    if (said.contains("Unsupported") || said.contains("Can't init infile") || said.contains("not supported"))
        return GetResString(TextId::WavFormatUnsupported);
    const QString text = platform::readableToolText(said);
    return GetResString(TextId::EncoderFailed) + (text.isEmpty() ? QStringLiteral("%1").arg(r.exitCode) : text);
}

int KonvertRun::start()
{
    QStringList wavs;
    for (const QString& input : m_inputs) {
        // Only what its header shows to be a wav file goes to the encoder.
        const audioinfo::WavFormat format = WavJoin::readFormat(input);
        if (!format.valid)
            report.notWav << input;
        else if (!encoderTakes(format))
            fail(input, GetResString(TextId::WavFormatUnsupported));
        else
            wavs << QFileInfo(input).absoluteFilePath();
    }
    if (wavs.isEmpty())
        return 0;

    // What a killed conversion left where this one writes goes first.
    std::set<QString> folders;
    for (const QString& w : wavs)
        folders.insert(QFileInfo(outputFor(w)).absolutePath());
    for (const QString& folder : folders)
        removeLeftovers(folder);

    if (m_options.combine && wavs.size() > 1) {
        m_steps = 1;
        encodeJoined(wavs);
    } else if (m_options.noGap && wavs.size() > 1) {
        m_steps = int(wavs.size());
        // The encoder takes every gapless input at the format of the first: each format
        // gets a gapless run of its own.
        std::vector<QStringList> groups;
        std::vector<audioinfo::WavFormat> formats;
        for (const QString& w : wavs) {
            const audioinfo::WavFormat f = WavJoin::readFormat(w);
            auto it = std::find_if(formats.begin(), formats.end(),
                                   [&f](const audioinfo::WavFormat& g) { return WavJoin::sameFormat(g, f); });
            if (it == formats.end()) {
                formats.push_back(f);
                groups.push_back({w});
            } else {
                groups[std::size_t(it - formats.begin())] << w;
            }
        }
        for (const QStringList& group : groups) {
            if (group.size() == 1)
                encodeOne(group.front());
            else
                encodeGapless(group);
        }
    } else {
        m_steps = int(wavs.size());
        for (const QString& w : wavs)
            encodeOne(w);
    }
    return m_steps;
}

void KonvertRun::cancel()
{
    m_cancel = true;
    if (m_joiner && !m_joinSettled) {
        m_joiner->wait();
        m_joinSettled = true;
        report.cancelled << m_joinInputs;
        stepDone();
    }
}

void KonvertRun::stepDone(int steps)
{
    for (int i = 0; i < steps; ++i)
        m_owner.stepDone();
    m_done += steps;
    if (m_done >= m_steps)
        m_owner.runDone(this);
}

void KonvertRun::placeOutput(const QString& temp, const QString& output, const QStringList& inputs, double seconds)
{
    // A wav is never deleted for an mp3 that does not hold all of it at its own speed.
    if (!lengthFits(temp, seconds)) {
        QFile::remove(temp);
        failAll(inputs, GetResString(TextId::Mp3LengthDiffers));
        return;
    }
    // Made private, the file gets the mode every new file of the user gets.
    QString error;
    if (!platform::setNewFileMode(temp, &error)) {
        QFile::remove(temp);
        failAll(inputs, error);
        return;
    }
    const platform::RenameResult moved = moveNoReplace(temp, output);
    if (moved.status == platform::RenameStatus::TargetExists) {
        QFile::remove(temp);
        report.outputExists << inputs;
        return;
    }
    if (!moved.ok()) {
        QFile::remove(temp);
        failAll(inputs, moved.description());
        return;
    }
    m_tempFiles.removeAll(temp);
    report.converted << output;
    if (!m_options.deleteInputs)
        return;
    // The collection points at the mp3 before a wav goes: a kill in between leaves a wav
    // nobody points at, never a row that points at nothing.
    if (m_owner.host().storeConverted) {
        QString why;
        try {
            why = m_owner.host().storeConverted(inputs, output);
        } catch (const std::exception& e) {
            why = QString::fromLocal8Bit(e.what());
        }
        if (!why.isEmpty()) {
            failAll(inputs, GetResString(TextId::ConvertDatabaseFailed) + QStringLiteral(" (") + why + QLatin1Char(')'));
            return;
        }
    }
    for (const QString& in : inputs) {
        if (QFile::remove(in))
            report.deleted << in;
        else
            fail(in, GetResString(TextId::WavNotDeleted));
    }
}

void KonvertRun::encoderDone(const platform::ProcessResult& r, const QString& temp, const QString& output,
                             const QStringList& inputs, double seconds)
{
    // The wav stays unless the encoder ended well and wrote something.
    if (r.stopped || m_cancel)
        report.cancelled << inputs;
    else if (r.started && !r.timedOut && r.exitCode == 0 && nonEmptyFile(temp))
        placeOutput(temp, output, inputs, seconds);
    else
        failAll(inputs, failureReason(r, QFileInfo(output).absolutePath()));
    removeTemp(temp);
}

void KonvertRun::encodeOne(const QString& input)
{
    const QString output = outputFor(input);
    if (platform::pathTaken(output)) {
        report.outputExists << input;
        later([this] { stepDone(); });
        return;
    }
    QString error;
    const QString temp = hiddenTempFile(QFileInfo(output).absolutePath(), &error);
    if (temp.isEmpty()) {
        fail(input, error);
        later([this] { stepDone(); });
        return;
    }
    m_tempFiles << temp;

    platform::ProcessRequest request;
    request.program = Konverter::encoderPath();
    request.arguments = encoderOptions(m_options) << input << temp;
    request.extraEnvironment << QStringLiteral("LC_ALL=C.UTF-8");
    request.timeoutMs = encoderTimeoutMs(QFileInfo(input).size());
    const double seconds = wavSeconds(input);
    m_owner.pool().enqueue(request, [this, input, output, temp, seconds](const platform::ProcessResult& r) {
        encoderDone(r, temp, output, {input}, seconds);
        stepDone();
    });
}

void KonvertRun::encodeJoined(const QStringList& wavs)
{
    const WavJoin::CheckResult check = WavJoin::checkJoinable(wavs);
    if (check.result != WavJoin::Check::Joinable) {
        const int text = check.result == WavJoin::Check::FormatsDiffer ? TextId::WavFormatsDiffer
            : check.result == WavJoin::Check::NotPcm                   ? TextId::WavNotPcm
                                                                       : TextId::JoinedWavTooLarge;
        QStringList names;
        for (const QString& f : check.offending)
            names << shortName(f);
        platform::msgBox(GetResString(text) + QLatin1Char('\n') + names.join(QLatin1Char('\n')),
                         platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                         GetResString(TextId::CannotConvertTitle), m_owner.host().window);
        failAll(wavs, GetResString(text));
        silentEnd = true;
        later([this] { stepDone(); });
        return;
    }
    const QString output = outputFor(wavs.front());
    if (platform::pathTaken(output)) {
        report.outputExists << wavs;
        later([this] { stepDone(); });
        return;
    }
    QString error;
    const QString folder = QFileInfo(output).absolutePath();
    const QString joined = hiddenTempFile(folder, &error);
    const QString temp = joined.isEmpty() ? QString() : hiddenTempFile(folder, &error);
    if (!joined.isEmpty())
        m_tempFiles << joined;
    if (temp.isEmpty()) {
        failAll(wavs, error);
        later([this] { stepDone(); });
        return;
    }
    m_tempFiles << temp;
    double seconds = 0;
    for (const QString& w : wavs)
        seconds += wavSeconds(w);

    // Joining copies every sample: away from the window's thread.
    auto joinError = std::make_shared<QString>();
    auto joinedOk = std::make_shared<bool>(false);
    m_joinInputs = wavs;
    m_joiner.reset(QThread::create([this, wavs, joined, joinError, joinedOk] {
        *joinedOk = WavJoin::join(wavs, joined, joinError.get(), &m_cancel);
    }));
    QObject::connect(m_joiner.get(), &QThread::finished, m_context.get(),
                     [this, wavs, joined, temp, output, joinError, joinedOk, seconds] {
        if (std::exchange(m_joinSettled, true))
            return;
        if (m_cancel) {
            report.cancelled << wavs;
            stepDone();
            return;
        }
        if (!*joinedOk) {
            failAll(wavs, *joinError);
            stepDone();
            return;
        }
        platform::ProcessRequest request;
        request.program = Konverter::encoderPath();
        request.arguments = encoderOptions(m_options) << joined << temp;
        request.extraEnvironment << QStringLiteral("LC_ALL=C.UTF-8");
        request.timeoutMs = encoderTimeoutMs(QFileInfo(joined).size());
        m_owner.pool().enqueue(request, [this, wavs, joined, temp, output, seconds](const platform::ProcessResult& r) {
            removeTemp(joined);
            encoderDone(r, temp, output, wavs, seconds);
            stepDone();
        });
    });
    m_joiner->start();
}

void KonvertRun::encodeGapless(const QStringList& wavs)
{
    // The encoder names its gapless outputs itself, after its inputs: it gets numbered
    // links to them and writes into a hidden folder, from where each mp3 moves to its place.
    QStringList inputs;
    QStringList outputs;
    std::set<QString> taken;
    for (const QString& w : wavs) {
        const QString out = outputFor(w);
        if (platform::pathTaken(out) || !taken.insert(out).second) {
            report.outputExists << w;
            continue;
        }
        inputs << w;
        outputs << out;
    }
    const int skipped = int(wavs.size() - inputs.size());
    if (skipped > 0)
        later([this, skipped] { stepDone(skipped); });
    if (inputs.isEmpty())
        return;

    const QString outFolder = QFileInfo(outputs.front()).absolutePath();
    auto gapless = std::make_shared<Gapless>();
    gapless->links = std::make_unique<QTemporaryDir>(GetTempDir(true) + QStringLiteral("konvert-XXXXXX"));
    gapless->out = std::make_unique<QTemporaryDir>(QDir(outFolder).filePath(partialPrefix() + QStringLiteral("XXXXXX")));
    QStringList args = encoderOptions(m_options) << QStringLiteral("--nogap");
    bool ready = gapless->links->isValid() && gapless->out->isValid();
    for (int i = 0; ready && i < inputs.size(); ++i) {
        const QString link = gapless->links->filePath(QStringLiteral("%1.wav").arg(i + 1));
        ready = QFile::link(inputs[i], link);
        args << link;
    }
    const int n = int(inputs.size());
    if (!ready) {
        const QString why = gapless->out->isValid() ? gapless->links->errorString() : gapless->out->errorString();
        failAll(inputs, why);
        later([this, n] { stepDone(n); });
        return;
    }
    args << QStringLiteral("--nogapout") << gapless->out->path();
    m_gapless.push_back(gapless);

    qint64 bytes = 0;
    for (const QString& in : inputs)
        bytes += QFileInfo(in).size();
    platform::ProcessRequest request;
    request.program = Konverter::encoderPath();
    request.arguments = args;
    request.extraEnvironment << QStringLiteral("LC_ALL=C.UTF-8");
    request.timeoutMs = encoderTimeoutMs(bytes);
    m_owner.pool().enqueue(request, [this, inputs, outputs, gapless, n](const platform::ProcessResult& r) {
        for (int i = 0; i < n; ++i) {
            const QString temp = gapless->out->filePath(QStringLiteral("%1.mp3").arg(i + 1));
            m_tempFiles << temp;
            encoderDone(r, temp, outputs[i], {inputs[i]}, wavSeconds(inputs[i]));
        }
        m_gapless.erase(std::remove(m_gapless.begin(), m_gapless.end(), gapless), m_gapless.end());
        stepDone(n);
    });
}

// ---- The conversions of the main window ---------------------------------------------------

Konverter::Konverter(KonvertHost host, QObject* parent, int maxRunning)
    : QObject(parent), m_host(std::move(host)),
      m_pool(maxRunning > 0 ? maxRunning : platform::ProcessPool::coreCount())
{
}

Konverter::~Konverter()
{
    // Encoders first, then the runs with their unfinished outputs.
    m_showReport = false;
    cancel();
    m_runs.clear();
}

void Konverter::cancel()
{
    for (auto& run : m_runs)
        run->cancel();
    m_pool.stopAll();
    // Nothing unfinished stays behind, even when the program ends right after.
    for (auto& run : m_runs)
        run->dropUnfinished();
}

QString Konverter::encoderPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("lame"));
}

void Konverter::start(const QStringList& inputs, const KonvertOptions& options)
{
    auto run = std::make_unique<KonvertRun>(*this, inputs, options);
    KonvertRun* raw = run.get();
    m_runs.push_back(std::move(run));
    if (m_runs.size() == 1)
        Q_EMIT busyChanged(true);
    const int steps = raw->start();
    m_steps += steps;
    if (steps == 0) {
        runDone(raw);
        return;
    }
    showProgress();
}

void Konverter::stepDone()
{
    ++m_stepsDone;
    showProgress();
}

void Konverter::showProgress()
{
    if (!m_host.setPanelText)
        return;
    m_host.setPanelText(kScanningPanel, QStringLiteral("%1 %2/%3").arg(GetResString(TextId::ConvertingFiles)).arg(m_stepsDone).arg(m_steps));
}

void Konverter::runDone(KonvertRun* run)
{
    // Reported from the event loop: the run may still be inside its own callback.
    QTimer::singleShot(0, this, [this, run] {
        auto it = std::find_if(m_runs.begin(), m_runs.end(), [run](const auto& r) { return r.get() == run; });
        if (it == m_runs.end())
            return;
        std::unique_ptr<KonvertRun> done = std::move(*it);
        m_runs.erase(it);
        if (m_runs.empty()) {
            m_steps = 0;
            m_stepsDone = 0;
            if (m_host.setPanelText)
                m_host.setPanelText(kScanningPanel, QString());
            Q_EMIT busyChanged(false);
        }
        const KonvertReport report = done->report;
        const bool silent = done->silentEnd;
        done.reset();
        if (m_showReport && !silent)
            platform::msgBox(report.message(),
                             report.hasFailures() || !report.cancelled.isEmpty() ? platform::MsgIcon::Exclamation : platform::MsgIcon::Information,
                             platform::MsgButtons::OK, GetResString(TextId::ConvertFinishedTitle), m_host.window);
        Q_EMIT finished(report);
    });
}

void ConvertSelectedFiles(Konverter& konverter, const QStringList& selectedPaths)
{
    QWidget* window = konverter.host().window;
    // A text that is no number shows the options as when nothing is stored.
    if (readSettingInt(Setting::ShowKonvertForConversion) == 1)
        showKonvertOptions(window);
    auto panel = [&konverter](const QString& text) {
        if (konverter.host().setPanelText)
            konverter.host().setPanelText(kScanningPanel, text);
    };
    panel(GetResString(TextId::ConvertingFiles));

    KonvertOptions options;
    options.targetFolder = readSetting(Setting::KonvertTarget);
    options.bitrate = readSetting(Setting::KonvertBitrate);
    options.mono = readSetting(Setting::KonvertMonoStereo) == QLatin1String("mono");
    options.combine = readSetting(Setting::KonvertCombine) == QLatin1String("1");
    options.noGap = readSetting(Setting::KonvertNoGap) == QLatin1String("1");
    options.deleteInputs = readSetting(Setting::KonvertDelete) == QLatin1String("1");
    if (!options.targetFolder.isEmpty() && !QFileInfo(options.targetFolder).isDir()) {
        platform::msgBox(GetResString(TextId::TargetFolderMissing) + QLatin1Char('\n') + GetResString(TextId::SavedInSourceFolder), platform::MsgIcon::Exclamation,
                         platform::MsgButtons::OK, GetResString(TextId::FolderMissingTitle), window);
        options.targetFolder.clear();
    }

    if (selectedPaths.isEmpty() || Konverter::encoderPath().isEmpty()) {
        if (!selectedPaths.isEmpty())
            platform::msgBox(GetResString(TextId::EncoderMissing), platform::MsgIcon::Critical,
                             platform::MsgButtons::OK, GetResString(TextId::CannotConvertTitle), window);
        if (!konverter.busy())
            panel(QString());
        return;
    }
    konverter.start(selectedPaths, options);
}
