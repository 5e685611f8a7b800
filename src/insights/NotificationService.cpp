/*
 * Posts a notification for poor and critical insights when the setting is on, with an identifier
 * built from the current time in seconds.
 */
#include "insights/NotificationService.h"

#include <charconv>
#include <cmath>

namespace velnor::insights {

NotificationService::NotificationService(platform::UserDefaults& defaults,
                                         platform::Notifier& notifier, platform::Clock& clock)
    : defaults_(defaults), notifier_(notifier), clock_(clock) {}

void NotificationService::post(const Insight& insight) const {
    if (!defaults_.boolValue(kEnabledKey, false))
        return;
    if (insight.verdict != Insight::Verdict::poor && insight.verdict != Insight::Verdict::critical)
        return;
    const double seconds = static_cast<double>(clock_.now().toMSecsSinceEpoch()) / 1000.0;
    notifier_.notify({identifierFor(seconds), kTitle, insight.summary, true});
}

void NotificationService::requestAuthorization() {
    notifier_.requestAuthorization();
}

QString NotificationService::identifierFor(double seconds) {
    if (!std::isfinite(seconds))
        seconds = 0;
    // Room for any finite double in fixed notation: the largest has 309 digits before the point.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed);
    QString text = ec == std::errc() ? QString::fromLatin1(buf, static_cast<qsizetype>(end - buf))
                                     : QStringLiteral("0");
    // Whole seconds come out of to_chars without a point: 1700000000 becomes "1700000000.0", while
    // 1700000000.25 is left as it is.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return kIdentifierPrefix + text;
}

}  // namespace velnor::insights
