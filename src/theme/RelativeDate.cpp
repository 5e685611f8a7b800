/*
 * Turns the gap between two moments into an English phrase, naming just the largest unit that
 * fits. The two dates are put in order first, and the direction is kept aside for the wording.
 * Whole years, months and days are then peeled off in turn, each counted from where the previous
 * unit ended, and what remains is measured in seconds. The first unit with a nonzero count is
 * worded, always rounded down.
 */
#include "theme/RelativeDate.h"

#include <algorithm>
#include <cstdlib>

namespace velnor::theme {

namespace {

struct Unit {
    const char* singular;
    const char* plural;
    const char* last;  // the named form for one unit back, or null
    const char* next;  // the named form for one unit ahead, or null
};

constexpr Unit kYear{"year", "years", "last year", "next year"};
constexpr Unit kMonth{"month", "months", "last month", "next month"};
constexpr Unit kWeek{"week", "weeks", "last week", "next week"};
constexpr Unit kDay{"day", "days", "yesterday", "tomorrow"};
constexpr Unit kHour{"hour", "hours", nullptr, nullptr};
constexpr Unit kMinute{"minute", "minutes", nullptr, nullptr};
constexpr Unit kSecond{"second", "seconds", nullptr, nullptr};

QString phrase(const Unit& unit, qint64 count, bool ahead) {
    // The named form needs both a count of 1 and a non-null name, so one day back gives
    // "yesterday" but one hour back falls through to "1 hour ago".
    if (count == 1 && (ahead ? unit.next : unit.last))
        return QString::fromLatin1(ahead ? unit.next : unit.last);
    const QString amount = QString::number(count) + QLatin1Char(' ') +
                           QString::fromLatin1(count == 1 ? unit.singular : unit.plural);
    return ahead ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
}

// The largest whole number n (from `guess` downwards) with step(from, n) <= to.
template <typename Step>
qint64 wholeSteps(const QDateTime& from, const QDateTime& to, qint64 guess, Step step) {
    // The guess must not be too low, since the loop only counts down. Callers pass the difference
    // of calendar fields, which can be one too high: 31 December to 1 January guesses one year,
    // and the step overshoots, leaving 0.
    qint64 n = std::max<qint64>(0, guess);
    while (n > 0 && step(from, n) > to)
        --n;
    return n;
}

}  // namespace

QString relativeDateText(const QDateTime& date, const QDateTime& now, const QTimeZone& zone) {
    if (!date.isValid() || !now.isValid())
        return {};
    const bool ahead = date > now;
    // From here on `from` is never after `to`, so no count is negative.
    const QDateTime from = (ahead ? now : date).toTimeZone(zone);
    const QDateTime to = (ahead ? date : now).toTimeZone(zone);

    // Calendar units, counted like a calendar does: whole years, then whole months, then days.
    const qint64 years =
        wholeSteps(from, to, to.date().year() - from.date().year(),
                   [](const QDateTime& d, qint64 n) { return d.addYears(int(n)); });
    const QDateTime afterYears = from.addYears(int(years));
    const qint64 months =
        wholeSteps(afterYears, to,
                   (to.date().year() - afterYears.date().year()) * 12 + to.date().month() -
                       afterYears.date().month(),
                   [](const QDateTime& d, qint64 n) { return d.addMonths(int(n)); });
    const QDateTime afterMonths = afterYears.addMonths(int(months));
    const qint64 days = wholeSteps(afterMonths, to, afterMonths.date().daysTo(to.date()),
                                   [](const QDateTime& d, qint64 n) { return d.addDays(n); });
    const qint64 seconds = afterMonths.addDays(days).secsTo(to);

    if (years > 0)
        return phrase(kYear, years, ahead);
    if (months > 0)
        return phrase(kMonth, months, ahead);
    // 13 days give 13 / 7 = 1, hence "last week".
    if (days >= 7)
        return phrase(kWeek, days / 7, ahead);
    if (days > 0)
        return phrase(kDay, days, ahead);
    if (seconds >= 3600)
        return phrase(kHour, seconds / 3600, ahead);
    if (seconds >= 60)
        return phrase(kMinute, seconds / 60, ahead);
    if (seconds >= 1)
        return phrase(kSecond, seconds, ahead);
    return QStringLiteral("now");
}

QString relativeDateText(const QDateTime& date, const platform::Clock& clock) {
    return relativeDateText(date, clock.now());
}

}  // namespace velnor::theme
