#pragma once
#include "core/StoreOwner.h"
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <deque>
#include <memory>
#include <optional>
#include <variant>

#include "platform/DialogService.h"
#include "platform/Opener.h"
#include "platform/VersionProvider.h"

namespace testsupport {

// A window's control found as a user finds it, by its name (menu items included). A control
// that is missing ends the test run loudly: a renamed control must not pass as "not there".
template <class T>
T* control(const QObject& window, const QString& name)
{
    T* found = window.findChild<T*>(name);
    if (!found)
        qFatal("%s has no %s named \"%s\"", qPrintable(window.objectName()), T::staticMetaObject.className(),
               qPrintable(name));
    return found;
}
template <class T>
T* control(const QObject& window, const char* name)
{
    return control<T>(window, QString::fromLatin1(name));
}

// Removes a folder and everything below it, read-only folders and names that are not
// valid UTF-8 included. True when nothing is left.
bool removeTree(const QByteArray& nativePath);

// A temporary folder that removeTree() empties when it goes, whatever a test left in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
};

// A private HOME with its own config, documents, runtime and temporary folders, set before
// Qt starts; the temporary folder of everything the test makes (TMPDIR) lies inside it.
class TestHome {
public:
    TestHome();
    QString home() const { return m_dir.path(); }
    QString documents() const { return m_dir.path() + QStringLiteral("/Documents"); }
    QString configFile() const;

private:
    TempFolder m_dir;
};

// Records what the program asked and answers from queues; an empty queue gives the
// answer a user pressing Escape or OK would.
class ScriptedDialogs final : public platform::DialogService {
public:
    struct Asked {
        QString kind; // "message", "input", "open", "openMany", "save", "folder", "print"
        platform::MessageRequest message;
        QString prompt;
        QString title;
    };

    QList<Asked> asked;
    std::deque<platform::MsgResult> messageAnswers;
    std::deque<std::optional<QString>> textAnswers; // input, open, save, folder
    std::deque<std::optional<QStringList>> listAnswers;
    std::deque<bool> printAnswers;

    int countOf(const QString& kind) const;
    const Asked* last(const QString& kind) const;

    platform::MsgResult message(const platform::MessageRequest& request, QWidget*) override;
    std::optional<QString> inputText(const QString& prompt, const QString& title, const QString& value,
                                     QWidget*) override;
    std::optional<QString> openFileName(const platform::FileDialogRequest& request, QWidget*) override;
    std::optional<QStringList> openFileNames(const platform::FileDialogRequest& request, QWidget*) override;
    std::optional<QString> saveFileName(const platform::FileDialogRequest& request, QWidget*) override;
    std::optional<QString> folder(const QString& title, const QString& startDir, QWidget*) override;
    bool setupPrinter(QPrinter& printer, QWidget*) override;

private:
    std::optional<QString> nextText();
};

// Installs a ScriptedDialogs for the lifetime of the guard and hands it out.
class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    ScriptedDialogs& operator*() { return *m_dialogs; }
    ScriptedDialogs* operator->() { return m_dialogs; }

private:
    ScriptedDialogs* m_dialogs;
    std::unique_ptr<platform::DialogService> m_previous;
};

class RecordingOpener final : public platform::Opener {
public:
    QStringList opened;
    bool answer = true;
    bool open(const QString& fileOrUrl) override
    {
        opened << fileOrUrl;
        return answer;
    }
};

class FixedVersion final : public platform::VersionProvider {
public:
    explicit FixedVersion(std::optional<platform::ShellVersion> v) : m_v(v) { }
    std::optional<platform::ShellVersion> shellVersion() const override { return m_v; }

private:
    std::optional<platform::ShellVersion> m_v;
};

// Runs a program and returns its exit code (tests make audio with sox, lame, oggenc).
int run(const QString& program, const QStringList& args, QString* output = nullptr);
// Makes a new store from the program's template at `path` and opens the program's connection (Db()) on it.
void openFreshDatabase(const QString& path);
// Opens the program's connection on the store at `path`; false (with the reason) when it cannot.
bool openDatabase(const QString& path, QString* why = nullptr);

// The first value of a query's first row on the program's database.
qint64 scalar(const QString& sql, const QVariantList& params = {});
// Every row of the category tables (Categories, then FileCategories) as text, in id order.
QStringList categoryTablesDump();

} // namespace testsupport

// main() of a GUI test: a private HOME, the offscreen platform, then the test object.
#define VELLOMAR_TEST_MAIN(TestObject)                                                                                 \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        testsupport::TestHome home;                                                                                    \
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")                      \
                                                                         : qgetenv("QT_QPA_PLATFORM"));                \
        QApplication app(argc, argv);                                                                                  \
        const StoreOwner store;                                                                                        \
        TestObject tc;                                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
