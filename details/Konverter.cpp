#include "details/Konverter.h"
#include "core/MainModule.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "details/WavJoin.h"
#include "details/frmKonvertOptions.h"
#include "platform/DialogService.h"
#include "platform/FileRename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <set>

namespace {

const QString kScanningPanel = QStringLiteral("Scanning");

QString shortName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The last line the encoder wrote, which names the reason of a failure.
QString lastLine(const QByteArray& output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = QString::fromLocal8Bit(*it).trimmed();
        if (!line.isEmpty())
            return line.left(200);
    }
    return {};
}

// Time a run of the encoder may take before it counts as hung: generous for big files.
int encoderTimeoutMs(qint64 inputBytes)
{
    const qint64 ms = 120000 + inputBytes / (1024 * 1024) * 2000;
    return int(std::min<qint64>(ms, 6 * 3600 * 1000));
}

// A new empty file with a hidden name in `folder` (no audio extension, so no scan takes it).
QString hiddenTempFile(const QString& folder, QString* error)
{
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral(".vellomar-XXXXXX.part")));
    file.setAutoRemove(false);
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        return {};
    }
    return file.fileName();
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
        : m_owner(owner), m_inputs(std::move(inputs)), m_options(std::move(options))
    {
    }
    ~KonvertRun()
    {
        m_cancel = true;
        if (m_joiner) {
            m_joiner->wait();
            m_joiner.reset();
        }
        for (const QString& f : m_tempFiles)
            QFile::remove(f);
    }
    KonvertRun(const KonvertRun&) = delete;
    KonvertRun& operator=(const KonvertRun&) = delete;

    // Sorts the inputs and starts the encoder runs; the number of progress steps.
    int start();
    KonvertReport report;
    bool silentEnd = false; // the run ended with a message of its own

private:
    QString outputFor(const QString& input) const;
    void encodeOne(const QString& input);
    void encodeJoined(const QStringList& wavs);
    void encodeGapless(const QStringList& wavs);
    void placeOutput(const QString& temp, const QString& output, const QStringList& inputs);
    void fail(const QString& input, const QString& why) { report.failed << shortName(input) + QStringLiteral(": ") + why; }
    void stepDone(int steps = 1);
    QString failureReason(const platform::ProcessResult& r) const;

    Konverter& m_owner;
    QStringList m_inputs;
    KonvertOptions m_options;
    int m_steps = 0;
    int m_done = 0;
    QStringList m_tempFiles;
    std::unique_ptr<QThread> m_joiner;
    std::atomic_bool m_cancel = false;
    std::unique_ptr<QTemporaryDir> m_links;
    std::unique_ptr<QTemporaryDir> m_gaplessOut;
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

QString KonvertRun::failureReason(const platform::ProcessResult& r) const
{
    if (!r.started)
        return GetResString(TextId::EncoderNotStarted);
    if (r.timedOut)
        return QStringLiteral("lame: timeout");
    const QString line = lastLine(r.standardError);
    return QStringLiteral("lame %1%2").arg(r.exitCode).arg(line.isEmpty() ? QString() : QStringLiteral(" (") + line + QLatin1Char(')'));
}

int KonvertRun::start()
{
    QStringList wavs;
    for (const QString& input : m_inputs) {
        // Only what its header shows to be a wav file goes to the encoder.
        if (WavJoin::readFormat(input).valid)
            wavs << QFileInfo(input).absoluteFilePath();
        else
            report.notWav << input;
    }
    if (wavs.isEmpty())
        return 0;

    if (m_options.combine && wavs.size() > 1) {
        m_steps = 1;
        encodeJoined(wavs);
    } else if (m_options.noGap && wavs.size() > 1) {
        m_steps = int(wavs.size());
        encodeGapless(wavs);
    } else {
        m_steps = int(wavs.size());
        for (const QString& w : wavs)
            encodeOne(w);
    }
    return m_steps;
}

