/*
 * Checks the wording of relativeDateText on both sides of the unit boundaries, first with fixed
 * offsets from one moment, then with calendar dates, then through a clock the test moves by hand.
 * No result depends on the real time. A unit is named only once it has passed in full, so one
 * second short of a day still reads as 23 hours.
 */
#include "theme/RelativeDate.h"

#include <gtest/gtest.h>

#include "support/VirtualTime.h"

using velnor::theme::relativeDateText;

namespace {

// The offset table would hold around another moment too, but the calendar table's dates are
// written against this one and must change with it.
const QDateTime kNow(QDate(2026, 3, 15), QTime(12, 0), Qt::UTC);
const QTimeZone kUtc = QTimeZone::utc();

// Each unit on both sides of its boundary, in the past and ahead.
TEST(RelativeDate, NamesTheLargestWholeUnit) {
    // Partial units are cut towards zero: -59'999 ms is 59 seconds. One day or week has its own
    // word, while one hour stays a number.
    struct Case {
        qint64 offsetMs;  // date minus now
        const char* text;
    } cases[] = {
        {0, "now"},
        {-999, "now"},
        {-1000, "1 second ago"},
        {-59'999, "59 seconds ago"},
        {-60'000, "1 minute ago"},
        {-119'000, "1 minute ago"},
        {-120'000, "2 minutes ago"},
        {-3'599'000, "59 minutes ago"},
        {-3'600'000, "1 hour ago"},
        {-(24 * 3600 - 1) * 1000LL, "23 hours ago"},
        {-24 * 3600 * 1000LL, "yesterday"},
        {-(48 * 3600 - 1) * 1000LL, "yesterday"},
        {-48 * 3600 * 1000LL, "2 days ago"},
        {-(7 * 86400 - 1) * 1000LL, "6 days ago"},
        {-7 * 86400 * 1000LL, "last week"},
        {-(14 * 86400 - 1) * 1000LL, "last week"},
        {-14 * 86400 * 1000LL, "2 weeks ago"},
        {999, "now"},
        {1000, "in 1 second"},
        {2 * 3600 * 1000LL, "in 2 hours"},
        {24 * 3600 * 1000LL, "tomorrow"},
        {3 * 86400 * 1000LL, "in 3 days"},
        {7 * 86400 * 1000LL, "next week"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(relativeDateText(kNow.addMSecs(c.offsetMs), kNow, kUtc), QString(c.text))
            << c.offsetMs;
}

// Months and years follow the calendar, not fixed lengths (February 2026 has 28 days).
TEST(RelativeDate, MonthsAndYearsFollowTheCalendar) {
    // A month counts once the same day and time is reached: 15 February 12:00 is exactly one back,
    // and a date one second later is still counted in weeks.
    struct Case {
        QDateTime date;
        const char* text;
    } cases[] = {
        {QDateTime(QDate(2026, 2, 15), QTime(12, 0), Qt::UTC), "last month"},
        {QDateTime(QDate(2026, 2, 15), QTime(12, 0, 1), Qt::UTC), "3 weeks ago"},
        {QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC), "2 months ago"},
        {QDateTime(QDate(2025, 3, 15), QTime(12, 0, 1), Qt::UTC), "11 months ago"},
        {QDateTime(QDate(2025, 3, 15), QTime(12, 0), Qt::UTC), "last year"},
        {QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC), "2 years ago"},
        {QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC), "2025 years ago"},
        {QDateTime(QDate(2026, 4, 15), QTime(12, 0), Qt::UTC), "next month"},
        {QDateTime(QDate(2028, 3, 15), QTime(12, 0), Qt::UTC), "in 2 years"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(relativeDateText(c.date, kNow, kUtc), QString(c.text))
            << c.date.toString(Qt::ISODate).toStdString();

    // Days are counted in the given zone: 23:00 the evening before is hours, not "yesterday".
    const QTimeZone berlin(3600);
    const QDateTime evening(QDate(2026, 3, 14), QTime(23, 0), berlin);
    const QDateTime morning(QDate(2026, 3, 15), QTime(8, 0), berlin);
    EXPECT_EQ(relativeDateText(evening, morning, berlin), QStringLiteral("9 hours ago"));
}

TEST(RelativeDate, ReadsTheInjectedClockAndRefusesInvalidDates) {
    velnor::test::VirtualTime time(kNow);
    // Taken before the clock moves, so the stamp ends up five minutes in the past.
    const QDateTime stamp = time.now();
    time.advance(std::chrono::minutes(5));
    EXPECT_EQ(relativeDateText(stamp, time), QStringLiteral("5 minutes ago"));
    // QString's == treats null and empty strings as equal, so either passes.
    EXPECT_EQ(relativeDateText(QDateTime(), kNow, kUtc), QString());
    EXPECT_EQ(relativeDateText(kNow, QDateTime(), kUtc), QString());
}

}  // namespace
