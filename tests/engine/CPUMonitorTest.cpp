#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <locale>

#include "engine/CPUMonitor.h"
#include "support/FakeKernelStats.h"
#include "support/Files.h"
#include "support/Fixtures.h"

using namespace velnor::engine;
using velnor::platform::CpuTimes;
using velnor::test::FakeKernelStats;
using velnor::test::FakeThermalSensors;
using velnor::test::fixture;
using velnor::test::writeFile;

namespace {

// Counters user, nice, system, idle (the rest 0).
CpuTimes ticks(uint64_t user, uint64_t nice, uint64_t system, uint64_t idle) {
    return {user, nice, system, idle};
}

CpuTimes plus(CpuTimes t, uint64_t user, uint64_t nice, uint64_t system, uint64_t idle) {
    t.user += user;
    t.nice += nice;
    t.system += system;
    t.idle += idle;
    return t;
}

struct Rig {
    std::shared_ptr<FakeKernelStats> kernel = std::make_shared<FakeKernelStats>();
    std::shared_ptr<FakeThermalSensors> thermal = std::make_shared<FakeThermalSensors>();
    CPUMonitor monitor{QStringLiteral("/nonexistent"), kernel, thermal};
};

void expectLoad(const CPUStats& s, double user, double system, double idle, double nice) {
    EXPECT_DOUBLE_EQ(s.user, user);
    EXPECT_DOUBLE_EQ(s.system, system);
    EXPECT_DOUBLE_EQ(s.idle, idle);
    EXPECT_DOUBLE_EQ(s.nice, nice);
}

}  // namespace

TEST(CPUMonitor, FirstCallIsIdleThenFractionsOfTheTickDeltas) {
    Rig rig;
    const CpuTimes start = ticks(1000, 200, 300, 5000);
    rig.kernel->setTicks(start, std::vector<CpuTimes>(8, start));
    rig.kernel->loads = velnor::platform::LoadAverages{1.5, 1.25, 0.75};

    // Counting the processors first takes no baseline.
    EXPECT_EQ(rig.monitor.onlineProcessors(), 8u);
    const CPUStats first = rig.monitor.sample();
    EXPECT_FALSE(first.coversInterval);
    expectLoad(first, 0, 0, 1, 0);
    EXPECT_EQ(first.perCore, std::vector<double>(8, 0.0));
    EXPECT_EQ(first.loadAverage, (LoadAverage{1.5, 1.25, 0.75}));
    EXPECT_EQ(first.busyFraction(), 0.0);

    // user 30, system 10, idle 50, nice 10; processor 3 does nothing.
    std::vector<CpuTimes> cores(8, plus(start, 30, 10, 10, 50));
    cores[3] = start;
    rig.kernel->setTicks(plus(start, 30, 10, 10, 50), cores);
    const CPUStats second = rig.monitor.sample();
    EXPECT_TRUE(second.coversInterval);
    expectLoad(second, 0.3, 0.1, 0.5, 0.1);
    EXPECT_DOUBLE_EQ(second.user + second.system + second.idle + second.nice, 1.0);
    ASSERT_EQ(second.perCore.size(), 8u);
    EXPECT_DOUBLE_EQ(second.perCore[0], 0.5);
    EXPECT_EQ(second.perCore[3], 0.0);
}

TEST(CPUMonitor, FoldsInterruptsStealAndIowait) {
    Rig rig;
    const CpuTimes start{100, 0, 100, 100, 100, 100, 100, 100};
    rig.kernel->setTicks(start, {start});
    rig.monitor.sample();
    // user 10, system 10 + irq 5 + softirq 3 + steal 2, idle 40 + iowait 30.
    const CpuTimes now{110, 0, 110, 140, 130, 105, 103, 102};
    rig.kernel->setTicks(now, {now});
    const CPUStats s = rig.monitor.sample();
    expectLoad(s, 0.1, 0.2, 0.7, 0.0);
    EXPECT_DOUBLE_EQ(s.perCore[0], 0.3);
}

