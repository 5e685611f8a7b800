#pragma once

#include <QString>

#include "insights/Insight.h"
#include "platform/Clock.h"
#include "platform/Notifier.h"
#include "platform/UserDefaults.h"

namespace velnor::insights {

// Turns a poor or critical insight into a desktop notification while the user has
// "notificationsEnabled" on. Keeps no state: every such call raises a new notification.
class NotificationService {
public:
    static inline const QString kEnabledKey = QStringLiteral("notificationsEnabled");
    static inline const QString kTitle = QStringLiteral("Velnor \u2014 System Alert");
    static inline const QString kIdentifierPrefix = QStringLiteral("velnor.insight.");

    NotificationService(platform::UserDefaults& defaults, platform::Notifier& notifier,
                        platform::Clock& clock);

    void post(const Insight& insight) const;
    // Asked when the user turns notifications on; the answer is not used.
    void requestAuthorization();

    // "velnor.insight." and the seconds since 1970 as the shortest decimal that reads back as
    // the same double, always with a fractional part.
    static QString identifierFor(double secondsSince1970);

private:
    platform::UserDefaults& defaults_;
    platform::Notifier& notifier_;
    platform::Clock& clock_;
};

}  // namespace velnor::insights
