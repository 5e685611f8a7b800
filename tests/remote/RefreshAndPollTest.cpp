/*
 * Drives the monitor service on fake stores and a virtual clock through its two loops. A refresh
 * turns registry entries into the device list, hides removed devices and applies online proofs;
 * selecting a device starts a loop that polls its stats record, and that loop supplies the
 * figures, histories and proofs. Scheduled work runs only inside time.advance, so the tests can
 * place each wait to the millisecond. They count refreshes by the shared store's synchronizations
 * and polls by the logged fetchRecord calls. Most tests keep the registry entry old enough to be
 * offline, so that only a proof can make the device online.
 */
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QSignalSpy>
#include <cmath>
#include <limits>

#include "platform/UserDefaults.h"
#include "remote/RemoteMonitorService.h"
#include "support/RemoteServiceRig.h"

using namespace std::chrono_literals;
using namespace velnor;
using remote::BlockedDevice;
using remote::RemoteDevice;
using remote::RemoteDeviceStats;
using Service = remote::RemoteMonitorService;
namespace dr = remote::devicerecord;
using std::chrono::milliseconds;

namespace {

const remote::DeviceIdentity kMe{QStringLiteral("ME-0001"), QStringLiteral("Studio Desk"),
                                 QStringLiteral("Precision 3660"),
                                 QStringLiteral("desktopcomputer")};
// The account the record store reports. A remembered sign-in is kept in the defaults as this
// identifier with "icloud." in front of it.
const QString kAccount = QStringLiteral("5E1F0A7B-1111-4222-8333-444455556666");

class RefreshAndPoll : public ::testing::Test, protected test::RemoteFakes {
protected:
    // The account and the zone must be in the fakes before launch, because the service may use
    // them as soon as it starts. The zone also lets records that tests insert directly be fetched.
    void SetUp() override {
        records.accountID = kAccount;
        records.zones.insert(dr::kZone);
        launch();
    }

    // Acts as a restart of the application: proofs, selection and list start afresh, while the
    // stores, the defaults and the virtual time carry on.
    void launch() {
        // Destroys the old service first. The assignment alone would build the new one while the
        // old one was still working on the same fakes.
        service.reset();
        service = std::make_unique<Service>(environment(kMe, [] { return QStringLiteral("Ada"); }));
        time.advance(0ms);
    }
    double nowSeconds() const { return double(time.now().toMSecsSinceEpoch()) / 1000.0; }
    // Another device's registry entry, last seen `age` seconds ago.
    void listDevice(const QString& id, const QString& name, const QString& model = "Model 1",
                    double age = 0) {
        // Writing the same identifier again replaces its entry, which is how tests refresh or age
        // one.
        shared.setExternally(dr::kRegistryPrefix + id,
                             QJsonObject{{"deviceName", name},
                                         {"modelName", model},
                                         {"sfSymbol", "laptopcomputer"},
                                         {"lastSeen", nowSeconds() - age}});
    }
    void unlist(const QString& id) {
        shared.setExternally(dr::kRegistryPrefix + id, QJsonValue::Undefined);
    }
    // Another device's stats record, written `age` seconds ago.
    void publishRecord(const QString& id, double cpu = 0.25, double age = 0) {
        // The figures differ from each other, so a value that lands in the wrong field or history
        // shows up in the comparisons.
        remote::StatsPayload p;
        p.cpuPercent = cpu;
        p.memoryPercent = 0.5;
        p.diskPercent = 0.75;
        p.batteryLevel = 0.9;
        p.thermalState = QStringLiteral("Normal");
        p.uploadBytesPerSec = 1000;
        p.downloadBytesPerSec = 2000;
        p.gpuPercent = 0.125;
        p.systemPowerWatts = 18.5;
        platform::Record record(dr::kRecordType, id);
        // The fields are laid out by writeStatsFields rather than by hand. A negative age gives a
        // time in the future, as from a clock that runs ahead.
        writeStatsFields(record, {id, "Other", "Model 1", "laptopcomputer"}, p, nowSeconds() - age);
        records.records.insert(dr::kZone + '/' + id, record);
    }
    // Counts attempts, including those that fail, since the last time the call log was cleared.
    int fetches() const {
        return int(std::count_if(records.calls.begin(), records.calls.end(),
                                 [](const auto& c) { return c.operation == "fetchRecord"; }));
    }
    QStringList listedIDs() const {
        QStringList ids;
        for (const RemoteDevice& d : service->remoteDevices())
            ids << d.id;
        return ids;
    }
    // For a device that is not listed this makes up a plain one with the same identifier, so a
    // test can select it or read its offline mark without first checking the list.
    RemoteDevice device(const QString& id) const {
        for (const RemoteDevice& d : service->remoteDevices())
            if (d.id == id)
                return d;
        return RemoteDevice{id, QStringLiteral("Other")};
    }

