#pragma once
#include <QString>
#include <functional>

class QWidget;

// The one form in which the program shows an error it cannot handle where it happens: the
// description followed by "!" and "Error Nr. " with the number as title. Database errors are
// given in the user's words, naming the database file.
struct ErrorInfo {
    long number = 0;
    QString description;
};

// What the exception being handled says. Call only inside a catch block; exceptions that are
// not errors of the program, the database or the library (a shutdown request) are rethrown.
ErrorInfo currentError();

void showError(const ErrorInfo& error, QWidget* parent = nullptr);

// The exception being handled in the words it came with (a database's message as it is), for
// the log. Call only inside a catch block; it describes any exception and rethrows none.
QString currentErrorText();

// Writes the exception being handled to the program's log, naming where it was passed over.
// Call only inside a catch block.
void logCurrentError(const char* where);

// Runs a command's body; a failure (a statement, a fill) is shown and the program keeps
// running. False when the body failed.
bool runReported(QWidget* parent, const std::function<void()>& body);
