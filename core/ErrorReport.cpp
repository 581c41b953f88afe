/*
 * Turns the exception being handled into a number and a text by rethrowing it inside a helper and
 * sorting it by type. Two wordings exist: currentError gives the one for the user,
 * currentErrorText the raw one for the log.
 */
#include "core/ErrorReport.h"

#include "core/DatabaseGuard.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/FailureLog.h"

#include <exception>

namespace {
QString databaseFile()
{
    // Errors can arise with no database open; the text built from this then ends without a file
    // name.
    return hasDb() ? Db().path() : QString();
}
} // namespace

ErrorInfo currentError()
{
    try {
        throw;
    } catch (const AppError& e) {
        // AppError derives from std::exception, so its handler must stand before the general one,
        // or its number would become -1.
        if (e.number() == ErrNo::Database)
            return {e.number(), databaseErrorText(e.description(), databaseFile())};
        return {e.number(), e.description()};
    } catch (const platform::DbError& e) {
        return {ErrNo::Database, databaseErrorText(e.message(), databaseFile())};
    } catch (const std::bad_alloc&) {
        return {ErrNo::OutOfMemory, QStringLiteral("Out of memory")};
    } catch (const std::exception& e) {
        return {-1, QString::fromLocal8Bit(e.what())};
    }
}

QString currentErrorText()
{
    try {
        throw;
    } catch (const AppError& e) {
        return e.description();
    } catch (const platform::DbError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("an exception of no known kind");
    }
}

void logCurrentError(const char* where)
{
    platform::logFailure(where, currentErrorText());
}

void showError(const ErrorInfo& error, QWidget* parent)
{
    platform::msgBox(error.description + QLatin1Char('!'), platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                     QStringLiteral("Error Nr. %1").arg(error.number), parent);
}

bool runReported(QWidget* parent, const std::function<void()>& body)
{
    // ShutdownRequested is no std::exception and passes through, so a shutdown from inside body is
    // not shown as an error.
    try {
        body();
        return true;
    } catch (const std::exception&) {
        showError(currentError(), parent);
    }
    return false;
}