    std::unique_ptr<Service> service;
};

// Refresh

// A removed device is the one the discovery lists: hidden under its identifier and under any
// other with its name and model. A deleted one is hidden by its name and model.
TEST_F(RefreshAndPoll, RefreshHidesRemovedDevicesUnderAnyIdentifierAndDeletedOnesByNameAndModel) {
    const BlockedDevice blocked{"B-1", "Blocked Laptop", "Model 1", "laptopcomputer"};
    const BlockedDevice deleted{"D-1", "Old Desk", "Model 2", "desktopcomputer"};
    // Both devices are blocked first, and the second is then deleted from among the blocked ones.
    // From there on it must be recognised by name and model alone, which the case with identifier
    // D-9 checks.
    service->block(RemoteDevice{blocked.id, blocked.name, blocked.modelName, blocked.sfSymbol});
    service->block(RemoteDevice{deleted.id, deleted.name, deleted.modelName, deleted.sfSymbol});
    service->deletePermanently(deleted.id);
    struct Case {
        const char* what;
        QString id, name, model;
        bool listed;
    };
    // Name and model have to match together, as two separate values: D-3 and D-4 share only one of
    // them with the deleted device and stay listed. D-5 divides similar words differently between
    // the two and must not be mistaken for it.
    const Case cases[] = {
        {"blocked, however fresh", "B-1", "Blocked Laptop", "Model 1", false},
        {"blocked, under another identifier", "B-2", "Blocked Laptop", "Model 1", false},
        {"blocked name, another model", "B-3", "Blocked Laptop", "Model 9", true},
        {"deleted", "D-1", "Old Desk", "Model 2", false},
        {"deleted, back under a new identifier", "D-9", "Old Desk", "Model 2", false},
        {"same name, another model", "D-3", "Old Desk", "Model 3", true},
        {"same model, another name", "D-4", "New Desk", "Model 2", true},
        {"a joined text that is not the pair", "D-5", "Old Desk|Model", "2", true},
    };
    for (const Case& c : cases) {
        listDevice(c.id, c.name, c.model);
        service->refreshDevices();
        EXPECT_EQ(listedIDs().contains(c.id), c.listed) << c.what;
        // Takes the entry out again, so that no two cases are in the registry together.
        unlist(c.id);
    }
    // Added back: listed at the next refresh.
    listDevice("B-1", "Blocked Laptop");
    // No refresh is called here: unblocking schedules one itself, and advancing by zero runs it.
    service->unblock("B-1");
    time.advance(0ms);
    EXPECT_EQ(listedIDs(), QStringList{"B-1"});
}

// The window is elapsed time: setting the system time back or forward after the proof neither
// lengthens nor cuts it.
TEST_F(RefreshAndPoll, APollsProofKeepsADeviceOnlineForStrictly120SecondsWhateverTheWallClockDoes) {
    // A fresh launch for each shift drops the proof of the previous round. The shifts of an hour
    // far exceed the window, so any use of the wall clock would change the result.
    for (const milliseconds shift : {milliseconds(0), milliseconds(-1h), milliseconds(1h)}) {
        launch();
        // An entry 130 s old is offline by the registry alone.
        listDevice("OLD", "Other", "Model 1", 130);
        // The record is new although the registry entry is old, so the first poll is what proves
        // the device online.
        publishRecord("OLD");
        service->refreshDevices();
        ASSERT_FALSE(device("OLD").isOnline);
        service->select(device("OLD"));
        time.advance(0ms);
        ASSERT_TRUE(service->confirmedOnline().contains("OLD"));
        // Ends the polling loop. A further poll would renew the proof and move the end of the
        // window.
        service->select(std::nullopt);  // no further proofs
        time.shiftWall(shift);

        struct Case {
            milliseconds since;
            bool online;
        };
        milliseconds elapsed{0};
        for (const Case c : {Case{60s, true}, Case{119'999ms, true}, Case{120s, false}}) {
            // The times in the cases count from the proof, so each step advances by the
            // difference: 60 s, then 59.999 s, then 1 ms. At 119.999 s the proof still holds and
            // at exactly 120 s it is gone.
            time.advance(c.since - elapsed);
            elapsed = c.since;
            // Still 130 s old by this machine's wall clock, wherever it now stands.
            listDevice("OLD", "Other", "Model 1", 130);
            // The refresh also drops the expired proof from confirmedOnline, not just the device's
            // online mark.
            service->refreshDevices();
            EXPECT_EQ(device("OLD").isOnline, c.online) << shift.count() << " " << c.since.count();
            EXPECT_EQ(service->confirmedOnline().contains("OLD"), c.online)
                << shift.count() << " " << c.since.count();
        }
    }
    // The registry's own online mark is never lowered by the refresh.
    listDevice("OLD", "Other", "Model 1", 119);
    service->refreshDevices();
    EXPECT_TRUE(device("OLD").isOnline);
}

TEST_F(RefreshAndPoll, RefreshEndsWithoutAnErrorTextAndOnlyNotifiesChanges) {
    // Without an account the sign-in fails and leaves an error text, which the refresh then has to
    // clear.
    records.status = platform::AccountStatus::NoAccount;
    service->signIn();
    ASSERT_TRUE(service->lastFetchError());
    listDevice("A", "Other");
    // The spies are created after the sign-in, so they count only what the two refreshes emit.
    QSignalSpy listChanges(service.get(), &Service::remoteDevicesChanged);
    QSignalSpy proofChanges(service.get(), &Service::confirmedOnlineChanged);
    QSignalSpy errorChanges(service.get(), &Service::lastFetchErrorChanged);
    service->refreshDevices();
    EXPECT_FALSE(service->lastFetchError());
    // Nothing has changed since the first refresh, so the second must be silent and the counts
    // below stay at one.
    service->refreshDevices();
    EXPECT_EQ(listChanges.count(), 1);
    EXPECT_EQ(proofChanges.count(), 0);
    EXPECT_EQ(errorChanges.count(), 1);
}

TEST_F(RefreshAndPoll, RefreshLoopWaitsFirstAndLongerAfterEmptyingTheList) {
    int base = shared.synchronizations;
    // True only if no refresh has come one millisecond before the wait ends and exactly one comes
    // at its end. It then takes the new count as the base, so calls can be chained without a gap.
    auto refreshedAfter = [&](milliseconds wait) {
        time.advance(wait - 1ms);
        const bool early = shared.synchronizations != base;
        time.advance(1ms);
        const bool on = shared.synchronizations == base + 1;
        base = shared.synchronizations;
        return !early && on;
    };
    struct Case {
        double jitter;
        milliseconds afterEmptying;
    };
    // The usual wait is 12 s. A refresh that empties the list doubles it, and the jitter
    // multiplies the result: 24 s × 1.2 = 28.8 s. The ordinary 12 s waits stay free of jitter.
    for (const Case c : {Case{1.0, 24s}, Case{1.2, 28'800ms}}) {
        listDevice("A", "Other");
        service->refreshDevices();
        base = shared.synchronizations;
        // In the second round this replaces the loop of the first, so the waits are measured from
        // here.
        service->startRefreshLoop();
        EXPECT_TRUE(refreshedAfter(12s)) << "first wait";
        unlist("A");
        // Set before the emptying refresh, because the wait that follows it is worked out as soon
        // as that refresh ends.
        jitter.values = {c.jitter};
        EXPECT_TRUE(refreshedAfter(12s)) << "the emptying refresh";
        EXPECT_TRUE(service->remoteDevices().isEmpty());
        EXPECT_TRUE(refreshedAfter(c.afterEmptying)) << c.jitter;
        // From an empty list the streak starts again.
        EXPECT_TRUE(refreshedAfter(12s)) << c.jitter;
    }
    // The streak climbs only while something else refills the list between loop refreshes.
    // Each wait ends in a loop refresh that empties the refilled list.
    const milliseconds expected[] = {12s, 24s, 48s, 96s, 192s, 300s, 300s};
    for (const milliseconds wait : expected) {
        listDevice("A", "Other");
        service->refreshDevices();
        // The direct refresh above also synchronizes the store, so the base has to be read again
        // before the loop's own refresh is counted. It refills the list but does not restart the
        // loop's wait.
        base = shared.synchronizations;
        unlist("A");
        EXPECT_TRUE(refreshedAfter(wait)) << wait.count();
    }
    // Capped at 300 s; a refresh from the empty list then brings the period back.
    EXPECT_TRUE(refreshedAfter(300s));
    EXPECT_TRUE(refreshedAfter(12s));
}

TEST_F(RefreshAndPoll, TwoStartsLeaveOneLoopAndSignOutEndsItDuringItsWait) {
    // A stored user identifier makes the next launch start signed in.
    defaults.setValue(Service::kUserIDKey, "icloud." + kAccount);
    launch();  // the start-up task refreshes, then starts the loop
    const remote::TaskHandle first = service->refreshTimer();
    ASSERT_TRUE(first);
    time.advance(5s);
    // The second start comes 5 s into the first loop's 12 s wait. The old loop would have
    // refreshed at 12 s, while the new one refreshes at 17 s; the checks cover both moments.
    service->startRefreshLoop();
    EXPECT_TRUE(first->isCancelled());
    const int base = shared.synchronizations;
    time.advance(11'999ms);  // the first loop's refresh would have come at 12 s
    EXPECT_EQ(shared.synchronizations, base);
    time.advance(1ms);
    EXPECT_EQ(shared.synchronizations, base + 1);

    listDevice("A", "Other");
    time.advance(6s);
    // Signs out 6 s into a wait, so the loop is stopped while it sleeps and not between two
    // refreshes.
    service->signOut();
    EXPECT_TRUE(service->refreshTimer()->isCancelled());
    EXPECT_FALSE(service->refreshTimer()->isSleeping());
    // Longer than the longest wait of 300 s. The registry still holds A, so a loop that was still
    // alive would have put it back into the list.
    time.advance(600s);
    EXPECT_TRUE(service->remoteDevices().isEmpty());
}

// Polling

TEST_F(RefreshAndPoll, PollWaitsGrowWithFailuresUpToTheCapAndReturnAfterASuccess) {
    // The second round repeats everything with a jitter of 1.2, to tell the waits that are
    // stretched from those that are not.
    for (const double factor : {1.0, 1.2}) {
        jitter.values.assign(20, factor);
        // Removes the record the previous round published, so that the polls fail again.
        records.records.clear();
        // Selecting starts a new loop with no failures behind it, even when the same device was
        // selected before.
        service->select(RemoteDevice{"GONE", "Other"});
        time.advance(0ms);
        int base = fetches();
        ASSERT_EQ(base > 0, true);
        // Checks that the next poll comes at the end of the wait: none a millisecond earlier, and
        // exactly one then.
        auto polledAfter = [&](milliseconds wait) {
            time.advance(wait - 1ms);
            const bool early = fetches() != base;
            time.advance(1ms);
            const bool on = fetches() == base + 1;
            base = fetches();
            return !early && on;
        };
        // The first failure has already happened, so the waits begin at 4 s and double up to 256
        // s; 512 s would follow and is held at 300 s. The jitter is applied after the cap, so the
        // longest wait is 300 × 1.2 = 360 s.
        const int seconds[] = {4, 8, 16, 32, 64, 128, 256, 300, 300, 300};
        for (const int s : seconds) {
            // Rounds because a product such as 8 × 1.2 × 1000 need not be exact in floating point,
            // and cutting it off could lose a millisecond.
            const auto wait = milliseconds(std::llround(s * factor * 1000));
            EXPECT_TRUE(polledAfter(wait)) << s << " s at " << factor;
        }
        EXPECT_FALSE(service->selectedDeviceStats());
        EXPECT_TRUE(service->selectedDeviceHistory().cpu.isEmpty());
        // The record appears: the next poll succeeds and the one after follows in 2.0 s.
        publishRecord("GONE");
        // The wait after the last failure is already running, so the new record is found only at
        // its end. The 2 s waits that follow are not stretched by the jitter.
        EXPECT_TRUE(polledAfter(milliseconds(std::llround(300 * factor * 1000))));
        EXPECT_TRUE(service->selectedDeviceStats());
        EXPECT_TRUE(polledAfter(2s));
        EXPECT_TRUE(polledAfter(2s));
    }
    // Back to the list: no loop runs, and the figures and histories are empty.
    service->select(std::nullopt);
    const int before = fetches();
    // Far longer than any wait between polls, so a loop that was still running would show.
    time.advance(600s);
    EXPECT_EQ(fetches(), before);
    EXPECT_FALSE(service->selectedDeviceStats());
    EXPECT_TRUE(service->selectedDeviceHistory().memory.isEmpty());
    service->select(std::nullopt);
    EXPECT_FALSE(service->selectedDevice());
}

TEST_F(RefreshAndPoll, AFetchErrorOfAnyCodeOnlyBacksOffAndKeepsTheLastRecord) {
    namespace rc = platform::recorderror;
    publishRecord("A", 0.3);
    service->select(RemoteDevice{"A", "Other"});
    time.advance(0ms);
    ASSERT_TRUE(service->selectedDeviceStats());
    // The service must not treat any code specially: a missing item, a full folder and a refused
    // access all lead to the same 4 s wait and leave no message.
    for (const int code :
         {rc::kNotAvailable, rc::kReadWriteFailed, rc::kNotPermitted, rc::kUnknownItem,
          rc::kInvalidName, rc::kFolderFull, rc::kZoneNotFound, rc::kTooLarge}) {
        records.errors["fetchRecord"] = code;
        const int before = fetches();
        time.advance(2000ms);  // fails
        ASSERT_EQ(fetches(), before + 1) << code;
        time.advance(3999ms);
        EXPECT_EQ(fetches(), before + 1) << code;  // backing off: 4 s after one failure
        EXPECT_FALSE(service->lastFetchError()) << code;
        EXPECT_FALSE(service->cloud().lastError()) << code;
        EXPECT_DOUBLE_EQ(service->selectedDeviceStats()->cpuPercent, 0.3) << code;
        // A failed poll adds no point to the history, which still holds the single one of the
        // first successful poll.
        EXPECT_EQ(service->selectedDeviceHistory().cpu.size(), 1) << code;
        records.errors.clear();
        time.advance(1ms);  // succeeds: 2 s again from here
        ASSERT_EQ(fetches(), before + 2) << code;
        // Selecting again empties the history and restarts the loop, so that the next code too
        // begins with one point and a 2 s wait.
        service->select(RemoteDevice{"A", "Other"});
        time.advance(0ms);
    }
}

TEST_F(RefreshAndPoll, ARecordIsFreshUpTo90SecondsAndFromAClockRunningAhead) {
    struct Case {
        const char* what;
        double age;  // NaN: the record has no time
        bool fresh;
    };
    // The limit is inclusive: 90 s is fresh and 90.001 s is not. A record from a clock running
    // ahead has a negative age and counts as fresh, while one without a time does not.
    const Case cases[] = {
        {"just written", 0, true},
        {"exactly 90 s", 90, true},
        {"90.001 s", 90.001, false},
        {"from a clock 30 s ahead", -30, true},
        {"no time at all", std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        launch();
        // At 130 s the registry entry alone is offline, so the online marks below can come only
        // from the poll.
        listDevice("A", "Other", "Model 1", 130);
        service->refreshDevices();
        service->select(device("A"));
        // The record is written after the selection and is still found, because the first poll
        // runs only when time is advanced. The case without a time writes an ordinary record and
        // then removes the field.
        publishRecord("A", 0.25, std::isnan(c.age) ? 0 : c.age);
        if (std::isnan(c.age))
            records.records[dr::kZone + "/A"].remove(dr::kLastSeen);
        time.advance(0ms);
        ASSERT_TRUE(service->selectedDeviceStats()) << c.what;
        // A stale record still supplies figures and a history point; it is only the proof that it
        // cannot give.
        EXPECT_EQ(service->selectedDeviceHistory().cpu.size(), 1) << c.what;
        EXPECT_EQ(service->confirmedOnline().contains("A"), c.fresh) << c.what;
        EXPECT_EQ(device("A").isOnline, c.fresh) << c.what;
        EXPECT_EQ(service->selectedDevice()->isOnline, c.fresh) << c.what;
        if (c.fresh) {
            // The proof is stamped with the monotonic time of the poll, not with the record's own
            // time, which is why changes to the wall clock do not affect it.
            EXPECT_EQ(service->confirmedOnline().value("A"), time.monotonic()) << c.what;
        }
    }
    // A fresh poll for a device the list no longer holds still marks the selection.
    launch();
    service->select(RemoteDevice{"A", "Other"});
    publishRecord("A");
    time.advance(0ms);
    EXPECT_TRUE(service->selectedDevice()->isOnline);
    EXPECT_TRUE(service->confirmedOnline().contains("A"));
}

TEST_F(RefreshAndPoll, SixtyPollsAreKeptAndMissingFiguresGoInAsDefaults) {
    service->select(RemoteDevice{"A", "Other"});
    // Poll n publishes n / 100. The first poll is due at once and the others follow every 2 s.
    for (int poll = 1; poll <= 61; ++poll) {
        publishRecord("A", poll / 100.0);
        time.advance(poll == 1 ? 0ms : 2000ms);
    }
    const remote::RemoteDeviceHistory& h = service->selectedDeviceHistory();
    for (const auto* buffer :
         {&h.cpu, &h.memory, &h.disk, &h.battery, &h.gpu, &h.download, &h.upload, &h.power}) {
        EXPECT_EQ(buffer->size(), 60);
        EXPECT_EQ(buffer->capacity(), 60);
    }
    // With 61 polls and room for 60, the first value, 0.01, has dropped out, so the values run
    // from 0.02 to 0.61.
    EXPECT_DOUBLE_EQ(h.cpu.values().front(), 0.02);
    EXPECT_DOUBLE_EQ(h.cpu.last(), 0.61);
    EXPECT_DOUBLE_EQ(h.gpu.last(), 0.125);
    EXPECT_DOUBLE_EQ(h.power.last(), 18.5);
    EXPECT_DOUBLE_EQ(h.download.last(), 2000);
    EXPECT_DOUBLE_EQ(h.upload.last(), 1000);

    // A record of only a time: the defaults, 0 in the gpu and power histories.
    platform::Record bare(dr::kRecordType, "B");
    bare.set(dr::kLastSeen, platform::Record::Date{nowSeconds()});
    records.records.insert(dr::kZone + "/B", bare);
    service->select(RemoteDevice{"B", "Bare"});
    time.advance(0ms);
    const RemoteDeviceStats& s = *service->selectedDeviceStats();
    EXPECT_EQ(s.batteryLevel, 1.0);
    EXPECT_EQ(s.thermalState, QStringLiteral("Nominal"));
    EXPECT_FALSE(s.gpuPercent);
    const remote::RemoteDeviceHistory& b = service->selectedDeviceHistory();
    // The stats keep a missing gpu figure as absent, but its history gets a 0, so each poll adds a
    // point even where a figure is missing.
    EXPECT_EQ(b.gpu.values(), std::vector<double>{0});
    EXPECT_EQ(b.power.values(), std::vector<double>{0});
    EXPECT_EQ(b.battery.values(), std::vector<double>{1.0});
}

TEST_F(RefreshAndPoll, EachPollNotifiesAsItsPropertiesSay) {
    listDevice("A", "Other", "Model 1", 130);
    service->refreshDevices();
    publishRecord("A");
    // One spy for each notification. The counts come in the order device, stats, history, proofs,
    // list, and the expected vectors below use the same order.
    struct Spies {
        explicit Spies(Service* s)
            : device(s, &Service::selectedDeviceChanged),
              stats(s, &Service::selectedDeviceStatsChanged),
              history(s, &Service::selectedDeviceHistoryChanged),
              proofs(s, &Service::confirmedOnlineChanged),
              list(s, &Service::remoteDevicesChanged) {}
        std::vector<int> counts() const {
            return {int(device.count()), int(stats.count()), int(history.count()),
                    int(proofs.count()), int(list.count())};
        }
        QSignalSpy device, stats, history, proofs, list;
    };
    Spies spies(service.get());
    service->select(device("A"));
    // device, stats (absent already), history, proofs, list
    EXPECT_EQ(spies.counts(), (std::vector<int>{1, 0, 1, 0, 0}));

    // One poll of the running loop: what changes in the store beforehand, how long until the poll
    // is due, and which notifications it must cause.
    struct Step {
        const char* what;
        std::function<void()> before;
        milliseconds wait;  // until this poll
        std::vector<int> counts;
    };
    // An unchanged record notifies no new stats, yet it still adds a history point and renews the
    // proof. A failure notifies nothing. The stale record comes after that failure, so its poll is
    // due in 4 s; it changes the figures and the history but gives no proof, so the device and the
    // list stay quiet.
    const Step steps[] = {
        {"first fresh poll", [] {}, 0ms, {1, 1, 1, 1, 1}},
        {"the same record again", [] {}, 2000ms, {1, 0, 1, 1, 1}},
        {"a newer publication", [&] { publishRecord("A", 0.5); }, 2000ms, {1, 1, 1, 1, 1}},
        {"a failed fetch", [&] { records.records.clear(); }, 2000ms, {0, 0, 0, 0, 0}},
        {"a stale record", [&] { publishRecord("A", 0.5, 200); }, 4000ms, {0, 1, 1, 0, 0}},
    };
    for (const Step& step : steps) {
        step.before();
        // New spies for each step, so the counts cover this one poll only.
        Spies counted(service.get());
        const int before = fetches();
        time.advance(step.wait);
        ASSERT_EQ(fetches(), before + 1) << step.what;
        EXPECT_EQ(counted.counts(), step.counts) << step.what;
    }
    // Selecting the same device again restarts: the record is cleared, the history replaced.
    Spies again(service.get());
    service->select(*service->selectedDevice());
    EXPECT_EQ(again.counts(), (std::vector<int>{0, 1, 1, 0, 0}));

    // Equality counts every field; a number that is not a number never equals itself.
    RemoteDeviceStats a;
    RemoteDeviceStats b = a;
    EXPECT_EQ(a, b);
    // An absent gpu figure and a figure of 0 are different values.
    b.gpuPercent = 0;
    EXPECT_NE(a, b);
    a.cpuPercent = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(a, a);
}

TEST_F(RefreshAndPoll, ALateAnswerNeverReachesTheSelectionThatReplacedItsLoop) {
    struct Case {
        const char* what;
        std::function<void(Service&)> leave;
    };
    // Each way of leaving the selection while a fetch is still unanswered.
    const Case cases[] = {
        {"another device chosen",
         [](Service& s) {
             s.select(RemoteDevice{"B", "Beta"});
         }},
        {"back to the list", [](Service& s) { s.select(std::nullopt); }},
        {"signed out", [](Service& s) { s.signOut(); }},
    };
    for (const Case& c : cases) {
        launch();
        // B gets no record, so after the switch any figures or history points could only be A's.
        records.records.clear();
        publishRecord("A", 0.9);
        // The store keeps the answer back, so that the selection can change between the request
        // and its reply.
        records.hold = true;
        service->select(RemoteDevice{"A", "Alpha"});
        time.advance(0ms);
        ASSERT_EQ(records.held.size(), 1u) << c.what;
        c.leave(*service);
        // Holding ends before the release, so B's own first poll is answered normally. The release
        // then delivers A's answer to a loop that has been replaced.
        records.hold = false;
        records.release();
        time.advance(0ms);
        EXPECT_FALSE(service->confirmedOnline().contains("A")) << c.what;
        // Nothing of A's answer, and A's loop never polls again.
        EXPECT_TRUE(!service->selectedDeviceStats() ||
                    service->selectedDeviceStats()->cpuPercent != 0.9)
            << c.what;
        EXPECT_TRUE(service->selectedDeviceHistory().cpu.isEmpty()) << c.what;
        // Clears A's original fetch from the log, so that only calls made after leaving are
        // checked.
        records.calls.clear();
        time.advance(600s);
        for (const auto& call : records.calls)
            EXPECT_NE(call.name, QStringLiteral("A")) << c.what;
    }
}

}  // namespace