TEST(CPUMonitor, CountersSteppingBackwardsAddNothing) {
    Rig rig;
    const CpuTimes start{4'294'967'290ull, 50, 1000, 9000, 500, 0, 0, 0};
    rig.kernel->setTicks(start, {start});
    rig.monitor.sample();
    // iowait falls back by 400 while idle moves on by 80 and user by 20: the fall counts as 0,
    // not as a negative or a wrapped huge figure. The 64-bit counters keep going past 2^32.
    const CpuTimes now{4'294'967'310ull, 50, 1000, 9080, 100, 0, 0, 0};
    rig.kernel->setTicks(now, {now});
    const CPUStats s = rig.monitor.sample();
    expectLoad(s, 0.2, 0.0, 0.8, 0.0);
    EXPECT_DOUBLE_EQ(s.perCore[0], 0.2);

    // Everything stepping back (a counter reset) reads as no elapsed time.
    rig.kernel->setTicks(start, {start});
    const CPUStats reset = rig.monitor.sample();
    expectLoad(reset, 0, 0, 1, 0);
    EXPECT_EQ(reset.perCore, std::vector<double>{0.0});
}

TEST(CPUMonitor, IdenticalCountersGiveAnIdleMachine) {
    Rig rig;
    const CpuTimes t = ticks(10, 10, 10, 10);
    rig.kernel->setTicks(t, {t, t});
    rig.monitor.sample();
    const CPUStats s = rig.monitor.sample();
    expectLoad(s, 0, 0, 1, 0);
    EXPECT_EQ(s.perCore, (std::vector<double>{0.0, 0.0}));
}

TEST(CPUMonitor, ProcessorsGoingOnAndOffline) {
    Rig rig;
    const CpuTimes t = ticks(100, 0, 100, 800);
    const CpuTimes busier = plus(t, 40, 0, 10, 50);
    auto setIds = [&](const std::vector<int>& ids, const CpuTimes& times) {
        velnor::platform::ProcessorTicks reading;
        reading.total = times;
        reading.perProcessorRead = true;
        for (int id : ids)
            reading.perProcessor.push_back({id, times});
        rig.kernel->ticks = reading;
    };
    setIds({0, 1, 2, 3, 4, 5, 6, 7}, t);
    rig.monitor.sample();

    // Two more processors came online: no baseline for this call, real figures on the next.
    setIds({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, busier);
    EXPECT_EQ(rig.monitor.sample().perCore, std::vector<double>(10, 0.0));
    setIds({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, plus(busier, 40, 0, 10, 50));
    EXPECT_EQ(rig.monitor.sample().perCore, std::vector<double>(10, 0.5));

    // cpu2 went offline and cpu10 came online at once: the count is the same but the processors
    // are not, so nothing is compared across different processors.
    setIds({0, 1, 3, 4, 5, 6, 7, 8, 9, 10}, plus(busier, 80, 0, 20, 100));
    EXPECT_EQ(rig.monitor.sample().perCore, std::vector<double>(10, 0.0));

    // No processor lines at all after there were some: an empty list, then zeros again.
    setIds({}, t);
    EXPECT_TRUE(rig.monitor.sample().perCore.empty());
    setIds({0, 1}, t);
    EXPECT_EQ(rig.monitor.sample().perCore, std::vector<double>(2, 0.0));
}

TEST(CPUMonitor, FailedReadsKeepTheLastGoodBaseline) {
    Rig rig;
    const CpuTimes t = ticks(100, 0, 100, 800);
    rig.kernel->setTicks(t, {t, t});
    rig.monitor.sample();

    // The whole file unreadable: idle machine, no processors.
    rig.kernel->ticks.reset();
    const CPUStats failed = rig.monitor.sample();
    expectLoad(failed, 0, 0, 1, 0);
    EXPECT_TRUE(failed.perCore.empty());

    // Only the processor lines unreadable: the machine-wide figure still measures from t.
    const CpuTimes later = plus(t, 60, 0, 20, 20);
    rig.kernel->setTicks(later, {later, later});
    rig.kernel->ticks->perProcessorRead = false;
    rig.kernel->ticks->perProcessor.clear();
    const CPUStats partial = rig.monitor.sample();
    expectLoad(partial, 0.6, 0.2, 0.2, 0.0);
    EXPECT_TRUE(partial.perCore.empty());

    // Both readable again: processors measure from t (the reading before the failures), the
    // machine-wide figure from `later`.
    const CpuTimes last = plus(later, 10, 0, 0, 90);
    rig.kernel->setTicks(last, {last, last});
    const CPUStats good = rig.monitor.sample();
    expectLoad(good, 0.1, 0.0, 0.9, 0.0);
    ASSERT_EQ(good.perCore.size(), 2u);
    for (double core : good.perCore)
        EXPECT_DOUBLE_EQ(core, 0.45);  // busy 70 + 20 of 200 ticks
}

TEST(CPUMonitor, LoadAverageAndThermalStateFallbacks) {
    Rig rig;
    rig.kernel->loads.reset();
    EXPECT_EQ(rig.monitor.sample().loadAverage, (LoadAverage{0, 0, 0}));

    const std::pair<int, ThermalLevel> states[] = {
        {0, ThermalLevel::nominal},  {1, ThermalLevel::fair},    {2, ThermalLevel::serious},
        {3, ThermalLevel::critical}, {4, ThermalLevel::nominal}, {-1, ThermalLevel::nominal},
    };
    for (const auto& [raw, level] : states) {
        rig.thermal->state = raw;
        EXPECT_EQ(rig.monitor.sample().thermalState, level) << raw;
    }
}

TEST(CPUMonitor, ReadsACapturedLaptop) {
    QTemporaryDir dir;
    for (const char* file : {"proc/stat", "proc/loadavg"})
        writeFile(dir.filePath(file), [&] {
            QFile f(fixture("laptop") + "/" + file);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            return f.readAll();
        }());
    CPUMonitor monitor(dir.path(), nullptr,
                       velnor::platform::makeThermalSensors(fixture("laptop")));
    const CPUStats first = monitor.sample();
    expectLoad(first, 0, 0, 1, 0);
    EXPECT_EQ(first.perCore.size(), 8u);
    EXPECT_EQ(first.loadAverage, (LoadAverage{1.84, 1.52, 1.21}));
    EXPECT_EQ(first.thermalState, ThermalLevel::fair);

    // One second later: the machine-wide line moved by user 800 (guest 400 inside it), nice 80,
    // system 480 + irq 160 + softirq 160, idle 4000 + iowait 1120, and each of cpu0 to cpu7 by
    // an eighth of that. The guest counter is not added a second time.
    QFile f(dir.filePath("proc/stat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    QList<QByteArray> lines = text.split('\n');
    auto advance = [](QByteArray& line, const std::vector<uint64_t>& by) {
        QList<QByteArray> fields = line.split(' ');
        fields.removeAll(QByteArray());
        for (size_t i = 0; i < by.size(); ++i)
            fields[int(i) + 1] = QByteArray::number(fields[int(i) + 1].toULongLong() + by[i]);
        line = fields.join(' ');
    };
    advance(lines[0], {800, 80, 480, 4000, 1120, 160, 160, 0, 400});
    for (int i = 1; i <= 8; ++i)
        advance(lines[i], {100, 10, 60, 500, 140, 20, 20, 0, 50});
    writeFile(dir.filePath("proc/stat"), lines.join('\n'));

    const CPUStats second = monitor.sample();
    expectLoad(second, 800.0 / 6800, 800.0 / 6800, 5120.0 / 6800, 80.0 / 6800);
    ASSERT_EQ(second.perCore.size(), 8u);
    for (double core : second.perCore)
        EXPECT_DOUBLE_EQ(core, 210.0 / 850);
}

TEST(CPUMonitor, BrokenFilesGiveTheFallbackValues) {
    for (const char* machine : {"bad/empty", "bad/truncated", "bad/garbage"}) {
        SCOPED_TRACE(machine);
        CPUMonitor monitor(fixture(machine));
        for (int pass = 0; pass < 2; ++pass) {
            const CPUStats s = monitor.sample();
            expectLoad(s, 0, 0, 1, 0);
            EXPECT_TRUE(s.perCore.empty());
            EXPECT_EQ(s.loadAverage, (LoadAverage{0, 0, 0}));
            EXPECT_EQ(s.thermalState, ThermalLevel::nominal);
        }
    }
}

namespace {
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
};
}  // namespace

TEST(CPUMonitor, ADecimalCommaLocaleChangesNoFigure) {
    CPUMonitor plain(fixture("desktop"));
    const CPUStats expected = plain.sample();

    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    const std::locale savedCpp;
    const QLocale savedQt;
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // when the machine has it
    std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    CPUMonitor local(fixture("desktop"));
    const CPUStats s = local.sample();

    std::setlocale(LC_ALL, savedC.c_str());
    std::locale::global(savedCpp);
    QLocale::setDefault(savedQt);

    EXPECT_EQ(s, expected);
    EXPECT_EQ(s.loadAverage, (LoadAverage{6.02, 4.77, 3.95}));
}
