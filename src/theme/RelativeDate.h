#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include "platform/Clock.h"

namespace velnor::theme {

// A date written relative to now in English, the named full style: "now", "5 seconds ago",
// "1 minute ago", "3 hours ago", "yesterday", "3 days ago", "last week", "2 months ago",
// "last year", and for a date ahead "in 5 minutes", "tomorrow", "next week".
//
// The largest calendar unit that separates the two dates is named (years, months, weeks, days,
// hours, minutes, seconds), counted in whole units in `zone`: 23 hours ago is "23 hours ago" even
// when it was the day before. An invalid date gives the empty text.
QString relativeDateText(const QDateTime& date, const QDateTime& now,
                         const QTimeZone& zone = QTimeZone::systemTimeZone());
QString relativeDateText(const QDateTime& date, const platform::Clock& clock);

}  // namespace velnor::theme
