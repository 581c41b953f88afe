#pragma once
#include <QDate>
#include <QString>
#include <optional>

// The one row of the Reminder table.
struct ReminderRow {
    int flag = 0;         // 1 = on
    QString period;       // "d", "w", "m", "y" or empty
    QString dateText;     // as stored; empty when no period was chosen
    QDate date() const;   // the stored date, invalid when there is none
};

// The stored reminder, or nothing when the table is empty. Database errors pass to the caller.
std::optional<ReminderRow> readReminder();
// Writes flag, date and period into the row, inserting it when the table is empty.
void writeReminder(int flag, const QDate& date, const QString& period);
// Moves the stored date on; flag and period stay.
void writeReminderDate(const QDate& date);

// Dates are kept as ISO text ("2026-12-15"); an invalid date is kept as empty text.
QString reminderDateText(const QDate& date);
// Reads the ISO form, and the "dd.MM.yyyy" form older stores hold.
QDate parseReminderDate(const QString& text);
