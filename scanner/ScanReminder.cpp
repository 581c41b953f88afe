#include "scanner/ScanReminder.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "ui/frmSplash.h"
#include "platform/DialogService.h"
#include "store/ReminderStore.h"

namespace {
ReminderClock& clockSlot()
{
    static ReminderClock clock;
    return clock;
}
} // namespace

QDate reminderToday()
{
    const ReminderClock& clock = clockSlot();
    return clock ? clock() : QDate::currentDate();
}

ReminderClock setReminderClock(ReminderClock clock)
{
    ReminderClock previous = std::move(clockSlot());
    clockSlot() = std::move(clock);
    return previous;
}

QDate nextReminderDate(const QString& period, const QDate& from)
{
    if (!from.isValid())
        return {};
    if (period == QLatin1String("d"))
        return from.addDays(1);
    if (period == QLatin1String("w"))
        return from.addDays(7);
    // QDate clamps to the last day of a shorter month and turns 29 February into 28 February.
    if (period == QLatin1String("m"))
        return from.addMonths(1);
    if (period == QLatin1String("y"))
        return from.addYears(1);
    return {};
}

QDate reminderDateAfter(const QString& period, const QDate& due, const QDate& today)
{
    QDate next = nextReminderDate(period, due);
    if (!next.isValid())
        return {};
    // Days and weeks jump straight to the right period; months and years are few steps.
    if (period == QLatin1String("d") || period == QLatin1String("w")) {
        const qint64 step = period == QLatin1String("d") ? 1 : 7;
        if (next <= today) {
            const qint64 behind = next.daysTo(today);
            next = next.addDays((behind / step + 1) * step);
        }
        return next;
    }
    while (next.isValid() && next <= today)
        next = nextReminderDate(period, next);
    return next;
}

bool CheckScanReminder(QWidget* owner)
{
    const std::optional<ReminderRow> row = readReminder();
    if (!row || row->flag != 1)
        return false;
    const QDate due = row->date();
    const QDate today = reminderToday();
    // Due on the first start on or after the stored day, not only on that day itself.
    if (!due.isValid() || due > today)
        return false;

    closeSplash();
    const platform::MsgResult answer =
        platform::msgBox(GetResString(TextId::ReminderAsk) + QLatin1Char('\n') + GetResString(TextId::ReminderScanNow), platform::MsgIcon::Question,
                         platform::MsgButtons::YesNo, GetResString(TextId::ReminderTitle), owner);

    writeReminderDate(reminderDateAfter(row->period, due, today));
    return answer == platform::MsgResult::Yes;
}
