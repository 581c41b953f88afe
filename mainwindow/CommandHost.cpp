/*
 * Runs a command's body and turns its exceptions into a message box and a false result, so callers
 * need no handlers of their own. Exceptions not derived from the three types caught pass through.
 */
#include "mainwindow/CommandHost.h"

#include "core/Errors.h"
#include "platform/Database.h"
#include "platform/DialogService.h"

namespace {
void report(long number, const QString& description, QWidget* parent)
{
    platform::msgBox(QStringLiteral("Error %1:\r\n%2").arg(number).arg(description), platform::MsgIcon::Critical,
                     platform::MsgButtons::OK, QStringLiteral("Vellomar"), parent);
}
} // namespace

bool runReported(QWidget* parent, const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const AppError& e) {
        report(e.number(), e.description(), parent);
    } catch (const platform::DbError& e) {
        report(ErrNo::Database, e.message(), parent);
    } catch (const std::exception& e) {
        // Such exceptions carry no number, so -1 is shown.
        report(-1, QString::fromLocal8Bit(e.what()), parent);
    }
    return false;
}
