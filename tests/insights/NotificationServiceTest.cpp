/*
 * Checks when NotificationService turns an insight into a notification and what that notification
 * holds. post() weighs the stored setting and the verdict, then hands title, body, sound and
 * identifier to the notifier, and FakeNotifier keeps them in shown, which the tests read right
 * after the call. Settings live in memory and time is virtual, so the identifiers, which come from
 * the clock, can be predicted.
 */
#include <gtest/gtest.h>

#include "insights/NotificationService.h"
#include "platform/UserDefaults.h"
#include "support/FakeNotifier.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;
using namespace velnor::insights;
using velnor::test::FakeNotifier;
using velnor::test::VirtualTime;
using Verdict = Insight::Verdict;

namespace {
Insight insightWith(Verdict verdict, const QString& summary = QStringLiteral(
                                         "Detected 2 things worth your attention.")) {
    Insight i;
    i.verdict = verdict;
    i.summary = summary;
    return i;
}
}  // namespace

// Two conditions must hold together: the verdict is poor or critical, and the setting is on. An
// absent setting counts as off, and the text "true" counts as on.
TEST(NotificationService, GatedByVerdictAndSetting) {
    struct Case {
        Verdict verdict;
        std::optional<QVariant> setting;  // nullopt: absent
        bool shown;
    };
    const std::vector<Case> cases = {
        {Verdict::critical, std::nullopt, false},
        {Verdict::critical, false, false},
        {Verdict::critical, true, true},
        {Verdict::poor, true, true},
        {Verdict::poor, QStringLiteral("true"), true},  // as read back from the settings file
        {Verdict::fair, true, false},
        {Verdict::good, true, false},
        {Verdict::excellent, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toRaw(c.verdict).toStdString() + " " +
                     (c.setting ? c.setting->toString().toStdString() : "absent"));
        // Each case gets its own settings and notifier, so neither a stored value nor a recorded
        // notification carries over to the next.
        VirtualTime time;
        velnor::platform::MemoryUserDefaults defaults;
        if (c.setting)
            defaults.setValue(NotificationService::kEnabledKey, *c.setting);
        FakeNotifier notifier;
        NotificationService(defaults, notifier, time).post(insightWith(c.verdict));
        EXPECT_EQ(notifier.shown.size(), c.shown ? 1u : 0u);
    }
}

TEST(NotificationService, ContentAndIdentifier) {
    VirtualTime time;  // starts at 1,765,000,000 s since 1970
    velnor::platform::MemoryUserDefaults defaults;
    defaults.setValue(NotificationService::kEnabledKey, true);
    FakeNotifier notifier;
    NotificationService service(defaults, notifier, time);

    service.post(insightWith(Verdict::poor, QStringLiteral("chromium <b>is</b> busy & hot.")));
    time.advance(1500ms);
    service.post(insightWith(Verdict::critical, QString()));

    ASSERT_EQ(notifier.shown.size(), 2u);
    EXPECT_EQ(notifier.shown[0].title, QString::fromUtf8("Velnor \xE2\x80\x94 System Alert"));
    EXPECT_EQ(notifier.shown[0].body,
              QStringLiteral("chromium <b>is</b> busy & hot."));  // escaping is the desktop's
    EXPECT_TRUE(notifier.shown[0].defaultSound);
    // The identifier ends in the clock's seconds since 1970. A whole number keeps its ".0", and
    // the 1500 ms step turns ...000.0 into ...001.5, which gives the two notifications different
    // identifiers.
    EXPECT_EQ(notifier.shown[0].identifier, QStringLiteral("velnor.insight.1765000000.0"));
    EXPECT_EQ(notifier.shown[1].identifier, QStringLiteral("velnor.insight.1765000001.5"));
    EXPECT_EQ(notifier.shown[1].body, QString());  // an empty summary still notifies

    // Switching the setting off stops the next one.
    defaults.setValue(NotificationService::kEnabledKey, false);
    // The service is still the one built while the setting was on, so this passes only if post()
    // reads the setting anew on each call.
    service.post(insightWith(Verdict::critical));
    EXPECT_EQ(notifier.shown.size(), 2u);

    // Doubles of this size lie about 0.0000002 apart, so .123 and .1 are not stored exactly. The
    // shortest digits that identify the value are expected, not a fixed number of decimals.
    EXPECT_EQ(NotificationService::identifierFor(1765000000.123),
              QStringLiteral("velnor.insight.1765000000.123"));
    EXPECT_EQ(NotificationService::identifierFor(1765000000.1),
              QStringLiteral("velnor.insight.1765000000.1"));
}

// The service does not remember that it has asked: both calls reach the notifier. They do so with
// the setting absent, and asking shows no notification.
TEST(NotificationService, AuthorizationIsAskedEveryTime) {
    velnor::platform::MemoryUserDefaults defaults;
    FakeNotifier notifier;
    velnor::test::VirtualTime time;
    NotificationService service(defaults, notifier, time);
    service.requestAuthorization();
    service.requestAuthorization();
    EXPECT_EQ(notifier.authorizationRequests, 2);
    EXPECT_TRUE(notifier.shown.empty());
}