void KonvertRun::stepDone(int steps)
{
    for (int i = 0; i < steps; ++i)
        m_owner.stepDone();
    m_done += steps;
    if (m_done >= m_steps)
        m_owner.runDone(this);
}

void KonvertRun::placeOutput(const QString& temp, const QString& output, const QStringList& inputs)
{
    const platform::RenameResult moved = moveNoReplace(temp, output);
    if (moved.status == platform::RenameStatus::TargetExists) {
        QFile::remove(temp);
        report.outputExists << inputs;
        return;
    }
    if (!moved.ok()) {
        QFile::remove(temp);
        for (const QString& in : inputs)
            fail(in, moved.description());
        return;
    }
    m_tempFiles.removeAll(temp);
    report.converted << output;
    if (!m_options.deleteInputs)
        return;
    for (const QString& in : inputs) {
        if (QFile::remove(in))
            report.deleted << in;
        else
            fail(in, GetResString(TextId::WavNotDeleted));
    }
}

void KonvertRun::encodeOne(const QString& input)
{
    const QString output = outputFor(input);
    if (platform::pathTaken(output)) {
        report.outputExists << input;
        stepDone();
        return;
    }
    QString error;
    const QString temp = hiddenTempFile(QFileInfo(output).absolutePath(), &error);
    if (temp.isEmpty()) {
        fail(input, error);
        stepDone();
        return;
    }
    m_tempFiles << temp;

    platform::ProcessRequest request;
    request.program = Konverter::encoderPath();
    request.arguments = encoderOptions(m_options) << input << temp;
    request.extraEnvironment << QStringLiteral("LC_ALL=C.UTF-8");
    request.timeoutMs = encoderTimeoutMs(QFileInfo(input).size());
    m_owner.pool().enqueue(request, [this, input, output, temp](const platform::ProcessResult& r) {
        // The wav stays unless the encoder ended well and wrote something.
        if (r.started && !r.timedOut && r.exitCode == 0 && nonEmptyFile(temp))
            placeOutput(temp, output, {input});
        else
            fail(input, failureReason(r));
        if (m_tempFiles.contains(temp)) {
            QFile::remove(temp);
            m_tempFiles.removeAll(temp);
        }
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
        for (const QString& w : wavs)
            fail(w, GetResString(text));
        silentEnd = true;
        QTimer::singleShot(0, &m_owner, [this] { stepDone(); });
        return;
    }
    const QString output = outputFor(wavs.front());
    if (platform::pathTaken(output)) {
        report.outputExists << wavs;
        QTimer::singleShot(0, &m_owner, [this] { stepDone(); });
        return;
    }
    QString error;
    const QString folder = QFileInfo(output).absolutePath();
    const QString joined = hiddenTempFile(folder, &error);
    const QString temp = joined.isEmpty() ? QString() : hiddenTempFile(folder, &error);
    if (!joined.isEmpty())
        m_tempFiles << joined;
    if (temp.isEmpty()) {
        for (const QString& w : wavs)
            fail(w, error);
        QTimer::singleShot(0, &m_owner, [this] { stepDone(); });
        return;
    }
    m_tempFiles << temp;

    // Joining copies every sample: away from the window's thread.
    auto joinError = std::make_shared<QString>();
    auto joinedOk = std::make_shared<bool>(false);
    m_joiner.reset(QThread::create([this, wavs, joined, joinError, joinedOk] {
        *joinedOk = WavJoin::join(wavs, joined, joinError.get(), &m_cancel);
    }));
    QObject::connect(m_joiner.get(), &QThread::finished, &m_owner,
                     [this, wavs, joined, temp, output, joinError, joinedOk] {
        if (!*joinedOk) {
            for (const QString& w : wavs)
                fail(w, *joinError);
            stepDone();
            return;
        }
        platform::ProcessRequest request;
        request.program = Konverter::encoderPath();
        request.arguments = encoderOptions(m_options) << joined << temp;
        request.extraEnvironment << QStringLiteral("LC_ALL=C.UTF-8");
        request.timeoutMs = encoderTimeoutMs(QFileInfo(joined).size());
        m_owner.pool().enqueue(request, [this, wavs, joined, temp, output](const platform::ProcessResult& r) {
            QFile::remove(joined);
            m_tempFiles.removeAll(joined);
            if (r.started && !r.timedOut && r.exitCode == 0 && nonEmptyFile(temp))
                placeOutput(temp, output, wavs);
            else
                for (const QString& w : wavs)
                    fail(w, failureReason(r));
            if (m_tempFiles.contains(temp)) {
                QFile::remove(temp);
                m_tempFiles.removeAll(temp);
            }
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
    if (inputs.isEmpty()) {
        QTimer::singleShot(0, &m_owner, [this, skipped] { stepDone(skipped); });
        return;
    }
    if (skipped > 0)
        QTimer::singleShot(0, &m_owner, [this, skipped] { stepDone(skipped); });

    const QString outFolder = QFileInfo(outputs.front()).absolutePath();
    m_links = std::make_unique<QTemporaryDir>(GetTempDir(true) + QStringLiteral("konvert-XXXXXX"));
    m_gaplessOut = std::make_unique<QTemporaryDir>(QDir(outFolder).filePath(QStringLiteral(".vellomar-XXXXXX")));
    QStringList args = encoderOptions(m_options) << QStringLiteral("--nogap");
    bool ready = m_links->isValid() && m_gaplessOut->isValid();
    for (int i = 0; ready && i < inputs.size(); ++i) {
        const QString link = m_links->filePath(QStringLiteral("%1.wav").arg(i + 1));
        ready = QFile::link(inputs[i], link);
        args << link;
    }
    if (!ready) {
        const QString why = m_gaplessOut->isValid() ? m_links->errorString() : m_gaplessOut->errorString();
        for (const QString& in : inputs)
            fail(in, why);
        const int n = int(inputs.size());
        QTimer::singleShot(0, &m_owner, [this, n] { stepDone(n); });
        return;
    }
    args << QStringLiteral("--nogapout") << m_gaplessOut->path();

    qint64 bytes = 0;
    for (const QString& in : inputs)
        bytes += QFileInfo(in).size();
    platform::ProcessRequest request;
    request.program = Konverter::encoderPath();
    request.arguments = args;
    request.extraEnvironment << QStringLiteral("LC_ALL=C.UTF-8");
    request.timeoutMs = encoderTimeoutMs(bytes);
    m_owner.pool().enqueue(request, [this, inputs, outputs](const platform::ProcessResult& r) {
        const bool ended = r.started && !r.timedOut && r.exitCode == 0;
        for (int i = 0; i < inputs.size(); ++i) {
            const QString temp = m_gaplessOut->filePath(QStringLiteral("%1.mp3").arg(i + 1));
            if (ended && nonEmptyFile(temp))
                placeOutput(temp, outputs[i], {inputs[i]});
            else
                fail(inputs[i], failureReason(r));
        }
        m_gaplessOut.reset();
        m_links.reset();
        stepDone(int(inputs.size()));
    });
}

// ---- The conversions of the main window ---------------------------------------------------

Konverter::Konverter(KonvertHost host, QObject* parent, int maxRunning)
    : QObject(parent), m_host(std::move(host)),
      m_pool(maxRunning > 0 ? maxRunning : platform::ProcessPool::coreCount())
{
}

Konverter::~Konverter() = default;

QString Konverter::encoderPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("lame"));
}

void Konverter::start(const QStringList& inputs, const KonvertOptions& options)
{
    auto run = std::make_unique<KonvertRun>(*this, inputs, options);
    KonvertRun* raw = run.get();
    m_runs.push_back(std::move(run));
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
        }
        const KonvertReport report = done->report;
        const bool silent = done->silentEnd;
        done.reset();
        if (m_showReport && !silent)
            platform::msgBox(report.message(),
                             report.hasFailures() ? platform::MsgIcon::Exclamation : platform::MsgIcon::Information,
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
