/*
 * Drives CloudKitRemoteService against fakes: a record store, a shared key-value store, a clock
 * moved by hand and a scripted jitter source. Advancing the clock by zero runs the account check
 * and the zone set-up; a publish then writes the registry entry, fetches the record and saves it.
 * Tests set an error code per operation, or hold the answers back until release(), and then read
 * the calls made, the stored record and the service's state. The fakes outlive a service replaced
 * through make(), so tests that loop over cases reset what the previous case left in them.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <cmath>
#include <limits>

#include "platform/UserDefaults.h"
#include "remote/CloudKitRemoteService.h"
#include "support/RemoteServiceRig.h"

using namespace std::chrono_literals;
using namespace velnor;
using platform::AccountStatus;
using platform::Record;
using remote::Availability;
using remote::CloudKitRemoteService;
using remote::StatsPayload;
namespace dr = remote::devicerecord;
namespace rc = platform::recorderror;

namespace {

// The device ID serves both as the record's name in the zone and as the end of the registry key,
// so both lookups below start from it.
const remote::DeviceIdentity kMe{QStringLiteral("ME-0001"), QStringLiteral("Studio Desk"),
                                 QStringLiteral("Precision 3660"),
                                 QStringLiteral("desktopcomputer")};

// The figures all differ, so one written to the wrong field shows up as a mismatch. The memory
// sizes do not fit in 32 bits, so a narrowed byte count would show as well.
StatsPayload samplePayload() {
    StatsPayload p;
    p.cpuPercent = 0.25;
    p.memoryPercent = 0.5;
    p.diskPercent = 0.75;
    p.batteryLevel = 0.8;
    p.isCharging = true;
    p.thermalState = QStringLiteral("Fair");
    p.uploadBytesPerSec = 1000;
    p.downloadBytesPerSec = 2000;
    p.gpuPercent = 0.3;
    p.memoryUsedBytes = 8'000'000'000ull;
    p.memoryTotalBytes = 16'000'000'000ull;
    p.diskUsedBytes = 100;
    p.diskTotalBytes = 200;
    p.systemPowerWatts = 12.5;
    p.adapterWatts = 65;
    return p;
}

class Publisher : public ::testing::Test, protected test::RemoteFakes {
protected:
    void SetUp() override { make(); }

    // The old service is destroyed before the new one is built; a plain assignment would build the
    // new one first and have both using the fakes for a moment.
    void make() {
        service.reset();
        service = std::make_unique<CloudKitRemoteService>(environment(kMe));
    }
    // Runs the set-up steps (and anything else due now).
    void settle() { time.advance(0ms); }
    // The callback has to have run by the time release() returns. A publish that gives no answer
    // fails the test here and is reported as not saved.
    bool publishOnce(const StatsPayload& payload = samplePayload()) {
        std::optional<bool> result;
        service->publish(payload, [&](bool saved) { result = saved; });
        records.release();
        EXPECT_TRUE(result.has_value());
        return result.value_or(false);
    }
    // Records are keyed by zone, a slash and the device ID. The result is a copy, and an empty
    // optional means that no record is stored.
    std::optional<Record> stored() const {
        const auto it = records.records.constFind(dr::kZone + '/' + kMe.deviceID);
        if (it == records.records.cend())
            return std::nullopt;
        return *it;
    }
    QStringList operations() const {
        QStringList out;
        for (const auto& c : records.calls)
            out << c.operation;
        return out;
    }
    // Counts attempts to save, failed ones included, which is what lets the back-off test follow
    // rounds that do not succeed.
    int publishesSoFar() const { return int(operations().count(QStringLiteral("saveRecord"))); }

    std::unique_ptr<CloudKitRemoteService> service;
};

TEST_F(Publisher, AccountStatusMapsToAvailabilityAndIsCheckedAgainWhenTheAccountChanges) {
    struct Case {
        std::optional<AccountStatus> status;  // none: the request fails with code 3
        Availability expected;
    };
    const Case cases[] = {
        {AccountStatus::CouldNotDetermine,
         Availability::unavailable("Couldn't determine Velnor Sync status.")},
        {AccountStatus::Available, Availability::available()},
        {AccountStatus::Restricted,
         Availability::unavailable("Velnor Sync access is restricted on this device.")},
        {AccountStatus::NoAccount,
         Availability::unavailable("Choose a Velnor Sync folder to enable Remote Monitoring.")},
        {AccountStatus::TemporarilyUnavailable,
         Availability::unavailable("Velnor Sync is temporarily unavailable. Try again shortly.")},
        {AccountStatus(9), Availability::unavailable("Unknown Velnor Sync status.")},
        {std::nullopt, Availability::unavailable("The sync folder is not available.")},
    };
    for (const Case& c : cases) {
        // A request that is to fail still has Available behind it, so a service that overlooked
        // the error would end up available and miss the expected message.
        records.status = c.status.value_or(AccountStatus::Available);
        records.errors.clear();
        if (!c.status)
            records.errors["accountStatus"] = rc::kNotAvailable;
        make();
        // Before the clock is advanced no answer has been handled, so a new service reports that
        // it is still checking.
        EXPECT_EQ(service->availability(), Availability::checking());
        settle();
        EXPECT_EQ(service->availability(), c.expected) << c.expected.message.toStdString();
    }

    // A folder chosen later: the state follows at the next account change, and keeps its old
    // value until the answer comes.
    records.errors.clear();
    records.status = AccountStatus::NoAccount;
    make();
    settle();
    records.status = AccountStatus::Available;
    // Holding the answer opens a gap between the announcement and the new status, in which the old
    // value can be observed.
    records.hold = true;
    QSignalSpy changes(service.get(), &CloudKitRemoteService::availabilityChanged);
    records.announceAccountChange();
    EXPECT_EQ(service->availability().kind, Availability::Kind::unavailable);
    records.release();
    EXPECT_EQ(service->availability(), Availability::available());
    EXPECT_EQ(changes.count(), 1);
    // The same answer again tells nobody.
    records.hold = false;
    records.announceAccountChange();
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(Publisher, ZoneSetupTakesAnExistingZoneAsSuccessAndRetriesOtherFailures) {
    struct Case {
        int error;
        bool ensured;
        std::optional<QString> lastError;
    };
    // Code 0 is success. kRecordChanged is how the store says that the zone is already there, so
    // it must count as ensured and leave no error behind.
    const Case cases[] = {
        {0, true, std::nullopt},
        {rc::kRecordChanged, true, std::nullopt},
        {rc::kNotPermitted, false, "Zone setup: Velnor may not write to the sync folder."},
        {rc::kNotAvailable, false, "Zone setup: The sync folder is not available."},
    };
    for (const Case& c : cases) {
        records.errors = {{"saveZone", c.error}};
        // Cleared before the service is built, so that the count below includes the zone save made
        // during set-up.
        records.calls.clear();
        make();
        settle();
        EXPECT_EQ(service->zoneEnsured(), c.ensured) << c.error;
        EXPECT_EQ(service->lastError(), c.lastError) << c.error;
        // An ensured zone is not saved again; a failed one is tried at the next publish.
        records.errors.clear();
        publishOnce();
        // With kNotPermitted, for example, set-up makes one attempt and the publish a second,
        // which gives 2. With kRecordChanged the zone already counts as ensured, so the count
        // stays at 1.
        EXPECT_EQ(operations().count("saveZone"), c.ensured ? 1 : 2) << c.error;
        EXPECT_TRUE(service->zoneEnsured());
    }
}

TEST_F(Publisher, FirstPublishMakesARecordWithEveryFieldInOrderAndItsKind) {
    settle();
    // Moves the clock on from set-up, so the times checked below have to be taken at the publish
    // and not when the service was made.
    time.advance(1500ms);
    records.calls.clear();
    ASSERT_TRUE(publishOnce());
    // The registry entry is written after the zone check and before the fetch.
    EXPECT_EQ(operations(), (QStringList{"fetchRecord", "saveRecord"}));
    ASSERT_EQ(shared.writes, QStringList{dr::kRegistryPrefix + kMe.deviceID});
    // Times are written as seconds in a double, with the milliseconds as the fraction.
    const double now = double(time.now().toMSecsSinceEpoch()) / 1000.0;
    EXPECT_EQ(shared.value(dr::kRegistryPrefix + kMe.deviceID).toObject(),
              (QJsonObject{{"deviceName", kMe.deviceName},
                           {"modelName", kMe.modelName},
                           {"sfSymbol", kMe.sfSymbol},
                           {"lastSeen", now}}));
    EXPECT_GE(shared.synchronizations, 1);

    const auto record = stored();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->type(), QStringLiteral("DeviceStats"));
    EXPECT_EQ(record->name(), kMe.deviceID);
    // The comparison covers order and value type as well as content: the charging flag is stored
    // as the integer 1, byte counts as signed 64-bit integers, and rates and watts as doubles.
    const QList<Record::Field> expected = {
        {"deviceID", kMe.deviceID},
        {"deviceName", kMe.deviceName},
        {"modelName", kMe.modelName},
        {"sfSymbol", kMe.sfSymbol},
        {"cpuPercent", 0.25},
        {"memoryPercent", 0.5},
        {"diskPercent", 0.75},
        {"batteryLevel", 0.8},
        {"isCharging", qint64(1)},
        {"thermalState", QStringLiteral("Fair")},
        {"uploadBytesPerSec", 1000.0},
        {"downloadBytesPerSec", 2000.0},
        {"memoryUsedBytes", qint64(8'000'000'000)},
        {"memoryTotalBytes", qint64(16'000'000'000)},
        {"diskUsedBytes", qint64(100)},
        {"diskTotalBytes", qint64(200)},
        {"gpuPercent", 0.3},
        {"systemPowerWatts", 12.5},
        {"adapterWatts", 65.0},
        {"lastSeen", Record::Date{now}},
    };
    EXPECT_EQ(record->fields(), expected);
    EXPECT_EQ(service->lastPublishedAt(), time.now());
    EXPECT_EQ(service->lastError(), std::nullopt);
    EXPECT_EQ(service->consecutivePublishFailures(), 0);
}

TEST_F(Publisher, LaterPublishesKeepEarlierOptionalFiguresAndNeverStoreNonFiniteOnes) {
    settle();
    ASSERT_TRUE(publishOnce());
    StatsPayload p;
    p.thermalState = QStringLiteral("Normal");
    // A figure the record must have falls back to 0 when it is not finite. An optional one, such
    // as gpuPercent, is not written at all, so the value already in the fetched record stays.
    p.cpuPercent = std::numeric_limits<double>::quiet_NaN();
    p.batteryLevel = std::numeric_limits<double>::infinity();
    p.gpuPercent = std::numeric_limits<double>::quiet_NaN();
    p.systemPowerWatts = std::nullopt;
    p.adapterWatts = std::nullopt;
    p.memoryUsedBytes = std::numeric_limits<uint64_t>::max();
    // Stored byte counts are signed. 2^63 is one more than the largest qint64 and is cut down to
    // it, while 2^63 - 1 on the next line just fits and is kept as it is.
    p.memoryTotalBytes = uint64_t(1) << 63;
    p.diskUsedBytes = (uint64_t(1) << 63) - 1;
    ASSERT_TRUE(publishOnce(p));
    const auto record = stored();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->doubleValue("cpuPercent"), 0.0);
    EXPECT_EQ(record->doubleValue("batteryLevel"), 0.0);
    EXPECT_EQ(record->int64Value("isCharging"), 0);
    // Left as the first publish wrote them.
    EXPECT_EQ(record->doubleValue("gpuPercent"), 0.3);
    EXPECT_EQ(record->doubleValue("systemPowerWatts"), 12.5);
    EXPECT_EQ(record->doubleValue("adapterWatts"), 65.0);
    constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
    EXPECT_EQ(record->int64Value("memoryUsedBytes"), kLargest);
    EXPECT_EQ(record->int64Value("memoryTotalBytes"), kLargest);
    EXPECT_EQ(record->int64Value("diskUsedBytes"), kLargest);
    // The second publish updates the fetched record in place: the same 20 fields as after a first
    // publish, none added and none lost.
    EXPECT_EQ(record->fields().size(), 20);
}

TEST_F(Publisher, FailedSavesCountAndExplainThemselves) {
    struct Case {
        int saveError;
        int zoneError;  // answered when the zone is made again
        QString message;
    };
    // The kNoAnswer row has to stay last: its service is used again after the loop, where a single
    // change of folderAnswers is expected.
    const Case cases[] = {
        {rc::kZoneNotFound, 0, "Republishing after zone recreate…"},
        {rc::kZoneNotFound, rc::kNotPermitted, "Republishing after zone recreate…"},
        {rc::kFolderFull, 0, "Publish failed: The disk of the sync folder is full."},
        {rc::kTooLarge, 0, "Publish failed: The record is too large."},
        {rc::kNotAvailable, 0, "Publish failed: The sync folder is not available."},
        {rc::kNoAnswer, 0, "Publish failed: The sync folder does not answer."},
    };
    for (const Case& c : cases) {
        records.errors.clear();
        records.calls.clear();
        make();
        settle();
        ASSERT_TRUE(service->zoneEnsured());
        // Set after set-up has succeeded, so the zone error can affect only the attempt to make
        // the zone again.
        records.errors = {{"saveRecord", c.saveError}, {"saveZone", c.zoneError}};
        const int before = service->consecutivePublishFailures();
        EXPECT_FALSE(publishOnce()) << c.saveError;
        EXPECT_EQ(service->lastError(), c.message) << c.saveError;
        EXPECT_EQ(service->consecutivePublishFailures(), before + 1);
        const bool recreated = c.saveError == rc::kZoneNotFound;
        // A missing zone is made again (once), and the record is not saved twice.
        EXPECT_EQ(operations().count("saveZone"), recreated ? 2 : 1);
        EXPECT_EQ(operations().count("saveRecord"), 1);
        // The flag ends up false in the second row alone, where making the zone again is refused.
        // The message is the same there as when it succeeds.
        EXPECT_EQ(service->zoneEnsured(), !recreated || c.zoneError == 0);
        EXPECT_EQ(service->lastPublishedAt(), std::nullopt);
        // Only a folder that did not answer in time is said not to answer.
        EXPECT_EQ(service->folderAnswers(), c.saveError != rc::kNoAnswer) << c.saveError;
    }
    // Success clears the message and the count, and the folder answers again.
    QSignalSpy answers(service.get(), &CloudKitRemoteService::folderAnswersChanged);
    records.errors.clear();
    // No make() comes first: this is still the service whose last publish got no answer, so the
    // success has a message, a count and a flag to reset.
    EXPECT_TRUE(publishOnce());
    EXPECT_EQ(service->lastError(), std::nullopt);
    EXPECT_EQ(service->consecutivePublishFailures(), 0);
    EXPECT_TRUE(service->folderAnswers());
    EXPECT_EQ(answers.count(), 1);
}

TEST_F(Publisher, AFailedFetchIsDroppedAndTheRegistryEntryIsStillRefreshed) {
    settle();
    // The save fails too, so the registry entry found afterwards must have been written without
    // waiting for a successful save.
    records.errors = {{"fetchRecord", rc::kReadWriteFailed}, {"saveRecord", rc::kFolderFull}};
    EXPECT_FALSE(publishOnce());
    EXPECT_TRUE(shared.contains(dr::kRegistryPrefix + kMe.deviceID));
    records.errors = {{"fetchRecord", rc::kReadWriteFailed}};
    EXPECT_TRUE(publishOnce());
    ASSERT_TRUE(stored());
    // With nothing fetched to build on, the publish starts from an empty record and still fills in
    // all 20 fields.
    EXPECT_EQ(stored()->fields().size(), 20);
}

TEST(PublishDelay, BacksOffFromTheIntervalUpToTheCapThenJitters) {
    struct Case {
        int failures;
        double jitter;
        std::chrono::milliseconds wait;
    };
    // The wait is the interval doubled once per failure, capped at 300 s and then multiplied by
    // the jitter. Six failures give 4 s x 64 = 256 s, times 1.2 = 307.2 s; seven would give 512 s,
    // so 300 s x 1.2 = 360 s. Without a failure the jitter is ignored, and 1000 failures must not
    // overflow the doubling.
    const Case cases[] = {
        {0, 1.2, 4000ms},   {1, 1.0, 8000ms},   {1, 1.2, 9600ms},   {2, 1.0, 16000ms},
        {2, 1.2, 19200ms},  {3, 1.0, 32000ms},  {3, 1.2, 38400ms},  {4, 1.0, 64000ms},
        {4, 1.2, 76800ms},  {5, 1.0, 128000ms}, {5, 1.2, 153600ms}, {6, 1.0, 256000ms},
        {6, 1.2, 307200ms}, {7, 1.0, 300000ms}, {7, 1.2, 360000ms}, {8, 1.0, 300000ms},
        {8, 1.2, 360000ms}, {9, 1.0, 300000ms}, {9, 1.2, 360000ms}, {1000, 1.2, 360000ms},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloudKitRemoteService::publishDelay(4000ms, c.failures, c.jitter), c.wait)
            << c.failures << " x" << c.jitter;
}

TEST_F(Publisher, LoopWaitsLongerAfterEachFailureAndExactlyTheIntervalAfterASuccess) {
    settle();
    records.errors = {{"saveRecord", rc::kFolderFull}};
    jitter.values = {1.2, 1.0, 1.2};
    service->startPublishing([] { return samplePayload(); }, 4000ms);
    time.advance(0ms);
    EXPECT_EQ(publishesSoFar(), 1);
    // 8 s × 1.2, then 16 s × 1.0, then 32 s × 1.2.
    for (auto wait : {9600ms, 16000ms, 38400ms}) {
        // Stops 1 ms short of the due time. A save that came too early would already be in
        // `before`, and the count after the last millisecond would then not rise by one.
        time.advance(wait - 1ms);
        const int before = publishesSoFar();
        time.advance(1ms);
        EXPECT_EQ(publishesSoFar(), before + 1) << wait.count();
    }
    // Jitter was drawn over 1.0 to 1.2, once per failure (the fourth at the low end).
    ASSERT_EQ(jitter.draws.size(), 4u);
    EXPECT_EQ(jitter.draws[0], std::make_pair(1.0, 1.2));
    // The fifth save succeeds after 4 × 2^4 = 64 s; then exactly 4 s, no jitter.
    records.errors.clear();
    time.advance(64000ms);
    EXPECT_EQ(service->consecutivePublishFailures(), 0);
    const int before = publishesSoFar();
    time.advance(3999ms);
    EXPECT_EQ(publishesSoFar(), before);
    time.advance(1ms);
    EXPECT_EQ(publishesSoFar(), before + 1);
    EXPECT_EQ(jitter.draws.size(), 4u);
}

TEST_F(Publisher, CancellingTheLoopEndsItAndASecondStartReplacesTheFirst) {
    settle();
    // Both builders add to the same counter, so two loops running side by side would show as 2
    // after the first round.
    int built = 0;
    service->startPublishing(
        [&] {
            ++built;
            return samplePayload();
        },
        4000ms);
    const remote::TaskHandle first = service->publishTask();
    ASSERT_TRUE(first);
    service->startPublishing(
        [&] {
            ++built;
            return samplePayload();
        },
        4000ms);
    // The first loop is cancelled before the clock has moved, so it never gets to build a payload
    // and the count of 1 below belongs to the second.
    EXPECT_TRUE(first->isCancelled());
    time.advance(0ms);
    EXPECT_EQ(built, 1);
    time.advance(12000ms);
    EXPECT_EQ(built, 4);  // one loop: at 0, 4, 8 and 12 s

    // Cancelled while it sleeps: no further publish, ever.
    const remote::TaskHandle second = service->publishTask();
    ASSERT_TRUE(second->isSleeping());
    second->cancel();
    EXPECT_FALSE(second->isSleeping());
    // Long enough for 150 rounds at 4 s, had the loop still been running.
    time.advance(600s);
    EXPECT_EQ(built, 4);
    // The finished loop stays in the property until replaced or cleared.
    EXPECT_EQ(service->publishTask(), second);
    QSignalSpy cleared(service.get(), &CloudKitRemoteService::publishTaskChanged);
    service->cancelPublishTask();
    EXPECT_FALSE(service->publishTask());
    EXPECT_EQ(cleared.count(), 1);
}

TEST_F(Publisher, CancelledWhilePublishingTakesNoFurtherStep) {
    settle();
    // The zone is already set up, so the loop's first publish stops at its fetch, and the cancel
    // below arrives while that answer is outstanding.
    records.hold = true;
    int built = 0;
    service->startPublishing(
        [&] {
            ++built;
            return samplePayload();
        },
        4000ms);
    time.advance(0ms);
    service->cancelPublishTask();
    records.release();
    time.advance(600s);
    EXPECT_EQ(built, 1);
    // No sleep may be left on the clock either: a cancelled loop must not schedule its next round
    // once the late answer arrives.
    EXPECT_EQ(time.pendingTasks(), 0u);
}

TEST_F(Publisher, UnregisterRemovesTheEntryWhateverTheDeleteAnswers) {
    settle();
    // Never published: the delete finds nothing and there is no entry to take out, so nothing
    // is written (a folder changed meanwhile gets no marker of an entry it never held).
    bool done = false;
    service->unregister([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_TRUE(shared.writes.isEmpty());
    EXPECT_EQ(service->lastError(), std::nullopt);

    ASSERT_TRUE(publishOnce());
    // A failed delete must neither keep the registry entry alive nor surface as lastError. The
    // removal is also synchronized once, so that it does not remain a local change.
    records.errors = {{"deleteRecord", rc::kNotAvailable}};
    const int syncs = shared.synchronizations;
    service->unregister();
    EXPECT_FALSE(shared.contains(dr::kRegistryPrefix + kMe.deviceID));
    EXPECT_EQ(shared.synchronizations, syncs + 1);
    EXPECT_EQ(service->lastError(), std::nullopt);
    records.errors.clear();
    // The registry entry is already gone by now, and the record must be deleted all the same.
    service->unregister();
    EXPECT_FALSE(stored());
}

TEST_F(Publisher, AnInvalidatedPublishWritesNothingMoreAfterItsWait) {
    // Each wait of a publish, with a store that answers the fetch and the save separately: the
    // zone set-up, the fetch, the save. The sign-out's delete may answer before the wait it
    // overtook; only a save already under way is left to the delete behind it.
    struct Case {
        // How many answers the publish receives before the sign-out: 0 leaves it waiting for the
        // zone set-up, 1 for the fetch and 2 for the save.
        int waitsBefore;
        bool deleteAnswersFirst;
    };
    for (const auto [waitsBefore, deleteAnswersFirst] :
         {Case{0, true}, Case{1, true}, Case{2, false}}) {
        // The three cases share the fakes, so whatever an earlier one stored is cleared before the
        // next starts.
        records.records.clear();
        records.zones.clear();
        records.errors.clear();
        shared.writes.clear();
        shared.setExternally(dr::kRegistryPrefix + kMe.deviceID, QJsonValue::Undefined);
        make();
        // settle() is left out on purpose: the zone is not yet set up when the publish starts,
        // which makes the set-up its first wait.
        records.hold = true;
        std::optional<bool> result;
        service->publish(samplePayload(), [&](bool saved) { result = saved; });
        for (int i = 0; i < waitsBefore; ++i) {
            ASSERT_EQ(records.held.size(), 1u);
            // Taken out of the queue before it is called, because the call makes the publish send
            // its next request, whose answer joins the same queue.
            auto next = std::move(records.held.front());
            records.held.pop_front();
            next();
        }
        // Invalidating comes before the delete is sent, so a publish that wakes up later already
        // finds itself overtaken and cannot bring the entry or the record back.
        service->invalidatePublishes();
        service->unregister();
        const size_t callsAtSignOut = records.calls.size();
        if (deleteAnswersFirst) {
            // Two answers are waiting, the publish's and then the delete's; swapping them lets the
            // delete finish first. In the save case the order stays, so the delete removes what
            // the save has just written.
            ASSERT_EQ(records.held.size(), 2u);
            std::swap(records.held.front(), records.held.back());
        }
        records.hold = false;
        records.release();
        ASSERT_EQ(result, false) << waitsBefore;
        // Looks at the calls made after the sign-out, since in the last case the save was
        // requested before it.
        for (size_t i = callsAtSignOut; i < records.calls.size(); ++i)
            EXPECT_NE(records.calls[i].operation, "saveRecord") << waitsBefore;
        EXPECT_FALSE(stored()) << waitsBefore;
        EXPECT_FALSE(shared.contains(dr::kRegistryPrefix + kMe.deviceID)) << waitsBefore;
        // An overtaken publish answers false to its caller but is no failure: it must not lengthen
        // the back-off, leave a message or count as published.
        EXPECT_EQ(service->consecutivePublishFailures(), 0);
        EXPECT_EQ(service->lastError(), std::nullopt);
        EXPECT_EQ(service->lastPublishedAt(), std::nullopt);
    }
}

}  // namespace
