#pragma once
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace platform {

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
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
};

// Runs a program with an argument list and waits for it.
ProcessResult runProcess(const ProcessRequest& request);

// Starts a program and does not wait for it. False when it could not be started.
bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory = {});

} // namespace platform
