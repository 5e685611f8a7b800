#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

#include "engine/CPUMonitor.h"
#include "engine/SystemMonitor.h"
#include "insights/HistoryService.h"
#include "platform/UserDefaults.h"
#include "support/FakeIdleTime.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;
using velnor::insights::HistoryService;
using Sample = HistoryService::Sample;
using velnor::platform::MemoryUserDefaults;
using velnor::platform::secondsSinceReferenceDate;

namespace {

const QString kKey = QStringLiteral("velnor.history.samples");
const QString kBackupKey = QStringLiteral("velnor.history.samples.unreadable");
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

QDateTime start() {
    return QDateTime(QDate(2025, 6, 10), QTime(12, 0), Qt::UTC);
}

Sample sampleAt(double date, double cpu = 0.2, double memory = 0.4) {
    return Sample{QUuid::createUuid(), date, cpu, memory, 1000, 500, 30};
}

std::vector<Sample> storedSamples(const MemoryUserDefaults& defaults) {
    auto decoded = HistoryService::decode(defaults.dataValue(kKey));
    EXPECT_TRUE(decoded.has_value());
    return decoded.value_or(std::vector<Sample>{});
}

// Figures the fake samplers hand to the hub; tests change them between passes.
struct Figures {
    velnor::engine::CPUStats cpu;
    velnor::engine::MemoryStats memory;
    velnor::engine::NetworkStats network;
};

class HistoryServiceTest : public ::testing::Test {
protected:
    velnor::test::VirtualTime time{start()};
    velnor::test::FakeIdleTime idle;
    MemoryUserDefaults defaults;
    std::unique_ptr<HistoryService> service = makeService();

    std::unique_ptr<HistoryService> makeService() {
        return std::make_unique<HistoryService>(defaults, idle, time, time);
    }
    double now() const { return secondsSinceReferenceDate(time.now()); }
    void store(const std::vector<Sample>& samples) {
        defaults.setValue(kKey, HistoryService::encode(samples).value());
    }
};

// A hub fed by fake samplers, running on the test's virtual time.
class HistoryRecordingTest : public HistoryServiceTest {
protected:
    std::shared_ptr<Figures> figures = std::make_shared<Figures>();
    velnor::engine::SystemMonitor hub{samplers(), time, time, time};

    HistoryRecordingTest() {
        figures->cpu.user = 0.25;
        figures->cpu.system = 0.125;
        figures->cpu.nice = 0.0625;
        figures->cpu.idle = 0.5625;
        figures->memory.totalBytes = 16;
        figures->memory.appBytes = 4;
        figures->memory.wiredBytes = 2;
        figures->memory.compressedBytes = 2;
        figures->network.downloadBytesPerSec = 2048;
        figures->network.uploadBytesPerSec = 256;
        idle.answer = 12.5;
        hub.start();
        // A second pass, so the figures are measured over a period (the first has none).
        time.advance(1s);
    }

    velnor::engine::Samplers samplers() {
        velnor::engine::Samplers s;
        auto f = figures;
        s.cpu = [f] { return f->cpu; };
        s.memory = [f] { return f->memory; };
        s.network = [f] { return f->network; };
        return s;
    }
};

}  // namespace

