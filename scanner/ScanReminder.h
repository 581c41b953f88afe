#pragma once
#include <QDate>
#include <QString>
#include <functional>

class QWidget;

// Today as the reminder sees it. Tests put in their own clock; the previous one is returned.
using ReminderClock = std::function<QDate()>;
QDate reminderToday();
ReminderClock setReminderClock(ReminderClock clock);

// One period after `from`: "d" a day, "w" seven days, "m" the same day of the next month
// (or its last day), "y" the same day of the next year (29 February gives 28 February).
// Any other letter gives an invalid date.
QDate nextReminderDate(const QString& period, const QDate& from);

// The first date after `today` reached from `due` by whole periods, so a reminder missed
// for a while keeps its rhythm. Invalid for an unknown letter or an invalid `due`.
QDate reminderDateAfter(const QString& period, const QDate& due, const QDate& today);

// At start: when the reminder is on and its date has come, closes the splash, asks whether
// to scan now over `owner` and moves the date on past today. True when the user answered Yes.
// Database errors pass to the caller.
bool CheckScanReminder(QWidget* owner);
