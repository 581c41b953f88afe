/*
 * Gives tests surroundings of their own: a private home folder, temporary folders that are removed
 * again, dialogs answered from a script and a database copied from a template. TestHome changes
 * the environment of the whole process, so it must exist before code that reads those variables.
 * Scripted dialogs record each question and then take the next queued answer. A database opened
 * here becomes the one that Db() returns.
 */
#include "support/TestSupport.h"
#include "store/Schema.h"

#include "core/Globals.h"
#include "platform/Database.h"
#include "platform/SettingsStore.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <filesystem>
#include <stdexcept>
#include <stdlib.h>

namespace testsupport {

// True means that nothing is left at the path, which includes a path that never existed.
bool removeTree(const QByteArray& nativePath)
{
    namespace fs = std::filesystem;
    const fs::path root(nativePath.toStdString());
    std::error_code ec;
    // symlink_status looks at the link and not at its target, so a dangling link still counts as
    // existing and a link to a folder is removed without touching the folder.
    if (!fs::exists(fs::symlink_status(root, ec)))
        return true;
    // A folder without write or search rights keeps its entries; open every folder first.
    if (fs::is_directory(fs::symlink_status(root, ec))) {
        // The root is opened first, because creating the iterator already reads it.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // The iterator enters a folder only at the next increment, so rights added here are in
            // time for it. Links are left out, since changing them would alter a target outside
            // the tree.
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    // Errors are not judged here; the check afterwards decides by what is still there.
    fs::remove_all(root, ec);
    return !fs::exists(fs::symlink_status(root, ec));
}

TempFolder::TempFolder()
{
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty())
        base = "/tmp";
    QByteArray templ = base + "/vellomar-test-XXXXXX";
    // mkdtemp replaces the X's in the buffer itself and creates the folder. If it fails, m_path
    // stays empty and the destructor removes nothing.
    if (::mkdtemp(templ.data()))
        m_path = QFile::decodeName(templ);
}

TempFolder::~TempFolder()
{
    if (!m_path.isEmpty())
        removeTree(QFile::encodeName(m_path));
}

// m_dir is made before TMPDIR changes, so the home lies in the outer temporary folder, while
// temporary folders made later lie inside the home.
TestHome::TestHome()
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    const QString h = m_dir.path();
    QDir(h).mkpath(QStringLiteral("tmp"));
    qputenv("TMPDIR", QFile::encodeName(h + QStringLiteral("/tmp")));
    QDir(h).mkpath(QStringLiteral(".config/pulse"));
    // A sound client must not start a sound server of its own that outlives the test.
    QFile clientConf(h + QStringLiteral("/.config/pulse/client.conf"));
    if (clientConf.open(QIODevice::WriteOnly))
        clientConf.write("autospawn = no\n");
    QDir(h).mkpath(QStringLiteral(".local/share"));
    QDir(h).mkpath(QStringLiteral("runtime"));
    // The runtime folder has to belong to its user alone, and programs may refuse one that others
    // can enter.
    QFile::setPermissions(h + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(h));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(h + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(h + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(h + QStringLiteral("/.cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(h + QStringLiteral("/runtime")));
    // An inherited value could point to a documents folder outside the test's home.
    qunsetenv("XDG_DOCUMENTS_DIR");
}

QString TestHome::configFile() const
{
    return platform::SettingsStore::filePath(QStringLiteral("Tessarine\\Vellomar"));
}

int ScriptedDialogs::countOf(const QString& kind) const
{
    int n = 0;
    for (const Asked& a : asked)
        if (a.kind == kind)
            ++n;
    return n;
}

// Searches from the newest entry back. The pointer goes into asked, so do not keep it across
// another dialog.
const ScriptedDialogs::Asked* ScriptedDialogs::last(const QString& kind) const
{
    for (auto it = asked.crbegin(); it != asked.crend(); ++it)
        if (it->kind == kind)
            return &*it;
    return nullptr;
}

// Records the question before choosing the answer. With no answer queued it takes the declining
// button, such as No for YesNo; a box with only OK gives OK.
platform::MsgResult ScriptedDialogs::message(const platform::MessageRequest& request, QWidget*)
{
    Asked a;
    a.kind = QStringLiteral("message");
    a.message = request;
    a.prompt = request.text;
    a.title = request.title;
    asked << a;
    if (!messageAnswers.empty()) {
        const platform::MsgResult r = messageAnswers.front();
        messageAnswers.pop_front();
        return r;
    }
    switch (request.buttons) {
    case platform::MsgButtons::OK: return platform::MsgResult::OK;
    case platform::MsgButtons::OKCancel: return platform::MsgResult::Cancel;
    case platform::MsgButtons::YesNo: return platform::MsgResult::No;
    case platform::MsgButtons::YesNoCancel: return platform::MsgResult::Cancel;
    }
    return platform::MsgResult::Cancel;
}

// Text input, open, save and folder dialogs share this queue, so answers must be queued in the
// order the dialogs appear. An empty queue acts as a cancelled dialog.
std::optional<QString> ScriptedDialogs::nextText()
{
    if (textAnswers.empty())
        return std::nullopt;
    std::optional<QString> r = textAnswers.front();
    textAnswers.pop_front();
    return r;
}

std::optional<QString> ScriptedDialogs::inputText(const QString& prompt, const QString& title, const QString&, QWidget*)
{
    asked << Asked{QStringLiteral("input"), {}, prompt, title};
    return nextText();
}

std::optional<QString> ScriptedDialogs::openFileName(const platform::FileDialogRequest& r, QWidget*)
{
    asked << Asked{QStringLiteral("open"), {}, r.filter, r.title};
    return nextText();
}

std::optional<QStringList> ScriptedDialogs::openFileNames(const platform::FileDialogRequest& r, QWidget*)
{
    asked << Asked{QStringLiteral("openMany"), {}, r.filter, r.title};
    if (listAnswers.empty())
        return std::nullopt;
    std::optional<QStringList> a = listAnswers.front();
    listAnswers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::saveFileName(const platform::FileDialogRequest& r, QWidget*)
{
    asked << Asked{QStringLiteral("save"), {}, r.filter, r.title};
    return nextText();
}

std::optional<QString> ScriptedDialogs::folder(const QString& title, const QString& startDir, QWidget*)
{
    // The start folder is kept in the prompt field, as the file dialogs keep their filter there.
    asked << Asked{QStringLiteral("folder"), {}, startDir, title};
    return nextText();
}

bool ScriptedDialogs::setupPrinter(QPrinter&, QWidget*)
{
    asked << Asked{QStringLiteral("print"), {}, {}, {}};
    if (printAnswers.empty())
        return false;
    const bool r = printAnswers.front();
    printAnswers.pop_front();
    return r;
}

DialogScript::DialogScript()
{
    auto d = std::make_unique<ScriptedDialogs>();
    // The dialog service takes over ownership; the plain pointer remains for the test to queue
    // answers and read questions.
    m_dialogs = d.get();
    m_previous = platform::setDialogService(std::move(d));
}

DialogScript::~DialogScript()
{
    // Puts the former service back. Nested scripts must therefore end in reverse order.
    platform::setDialogService(std::move(m_previous));
}

// Returns the program's exit code, or -1 when it does not start or crashes. The output holds both
// standard output and error output.
int run(const QString& program, const QStringList& args, QString* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Tools read and write UTF-8 names and texts whatever locale the test runs under.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    p.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void openFreshDatabase(const QString& path)
{
    // QFile::copy does not overwrite an existing file, so the one from an earlier test has to go
    // first.
    QFile::remove(path);
    const QString templ = QDir(platform::programFolder()).filePath(QStringLiteral("Vellomar.mdb"));
    if (!QFile::copy(templ, path))
        throw std::runtime_error("cannot copy the database template");
    // The copy takes over the template's permissions, which may be read-only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QString why;
    if (!openDatabase(path, &why))
        throw std::runtime_error(why.toStdString());
}

bool openDatabase(const QString& path, QString* why)
{
    auto db = std::make_unique<platform::DbConnection>();
    // The connection is adopted only after it opened, so a failure leaves the current database in
    // use.
    if (!openStore(*db, path, why))
        return false;
    adoptDb(std::move(db));
    return true;
}

qint64 scalar(const QString& sql, const QVariantList& params)
{
    return Db().query(sql, params).value(0, 0).toLongLong();
}

// Fixed ordering makes dumps taken before and after an action comparable. A row becomes a line
// like "1|Rock", and NULL looks the same as an empty text.
QStringList categoryTablesDump()
{
    QStringList rows;
    for (const QString& sql : {QStringLiteral("Select * from Categories order by Category_id"),
                               QStringLiteral("Select * from FileCategories order by FileCategory_id")}) {
        for (const auto& row : Db().query(sql)) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            rows << cells.join(QLatin1Char('|'));
        }
    }
    return rows;
}

} // namespace testsupport