TEST_F(HistoryServiceTest, StoredBytesSurviveLoadAndSaveUnchanged) {
    // Upper-case ids, dates since 2001, shortest round-tripping numbers, and no
    // "userActiveSeconds" key when the idle time was unknown.
    const QByteArray text =
        "[{\"id\":\"6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F\",\"date\":0,\"cpu\":0.25,\"memory\":0.5,"
        "\"downloadBPS\":1536,\"uploadBPS\":0,\"userActiveSeconds\":12.5},"
        "{\"id\":\"00000000-0000-0000-0000-00000000000A\",\"date\":771235200.125,\"cpu\":0.429,"
        "\"memory\":0.8125,\"downloadBPS\":1e+12,\"uploadBPS\":2.5e-07}]";
    defaults.setValue(kKey, text);
    service->load();

    ASSERT_EQ(service->samples().size(), 2u);
    const Sample& a = service->samples()[0];
    EXPECT_EQ(a.id, QUuid::fromString(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f")));
    EXPECT_EQ(a.dateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(a.userActiveSeconds, 12.5);
    const Sample& b = service->samples()[1];
    EXPECT_EQ(b.date, 771235200.125);
    EXPECT_EQ(b.cpu, 0.429);
    EXPECT_EQ(b.downloadBPS, 1e12);
    EXPECT_EQ(b.uploadBPS, 2.5e-7);
    EXPECT_FALSE(b.userActiveSeconds.has_value());

    defaults.remove(kKey);
    service->save();
    EXPECT_EQ(defaults.dataValue(kKey), text);
}

TEST_F(HistoryServiceTest, AnyFiniteSampleRoundTripsExactly) {
    const std::vector<Sample> samples{
        {QUuid::createUuid(), -1234.000001, 0.1 + 0.2, 1.0 / 3.0, 123456789.123456789, 5e-324, 0.0},
        {QUuid::createUuid(), 1e9 / 7, 1.5, 0, 1.7976931348623157e308, -0.0, std::nullopt},
    };
    store(samples);
    service->load();
    EXPECT_EQ(service->samples(), samples);
}

TEST_F(HistoryServiceTest, DecodingAcceptsOnlyTheStoredShape) {
    const QByteArray good =
        "{\"id\":\"6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F\",\"date\":1,\"cpu\":0,\"memory\":0,"
        "\"downloadBPS\":0,\"uploadBPS\":0}";
    struct Case {
        const char* what;
        QByteArray text;
        bool readable;
    };
    const Case cases[] = {
        {"empty history", "[]", true},
        {"lower-case id, other key order, unknown key, null idle",
         "[{\"uploadBPS\":0,\"memory\":1,\"id\":\"6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f\",\"x\":[1],"
         "\"date\":5,\"cpu\":0,\"downloadBPS\":0,\"userActiveSeconds\":null}]",
         true},
        {"two good elements", "[" + good + "," + good + "]", true},
        {"id that is not a UUID", "[" + QByteArray(good).replace("6F1C2D3E-", "6F1C2D3E") + "]",
         false},
        {"id in braces",
         "[" +
             QByteArray(good).replace("\"6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F\"",
                                      "\"{6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F}\"") +
             "]",
         false},
        {"cpu given as text", "[" + QByteArray(good).replace("\"cpu\":0", "\"cpu\":\"0\"") + "]",
         false},
        {"missing uploadBPS", "[" + QByteArray(good).replace(",\"uploadBPS\":0", "") + "]", false},
        {"idle given as text",
         "[" + QByteArray(good).replace("}", ",\"userActiveSeconds\":\"3\"}") + "]", false},
        {"one bad element among good ones", "[" + good + ",{\"id\":1}," + good + "]", false},
        {"element that is not an object", "[" + good + ",3]", false},
        {"top level object", good, false},
        {"cut short", "[" + good.left(40), false},
        {"empty data", "", false},
        {"white space, escaped key and nested unknown values",
         " [ {\"\\u0069d\" : \"6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F\",\n\t\"date\":-1.5E+3, "
         "\"cpu\":0.5e-1,"
         "\"memory\":1,\"downloadBPS\":0,\"uploadBPS\":0,"
         "\"more\":{\"a\":[true,false,null,\"\\\"\\ud83d\\ude00\"]}} ] ",
         true},
        {"number with a leading zero",
         "[" + QByteArray(good).replace("\"cpu\":0", "\"cpu\":01") + "]", false},
        {"number without digits after the point",
         "[" + QByteArray(good).replace("\"cpu\":0", "\"cpu\":1.") + "]", false},
        {"number with a plus sign", "[" + QByteArray(good).replace("\"cpu\":0", "\"cpu\":+1") + "]",
         false},
        {"number too large for a double",
         "[" + QByteArray(good).replace("\"cpu\":0", "\"cpu\":1e999") + "]", false},
        {"NaN written out", "[" + QByteArray(good).replace("\"cpu\":0", "\"cpu\":NaN") + "]",
         false},
        {"cpu given as true", "[" + QByteArray(good).replace("\"cpu\":0", "\"cpu\":true") + "]",
         false},
        {"broken unknown value", "[" + QByteArray(good).replace("}", ",\"x\":[1,}") + "]", false},
        {"text after the array", "[" + good + "]x", false},
        {"trailing comma", "[" + good + ",]", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HistoryService::decode(c.text).has_value(), c.readable) << c.what;
    }
}

TEST_F(HistoryServiceTest, UnreadableStoredValueIsKeptAsideBeforeAnythingIsWritten) {
    const std::vector<Sample> earlier{sampleAt(now() - 600)};
    store(earlier);
    service->load();

    const QByteArray broken =
        "[{\"id\":\"not-a-uuid\",\"date\":1,\"cpu\":0,\"memory\":0,"
        "\"downloadBPS\":0,\"uploadBPS\":0}]";
    defaults.setValue(kKey, broken);
    service->load();
    // Nothing changes in memory, and the unreadable value is copied aside untouched.
    EXPECT_EQ(service->samples(), earlier);
    EXPECT_EQ(defaults.dataValue(kBackupKey), broken);
    EXPECT_EQ(defaults.dataValue(kKey), broken);

    // A fresh service on that store starts empty; its first sample replaces the main value
    // while the copy stays.
    service = makeService();
    service->load();
    EXPECT_TRUE(service->samples().empty());
    service->record({}, {}, {});
    EXPECT_EQ(storedSamples(defaults).size(), 1u);
    EXPECT_EQ(defaults.dataValue(kBackupKey), broken);
}

TEST_F(HistoryServiceTest, NonFiniteFiguresAreNeverRecorded) {
    velnor::engine::CPUStats cpu;
    cpu.user = kNaN;
    velnor::engine::MemoryStats memory;
    memory.totalBytes = 10;
    memory.appBytes = 5;
    velnor::engine::NetworkStats network;
    network.downloadBytesPerSec = kInf;
    network.uploadBytesPerSec = -kInf;
    idle.answer = kNaN;

    service->record(cpu, memory, network);
    ASSERT_EQ(service->samples().size(), 1u);
    const Sample& s = service->samples()[0];
    EXPECT_EQ(s.cpu, 0);
    EXPECT_EQ(s.memory, 0.5);
    EXPECT_EQ(s.downloadBPS, 0);
    EXPECT_EQ(s.uploadBPS, 0);
    EXPECT_FALSE(s.userActiveSeconds.has_value());
    // The history was stored, and stored without the idle key.
    EXPECT_EQ(storedSamples(defaults), service->samples());
    EXPECT_FALSE(defaults.dataValue(kKey).contains("userActiveSeconds"));
}

TEST_F(HistoryServiceTest, HistoryThatCannotBeEncodedLeavesTheStoreAlone) {
    Sample bad = sampleAt(now());
    bad.memory = kInf;
    EXPECT_FALSE(HistoryService::encode({sampleAt(now()), bad}).has_value());
}

TEST_F(HistoryServiceTest, SampleFiguresFollowTheHubRecords) {
    struct Case {
        const char* what;
        double user, system, nice, idleFraction;
        uint64_t total, app, wired, compressed;
        double cpu, memory;
    };
    const Case cases[] = {
        {"idle is not part of the load", 0.25, 0.125, 0.0625, 0.9, 8, 1, 1, 2, 0.4375, 0.5},
        {"no memory total gives 0", 0, 0, 0, 1, 0, 5, 5, 5, 0, 0},
        {"figures are not clamped", 0.75, 0.5, 0, 0, 4, 4, 4, 0, 1.25, 2},
    };
    for (const Case& c : cases) {
        velnor::engine::CPUStats cpu;
        cpu.user = c.user;
        cpu.system = c.system;
        cpu.nice = c.nice;
        cpu.idle = c.idleFraction;
        velnor::engine::MemoryStats memory;
        memory.totalBytes = c.total;
        memory.appBytes = c.app;
        memory.wiredBytes = c.wired;
        memory.compressedBytes = c.compressed;
        service->record(cpu, memory, {});
        EXPECT_EQ(service->samples().back().cpu, c.cpu) << c.what;
        EXPECT_EQ(service->samples().back().memory, c.memory) << c.what;
    }
}

TEST_F(HistoryServiceTest, KeepsTheNewest8640Samples) {
    const auto history = [&](size_t n) {
        std::vector<Sample> out;
        for (size_t i = 0; i < n; ++i)
            out.push_back(sampleAt(now() - 300.0 * double(n - i)));
        return out;
    };
    struct Case {
        size_t stored;
        size_t dropped;
    };
    for (const Case c : {Case{8639, 0}, Case{8640, 1}, Case{9000, 361}}) {
        const auto before = history(c.stored);
        store(before);
        service = makeService();
        service->load();
        // A longer stored history loads whole; only recording trims.
        EXPECT_EQ(service->samples().size(), c.stored);
        service->record({}, {}, {});
        const auto& after = service->samples();
        ASSERT_EQ(after.size(), std::min<size_t>(c.stored + 1, 8640)) << c.stored;
        EXPECT_EQ(after.front(), before[c.dropped]) << c.stored;
        EXPECT_EQ(after.back().date, now()) << c.stored;
        EXPECT_EQ(storedSamples(defaults).size(), after.size()) << c.stored;
    }
}

TEST_F(HistoryServiceTest, SamplesWithinKeepsOnlyThoseStrictlyLaterThanTheCutoff) {
    const std::vector<Sample> samples{sampleAt(now() - 86400), sampleAt(now() - 86399),
                                      sampleAt(now() - 90000), sampleAt(now())};
    store(samples);
    service->load();
    const auto within = service->samplesWithin(86400);
    ASSERT_EQ(within.size(), 2u);
    EXPECT_EQ(within[0], samples[1]);
    EXPECT_EQ(within[1], samples[3]);
    EXPECT_TRUE(service->samplesWithin(0).empty());
}

TEST_F(HistoryServiceTest, LoadingNotifiesAndClearsTheHourlyMeans) {
    store({sampleAt(now() - 60)});
    service->load();
    EXPECT_EQ(service->hourlyAverages(&Sample::cpu).size(), 1u);
    QSignalSpy samplesChanged(service.get(), &HistoryService::samplesChanged);
    QSignalSpy cacheChanged(service.get(), &HistoryService::hourlyCacheChanged);

    store({sampleAt(now() - 60), sampleAt(now() - 7200)});
    service->load();
    EXPECT_EQ(samplesChanged.count(), 1);
    EXPECT_EQ(cacheChanged.count(), 1);
    EXPECT_EQ(service->hourlyAverages(&Sample::cpu).size(), 2u);

    // No stored value: nothing changes.
    defaults.remove(kKey);
    service->load();
    EXPECT_EQ(service->samples().size(), 2u);
}

TEST_F(HistoryRecordingTest, RecordsAtOnceThenEveryFiveMinutes) {
    service->startRecording(hub);
    ASSERT_EQ(service->samples().size(), 1u);
    const Sample first = service->samples()[0];
    EXPECT_EQ(first.cpu, 0.4375);
    EXPECT_EQ(first.memory, 0.5);
    EXPECT_EQ(first.downloadBPS, 2048);
    EXPECT_EQ(first.uploadBPS, 256);
    EXPECT_EQ(first.userActiveSeconds, 12.5);
    EXPECT_EQ(first.date, now());

    figures->cpu.user = 0.5;
    time.advance(299'999ms);
    EXPECT_EQ(service->samples().size(), 1u);
    time.advance(1ms);
    ASSERT_EQ(service->samples().size(), 2u);
    EXPECT_EQ(service->samples()[1].date, first.date + 300);
    EXPECT_EQ(service->samples()[1].cpu, 0.6875);
    time.advance(300s);
    EXPECT_EQ(service->samples().size(), 3u);
    EXPECT_EQ(storedSamples(defaults), service->samples());
}

TEST_F(HistoryRecordingTest, StartingAgainCancelsThePreviousLoop) {
    service->startRecording(hub);
    time.advance(100s);
    service->startRecording(hub);  // a sample at once, and the cadence restarts from here
    EXPECT_EQ(service->samples().size(), 2u);
    time.advance(200s);  // when the first loop would have recorded
    EXPECT_EQ(service->samples().size(), 2u);
    time.advance(100s);
    EXPECT_EQ(service->samples().size(), 3u);
    time.advance(900s);
    EXPECT_EQ(service->samples().size(), 6u);
    EXPECT_TRUE(service->isRecording());
}

TEST_F(HistoryRecordingTest, SampleLandsWhenTheIdleTimeArrives) {
    idle.deferred = true;
    service->startRecording(hub);
    EXPECT_TRUE(service->samples().empty());
    ASSERT_EQ(idle.waiting(), 1u);
    const double takenAt = now();

    time.advance(2s);
    idle.respond(std::nullopt);
    ASSERT_EQ(service->samples().size(), 1u);
    EXPECT_EQ(service->samples()[0].date, takenAt);  // stamped when taken, not when answered
    EXPECT_FALSE(service->samples()[0].userActiveSeconds.has_value());

    // The next pass follows five minutes after this one was stored.
    time.advance(299s);
    EXPECT_EQ(idle.waiting(), 0u);
    time.advance(1s);
    EXPECT_EQ(idle.waiting(), 1u);

    // Restarting while a pass waits for its answer drops that pass.
    service->startRecording(hub);
    idle.respond(40);
    ASSERT_EQ(service->samples().size(), 2u);
    EXPECT_EQ(service->samples()[1].userActiveSeconds, 40);
}

TEST_F(HistoryRecordingTest, AnswerAfterTheServiceIsGoneIsIgnored) {
    idle.deferred = true;
    service->startRecording(hub);
    service.reset();
    idle.respond(5);
    time.advance(600s);
    EXPECT_FALSE(defaults.contains(kKey));
}

TEST(HistoryRestartTest, HistorySurvivesARestartOnTheSameStore) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("velnor.ini"));
    velnor::test::VirtualTime time{start()};
    velnor::test::FakeIdleTime idle;
    idle.answer = 3;

    std::vector<Sample> recorded;
    {
        velnor::platform::SettingsUserDefaults defaults(path);
        velnor::engine::SystemMonitor hub{velnor::engine::Samplers{}, time, time, time};
        HistoryService service(defaults, idle, time, time);
        service.load();
        hub.start();
        service.startRecording(hub);
        time.advance(601s);
        recorded = service.samples();
        ASSERT_EQ(recorded.size(), 3u);
    }
    time.advance(3600s);
    velnor::platform::SettingsUserDefaults defaults(path);
    velnor::engine::SystemMonitor hub{velnor::engine::Samplers{}, time, time, time};
    HistoryService service(defaults, idle, time, time);
    service.load();
    EXPECT_EQ(service.samples(), recorded);
    hub.start();
    service.startRecording(hub);
    EXPECT_EQ(service.samples().size(), 3u) << "nothing from the launch pass";
    time.advance(1s);
    ASSERT_EQ(service.samples().size(), 4u);
    EXPECT_EQ(service.samples().back().userActiveSeconds, 3);
}

namespace {

// `n` samples `step` seconds apart, the last one `end`.
std::vector<Sample> samplesUntil(double end, size_t n, double step = 300) {
    std::vector<Sample> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(sampleAt(end - step * double(n - 1 - i)));
    return out;
}

bool sortedAndUnique(const std::vector<Sample>& samples) {
    for (size_t i = 1; i < samples.size(); ++i)
        if (!(samples[i - 1].date < samples[i].date))
            return false;
    return true;
}

}  // namespace

TEST(HistoryMergeTest, TwoHistoriesJoinByTimeAndKeepTheLastThirtyDays) {
    const double now = 800'000'000;
    const double day = 86'400;
    const std::vector<Sample> ours = samplesUntil(now, 3, 600);
    std::vector<Sample> theirs = samplesUntil(now - 300, 3, 600);
    theirs.push_back(ours[1]);  // a sample both saved
    const std::vector<Sample> joined = HistoryService::merged(ours, theirs, now);
    ASSERT_EQ(joined.size(), 6u);
    EXPECT_TRUE(sortedAndUnique(joined));
    EXPECT_EQ(joined.back(), ours.back());

    // Same time stamp, different samples: one of them, ours.
    Sample twin = ours.back();
    twin.id = QUuid::createUuid();
    twin.cpu = 0.9;
    EXPECT_EQ(HistoryService::merged(ours, {twin}, now), ours);

    struct Case {
        const char* what;
        std::vector<Sample> ours, theirs;
        size_t kept;
    };
    const Case cases[] = {
        {"two writers over thirty days: every sample of them", samplesUntil(now, 8640),
         samplesUntil(now - 150, 8640), 2 * 8640},
        {"older than thirty days beyond the newest 8,640: dropped", samplesUntil(now, 9000, 300),
         samplesUntil(now - 150, 100, 300), 8640 + 100},
        {"older than thirty days within the newest 8,640: kept", samplesUntil(now, 100, day),
         samplesUntil(now - day / 2, 100, day), 200},
    };
    for (const Case& c : cases) {
        const std::vector<Sample> out = HistoryService::merged(c.ours, c.theirs, now);
        EXPECT_EQ(out.size(), c.kept) << c.what;
        EXPECT_TRUE(sortedAndUnique(out)) << c.what;
        EXPECT_EQ(out.back().date, now) << c.what;
    }
}

// Two copies of the app on one home folder (two sessions, or two machines), each saving its own
// samples every five minutes: neither loses the other's, whether the history is small enough for
// the settings file or large enough for a file of its own.
TEST(HistoryMergeTest, TwoWritersOnOneStoreNeverLoseEachOthersSamples) {
    struct Case {
        size_t stored;
        int each;  // samples each writer records
    };
    for (const auto [stored, each] : {Case{100, 100}, Case{1000, 30}}) {
        SCOPED_TRACE(stored);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("velnor.ini"));
        velnor::test::VirtualTime time{start()};
        velnor::test::FakeIdleTime idle;
        {
            velnor::platform::SettingsUserDefaults defaults(path);
            defaults.setValue(kKey,
                              HistoryService::encode(
                                  samplesUntil(secondsSinceReferenceDate(time.now()) - 300, stored))
                                  .value());
        }
        velnor::platform::SettingsUserDefaults first(path);
        velnor::platform::SettingsUserDefaults second(path);
        HistoryService a(first, idle, time, time);
        HistoryService b(second, idle, time, time);
        a.load();
        b.load();
        for (int i = 0; i < each; ++i) {
            a.record({}, {}, {});
            time.advance(150s);
            b.record({}, {}, {});
            time.advance(150s);
        }
        velnor::platform::SettingsUserDefaults later(path);
        HistoryService reader(later, idle, time, time);
        reader.load();
        EXPECT_EQ(reader.samples().size(), stored + 2 * size_t(each));
        EXPECT_TRUE(sortedAndUnique(reader.samples()));
        // The last writer holds them all too.
        EXPECT_EQ(b.samples(), reader.samples());
    }
}

namespace {

// A machine of two processors seen through /proc/stat, its counters run on by hand: `share`
// of each second busy (user time), the rest idle, 100 ticks a second each.
class ProcStatMachine {
public:
    ProcStatMachine() {
        QDir(root_.path()).mkpath(QStringLiteral("proc"));
        write();
    }
    QString root() const { return root_.path(); }
    void run(double share) {
        const auto busy = uint64_t(100 * share);
        user_ += busy;
        idle_ += 100 - busy;
        write();
    }

private:
    void write() {
        QFile f(root_.filePath(QStringLiteral("proc/stat")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const auto line = [&](const char* name) {
            return QStringLiteral("%1 %2 0 0 %3 0 0 0 0 0 0\n")
                .arg(QLatin1String(name))
                .arg(user_)
                .arg(idle_);
        };
        // The captured layout: the machine-wide line, one per processor, then the rest.
        const QString text =
            QStringLiteral("cpu  %1 0 0 %2 0 0 0 0 0 0\n").arg(2 * user_).arg(2 * idle_) +
            line("cpu0") + line("cpu1") + QStringLiteral("intr 0\nctxt 0\nbtime 1765000000\n");
        f.write(text.toUtf8());
    }

    QTemporaryDir root_;
    uint64_t user_ = 48'000;
    uint64_t idle_ = 900'000;
};

}  // namespace

// From launch on a machine busy all along: the hub's first pass has nothing to compare with and
// reads an idle processor, which must never reach the history; the first sample is the next
// pass's, busy. After a sleep, neither the figures from before it nor the pass that spans it
// count: the next sample is of a pass measured after the wake.
TEST(HistoryFromLaunchTest, RecordsOnlyPassesThatMeasuredTheMachine) {
    ProcStatMachine machine;
    velnor::test::VirtualTime time{start()};
    velnor::test::FakeIdleTime idle;
    MemoryUserDefaults defaults;
    auto cpu = std::make_shared<velnor::engine::CPUMonitor>(machine.root());
    velnor::engine::Samplers samplers;
    samplers.cpu = [cpu] { return cpu->sample(); };
    velnor::engine::SystemMonitor hub{samplers, time, time, time};
    HistoryService history(defaults, idle, time, time);
    const auto seconds = [&](int n, double share) {
        for (int i = 0; i < n; ++i) {
            machine.run(share);
            time.advance(1s);
        }
    };

    // The app starts recording once the hub's first pass is in.
    hub.start([&] { history.startRecording(hub); });
    EXPECT_EQ(hub.cpu().busyFraction(), 0.0) << "the launch pass reads idle";
    EXPECT_FALSE(hub.hasDeltas());
    EXPECT_TRUE(history.isRecording());
    EXPECT_TRUE(history.samples().empty());
    EXPECT_FALSE(defaults.contains(kKey));

    seconds(1, 1.0);
    EXPECT_TRUE(hub.hasDeltas());
    ASSERT_EQ(history.samples().size(), 1u);
    EXPECT_EQ(history.samples()[0].cpu, 1.0);
    EXPECT_EQ(history.samples()[0].date, secondsSinceReferenceDate(start()) + 1);

    // Busy for five minutes, up to just before the next sample; then the lid closes.
    seconds(299, 1.0);
    ASSERT_EQ(history.samples().size(), 1u);
    time.suspend(2h);
    // After the wake the machine is half busy. The history's pass and the hub's next pass fall
    // due together, the history's first: it waits for the hub, whose pass spans the sleep.
    machine.run(0.5);
    time.advance(1s);
    EXPECT_FALSE(hub.hasDeltas());
    EXPECT_EQ(history.samples().size(), 1u);
    seconds(1, 0.5);
    ASSERT_EQ(history.samples().size(), 2u);
    EXPECT_EQ(history.samples()[1].cpu, 0.5);
    EXPECT_EQ(storedSamples(defaults), history.samples());
}

// Two copies of the app saving into one settings file at the same moments (two sessions whose
// instance lock could not be taken): each save's check, merge and write is one step, so every
// sample of both stays, and so does the history written before them.
TEST(HistoryMergeTest, TwoProcessesSavingAtOnceKeepEverySample) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("velnor.ini"));
    constexpr size_t kStored = 1000;
    constexpr int kEach = 150;
    const std::vector<Sample> before =
        samplesUntil(secondsSinceReferenceDate(start()) - 300, kStored);
    {
        velnor::platform::SettingsUserDefaults defaults(path);
        defaults.setValue(kKey, HistoryService::encode(before).value());
        defaults.sync();
    }
    QProcess writers[2];
    for (int i = 0; i < 2; ++i) {
        // One second apart, so no two samples share a time stamp.
        writers[i].start(QStringLiteral(VELNOR_HISTORY_WRITER),
                         {path, QString::number(kEach), QString::number(i * 1000)});
        ASSERT_TRUE(writers[i].waitForStarted(10'000));
    }
    for (QProcess& w : writers) {
        ASSERT_TRUE(w.canReadLine() || w.waitForReadyRead(10'000));
        ASSERT_EQ(w.readLine().trimmed(), "ready");
    }
    for (QProcess& w : writers)
        w.write("go\n");
    for (QProcess& w : writers) {
        ASSERT_TRUE(w.waitForFinished(120'000));
        EXPECT_EQ(w.exitCode(), 0) << w.readAllStandardError().toStdString();
    }

    velnor::platform::SettingsUserDefaults later(path);
    velnor::test::VirtualTime time{start()};
    velnor::test::FakeIdleTime idle;
    HistoryService reader(later, idle, time, time);
    reader.load();
    EXPECT_EQ(reader.samples().size(), kStored + 2 * kEach);
    // Each writer's clock runs on its own here, so the last one's samples need not come last;
    // every time stamp is there once.
    std::set<double> dates;
    for (const Sample& sample : reader.samples())
        dates.insert(sample.date);
    EXPECT_EQ(dates.size(), kStored + 2 * kEach);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), reader.samples().begin()))
        << "the history written before is kept as it was";
}
