#pragma once
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    bool stopped = false; // ended because the caller asked to stop
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

struct ProcessRequest {
    QString program;
    QStringList arguments;       // passed as they are: no shell ever sees them
    QString workingDirectory;    // empty: the program's own
    QStringList extraEnvironment; // "NAME=value"
    int timeoutMs = 120000;      // a hung tool is ended after this
    // How many bytes of each output's end a ProcessPool keeps; 0: its default tail.
    qsizetype keptOutput = 0;
};

// Runs a program with an argument list and waits for it.
ProcessResult runProcess(const ProcessRequest& request);

// A tool's output as a line a person can read: its last line, with terminal control
// sequences and control characters taken out and at most `maxLength` characters.
QString readableToolText(const QByteArray& output, int maxLength = 200);

// Whether a process with this id runs (of any user).
bool processAlive(qint64 pid);

// Starts a program and does not wait for it. False when it could not be started.
bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory = {});

} // namespace platform
