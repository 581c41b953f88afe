/*
 * Reads and writes the reminder row and converts its date between QDate and text. Both writers
 * store what reminderDateText() gives, while a row read back keeps the raw text until date()
 * parses it.
 */
#include "store/ReminderStore.h"
#include "core/Globals.h"
#include "platform/Database.h"

QDate ReminderRow::date() const
{
    return parseReminderDate(dateText);
}

QString reminderDateText(const QDate& date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

QDate parseReminderDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Ten characters hold "yyyy-MM-dd", so a time after it is cut off: "2026-12-15 08:00:00" gives
    // 2026-12-15.
    QDate date = QDate::fromString(trimmed.left(10), Qt::ISODate);
    if (!date.isValid())
        date = QDate::fromString(trimmed, QStringLiteral("dd.MM.yyyy"));
    return date;
}

std::optional<ReminderRow> readReminder()
{
    const platform::RecordSet rs = Db().query(QStringLiteral("Select RemindFlag, ScanPeriode, RemindDate from Reminder"));
    if (rs.empty())
        return std::nullopt;
    ReminderRow row;
    bool ok = false;
    // NULL or text that is no whole number counts as flag 0.
    const int flag = rs.value(0, 0).toString().trimmed().toInt(&ok);
    row.flag = ok ? flag : 0;
    row.period = rs.value(0, 1).toString();
    row.dateText = rs.value(0, 2).toString();
    return row;
}

void writeReminder(int flag, const QDate& date, const QString& period)
{
    platform::DbConnection& db = Db();
    const QVariantList values{flag, reminderDateText(date), period};
    // The update has no WHERE clause, so it relies on the table holding one row at most.
    if (!db.query(QStringLiteral("Select RemindFlag from Reminder")).empty())
        db.execute(QStringLiteral("Update Reminder Set RemindFlag = ?, RemindDate = ?, ScanPeriode = ?"), values);
    else
        db.execute(QStringLiteral("Insert into Reminder (RemindFlag, RemindDate, Scanperiode) Values (?, ?, ?)"), values);
}

void writeReminderDate(const QDate& date)
{
    // With an empty table this changes nothing; only writeReminder() inserts the row.
    Db().execute(QStringLiteral("Update Reminder Set RemindDate = ?"), {reminderDateText(date)});
}
