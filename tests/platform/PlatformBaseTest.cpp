/*
 * Exercises the platform's base services: text parsing, reads below a root folder, stored
 * settings, the virtual and the system scheduler, and the worker for blocking work. File-based
 * tests build their input in a temporary folder, and two settings tests reopen the same path with
 * a new store to see what lasts. The scheduler tests record the tasks that ran and compare the
 * whole list, so a missing, extra or misplaced task shows. One worker test starts a separate
 * program, because it has to observe a process quitting.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <atomic>
#include <clocale>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/RootFs.h"
#include "platform/TextParse.h"
#include "platform/UserDefaults.h"
#include "support/Files.h"
#include "support/VirtualTime.h"

using namespace velnor::platform;
using velnor::test::writeFile;

TEST(TextParse, NumbersIgnoreTheUserLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because the next setlocale call may overwrite the text the pointer refers
    // to.
    std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a decimal comma, when the locale exists
    EXPECT_EQ(parseDouble("0.75"), 0.75);
    EXPECT_EQ(parseDouble("0,75"), std::nullopt);
    EXPECT_EQ(parseInt(" -42\n"), -42);
    // This is 2^64 - 1, the largest value that fits; it must not pass through a signed or floating
    // type on the way.
    EXPECT_EQ(parseU64("18446744073709551615"), 18446744073709551615ull);
    EXPECT_EQ(parseU64("12abc"), std::nullopt);
    EXPECT_EQ(parseU64(""), std::nullopt);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TextParse, KeyedFields) {
    const std::string_view meminfo =
        "MemTotal:       16303912 kB\nMemFree:  1 kB\nMemAvailableX: 5\n";
    EXPECT_EQ(keyedU64(meminfo, "MemTotal"), 16303912u);
    // The key must match in full: the table holds only MemAvailableX, of which MemAvailable is a
    // prefix.
    EXPECT_EQ(keyedU64(meminfo, "MemAvailable"), std::nullopt);
    EXPECT_EQ(keyedValue("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
                         "PRETTY_NAME"),
              "Debian GNU/Linux 12 (bookworm)");
    // The newer reading comes first. A counter that went backwards yields 0, where a plain
    // unsigned 5 - 9 would wrap to 18446744073709551612.
    EXPECT_EQ(counterDelta(5, 9), 0u);
    EXPECT_EQ(counterDelta(9, 5), 4u);
}

TEST(RootFsTest, ReadsRelativeToTheRoot) {
    QTemporaryDir dir;
    writeFile(dir.filePath("proc/loadavg"), "0.50 0.40 0.30 1/200 1234\n");
    writeFile(dir.filePath("sys/class/x/value"), "  17 \n");
    RootFs fs(dir.path());
    ASSERT_TRUE(fs.isOpen());
    // A leading slash still means the root given to RootFs, so this reads the file written above
    // and not the machine's own /proc/loadavg.
    EXPECT_EQ(fs.read("/proc/loadavg").value_or(""), "0.50 0.40 0.30 1/200 1234\n");
    EXPECT_EQ(fs.readInt("sys/class/x/value"), 17);
    EXPECT_EQ(fs.readLine("sys/class/x/value"), "17");
    EXPECT_FALSE(fs.read("proc/missing").has_value());
    // The whole text has to be one integer; a line that merely starts with digits gives no value.
    EXPECT_EQ(fs.readInt("proc/loadavg"), std::nullopt);
    EXPECT_EQ(fs.listDir("sys/class").size(), 1u);
    EXPECT_TRUE(fs.listDir("nowhere").empty());

    // A root that does not exist is no error at construction; each read then simply finds nothing.
    RootFs missing(dir.filePath("does-not-exist"));
    EXPECT_FALSE(missing.read("proc/loadavg").has_value());
}

TEST(UserDefaultsTest, AbsentEmptyAndTypedValues) {
    QTemporaryDir dir;
    const QString path = dir.filePath("velnor.ini");
    {
        // The inner scope destroys this store before the path is opened again, so the checks after
        // it go through a store that never saw these setValue calls.
        SettingsUserDefaults d(path);
        QSignalSpy spy(&d, &UserDefaults::valueChanged);
        EXPECT_FALSE(d.contains("hiddenZones"));
        d.setValue("hiddenZones", QString());
        d.setValue("dashboardZoneOrder", QString("ab12cd34:cpu,ef56gh78:memory"));
        d.setValue("electricityRatePerKWh", 0.25);
        d.setValue("menuBarEnabled", true);
        d.setValue("velnor.theme/odd\\key", QString("x"));
        d.setValue("menuBarEnabled", true);  // equal: no signal
        // Six values are set and the last equals what is stored, which leaves five signals.
        // Storing an empty string under an absent key counts as a change.
        EXPECT_EQ(spy.count(), 5);
    }
    SettingsUserDefaults d(path);
    EXPECT_TRUE(d.contains("hiddenZones"));
    // Present but empty differs from absent: the fallback is used only for a key that was never
    // stored.
    EXPECT_EQ(d.stringValue("hiddenZones", "fallback"), "");
    EXPECT_EQ(d.stringValue("missing", "fallback"), "fallback");
    EXPECT_EQ(d.stringValue("dashboardZoneOrder"), "ab12cd34:cpu,ef56gh78:memory");
    EXPECT_DOUBLE_EQ(d.doubleValue("electricityRatePerKWh", 0.12), 0.25);
    EXPECT_TRUE(d.boolValue("menuBarEnabled", false));
    // QSettings gives slashes and backslashes in keys a meaning of their own, so the store must
    // bring such a key back unaltered, both here and in keys().
    EXPECT_EQ(d.stringValue("velnor.theme/odd\\key"), "x");
    EXPECT_TRUE(d.keys().contains("velnor.theme/odd\\key"));
    d.remove("hiddenZones");
    EXPECT_FALSE(d.contains("hiddenZones"));
}

TEST(UserDefaultsTest, UnreadableFileIsKeptAside) {
    QTemporaryDir dir;
    const QString path = dir.filePath("velnor.ini");
    writeFile(path, "[General\nbroken=\"unterminated\n\x01\x02");
    SettingsUserDefaults d(path);
    // An empty path means no copy was reported; a reported one must name an existing file.
    if (!d.corruptCopyPath().isEmpty()) {
        EXPECT_TRUE(QFile::exists(d.corruptCopyPath()));
    }
    d.setValue("k", 1);  // writing afterwards must not crash
    EXPECT_EQ(d.intValue("k", 0), 1);

    MemoryUserDefaults m;
    m.setValue("velnor.history.samples", QString("not json"));
    m.setAside("velnor.history.samples");
    // setAside makes the value available under the same key with ".unreadable" appended.
    EXPECT_EQ(m.stringValue("velnor.history.samples.unreadable"), "not json");
    m.setValue("n", QString("abc"));
    // A stored value that does not convert to a number yields the caller's default, just as an
    // absent key would.
    EXPECT_EQ(m.doubleValue("n", 2.0), 2.0);
    EXPECT_EQ(m.intValue("n", 3), 3);
}

TEST(VirtualTimeTest, RunsDueTasksInOrder) {
    velnor::test::VirtualTime time;
    QObject context;
    std::vector<int> ran;
    time.after(std::chrono::milliseconds(200), &context, [&] { ran.push_back(2); });
    time.after(std::chrono::milliseconds(100), &context, [&] {
        ran.push_back(1);
        // Due at 100 + 50 = 150 ms, before the task at 200. This holds only if the clock stands at
        // a task's own due time while it runs; counted from the end of the advance, it would fall
        // at 300 and not run.
        time.after(std::chrono::milliseconds(50), &context, [&] { ran.push_back(3); });
    });
    const auto h = time.after(std::chrono::milliseconds(120), &context, [&] { ran.push_back(99); });
    time.cancel(h);
    const QDateTime start = time.now();
    time.advance(std::chrono::milliseconds(250));
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 2}));
    // The clock moves by the full 250 ms and does not stop at the last task, due at 200.
    EXPECT_EQ(start.msecsTo(time.now()), 250);
}

TEST(UserDefaultsTest, LargeValuesLiveInTheirOwnFileAndSurviveARestart) {
    QTemporaryDir dir;
    const QString path = dir.filePath("velnor.ini");
    const QString big(100 * 1024, QLatin1Char('x'));
    const QByteArray bigData(50 * 1024, '\x01');
    {
        SettingsUserDefaults d(path);
        d.setValue("velnor.history.samples", big);
        d.setValue("blob/with:odd key", bigData);
        d.setValue("small", QString("v"));
        EXPECT_EQ(d.stringValue("velnor.history.samples"), big);
    }
    QFile ini(path);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // 100 KiB of text and 50 KiB of data were stored, so a size under 4 KiB shows that neither is
    // in here.
    EXPECT_LT(ini.size(), 4096);  // the large values are not in the settings file
    SettingsUserDefaults d(path);
    EXPECT_TRUE(d.contains("velnor.history.samples"));
    EXPECT_EQ(d.stringValue("velnor.history.samples"), big);
    EXPECT_EQ(d.dataValue("blob/with:odd key"), bigData);
    EXPECT_TRUE(d.keys().contains("blob/with:odd key"));
    // Shrinking a value moves it back; removing it removes its file.
    d.setValue("velnor.history.samples", QString("[]"));
    EXPECT_EQ(d.stringValue("velnor.history.samples"), "[]");
    d.remove("blob/with:odd key");
    EXPECT_FALSE(d.contains("blob/with:odd key"));
    // Opened while d is still alive: the shrunken value and the removal must be visible without
    // the first store being destroyed.
    SettingsUserDefaults again(path);
    EXPECT_EQ(again.stringValue("velnor.history.samples"), "[]");
    EXPECT_FALSE(again.contains("blob/with:odd key"));
}

TEST(TextParse, ProcessorListsAreBounded) {
    struct Case {
        std::string text;
        std::vector<int> cpus;
        bool rejected;
    };
    std::string manyRanges;
    // 2000 ranges of 7 characters make 14,000 bytes, which is accepted. Since they all repeat the
    // same processors, the result must still hold each one once.
    for (int i = 0; i < 2000; ++i)
        manyRanges += "0-4095,";
    std::string hugeRanges;
    // Grows to 65,536 bytes; its upper end, 65535, also lies beyond the highest processor number.
    while (hugeRanges.size() < 64 * 1024)
        hugeRanges += "0-65535,";
    // The list 0-4095 has to equal this vector, so kMaxCpus is 4096 and the case "0-4096" is one
    // past the end.
    std::vector<int> all(kMaxCpus);
    for (int i = 0; i < kMaxCpus; ++i)
        all[size_t(i)] = i;
    // A rejected part does not discard the rest: "3-1,7" sets the flag yet keeps 7, and "1,,x,2"
    // keeps 1 and 2.
    const Case cases[] = {
        {"0-3,8,10-11\n", {0, 1, 2, 3, 8, 10, 11}, false},
        {"", {}, false},
        {"5", {5}, false},
        {"2,0-1,1", {0, 1, 2}, false},  // each processor once, ascending
        {"9223372036854775807", {}, true},
        {"0-9223372036854775807", {}, true},
        {"18446744073709551615-0", {}, true},
        {"3-1,7", {7}, true},  // descending
        {"0-4096", {}, true},
        {"-1", {}, true},
        {"1,,x,2", {1, 2}, true},
        {manyRanges, all, false},
        {hugeRanges, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        bool rejected = false;
        EXPECT_EQ(parseCpuList(c.text, &rejected), c.cpus);
        EXPECT_EQ(rejected, c.rejected);
    }
}

TEST(ThreadPoolWorkerTest, StuckWorkNeverHoldsUpQuitting) {
    // The application object waits for the global pool when it is destroyed; work stuck in a
    // read must not be there.
    std::promise<void> release;
    // The work captures its future and flag by value, so it holds its own share of both and does
    // not depend on this function's locals.
    const std::shared_future<void> released = release.get_future().share();
    const auto started = std::make_shared<std::atomic<bool>>(false);
    QObject context;
    threadPoolWorker().run(
        [released, started] {
            *started = true;
            released.wait();
        },
        &context, [] {});
    // Waits until the work is really running, so that the check below is made while it is blocked.
    while (!*started)
        std::this_thread::yield();
    // With a timeout of 0 this is true only if the global pool is idle at this moment, which shows
    // the blocked work runs elsewhere.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(0));
    // Must follow the check: work released earlier could have finished by then, and an idle pool
    // would prove nothing.
    release.set_value();
}

// A quit while work runs on the pool, in a program of its own so that the sanitizers watch its
// end: the application object is destroyed, then the work ends, either at once or only after the
// program's end has destroyed its static objects (when it reads the tables a device-facts and an
// installed-applications read use). No completion comes after the quit, and nothing the quit
// destroyed is touched.
TEST(ThreadPoolWorkerTest, WorkEndingAfterTheQuitTouchesNothingTheQuitDestroyed) {
    QTemporaryDir folder;
    // One entry that reaches none of the tables, and one whose program is started through `env`
    // and a shell.
    writeFile(folder.filePath("plain/plain.desktop"),
              "[Desktop Entry]\nType=Application\nName=Plain\nExec=/nonexistent/plain\n");
    writeFile(folder.filePath("launched/launched.desktop"),
              "[Desktop Entry]\nType=Application\nName=Launched\nExec=env -u HOME /bin/sh -c "
              "true\n");
    struct Case {
        QStringList arguments;
        QStringList lines;
    };
    // The first argument selects what the child does, and the lines are its entire expected
    // output. "delivered after 0" means that no completion arrived once the application had quit.
    const Case cases[] = {
        {{"completions"}, {"delivered before 1", "delivered after 0"}},
        {{"tables", folder.path()}, {"delivered before 1", "ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.first().toStdString());
        QProcess child;
        // The child inherits the whole environment, but the insert below replaces any ASAN_OPTIONS
        // already set there.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The work left running at the end is kept on purpose.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(VELNOR_QUIT_WITH_WORK), c.arguments);
        ASSERT_TRUE(child.waitForFinished(60'000));
        // Read before the checks so that each failure can show it; sanitizers write their reports
        // to standard error by default.
        const std::string errors = child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << errors;
        EXPECT_EQ(child.exitCode(), 0) << errors;
        EXPECT_EQ(child.readAllStandardOutput().trimmed().toStdString(),
                  c.lines.join('\n').toStdString())
            << errors;
    }
}

// The real scheduler: tasks run once, in the order they fall due; a cancelled task, a task whose
// context is gone and a task cancelled by an earlier one never run; a task may schedule another.
TEST(SystemSchedulerTest, RunsDueTasksOnceAndHonoursCancelAndContext) {
    SystemScheduler scheduler;
    QObject context;
    // Held by pointer so that the context can be destroyed while its task is still pending.
    auto gone = std::make_unique<QObject>();
    QStringList ran;
    using std::chrono::milliseconds;
    scheduler.after(milliseconds(300), &context, [&] { ran << "300"; });
    scheduler.after(milliseconds(0), &context, [&] {
        ran << "0";
        scheduler.after(milliseconds(5), &context, [&] { ran << "0+5"; });
    });
    const auto cancelled =
        scheduler.after(milliseconds(100), &context, [&] { ran << "cancelled"; });
    scheduler.after(milliseconds(100), gone.get(), [&] { ran << "gone"; });
    const auto cancelledByTask =
        scheduler.after(milliseconds(400), &context, [&] { ran << "cancelled by task"; });
    scheduler.after(milliseconds(200), &context, [&] {
        ran << "200";
        // Runs at 200 ms, well before the cancelled task's 400 ms, so a pending task is withdrawn
        // from inside another one.
        scheduler.cancel(cancelledByTask);
    });
    // The last task doubles as the end mark: by the time it runs, all the others have passed their
    // due time, so one that is missing from the list was really dropped.
    scheduler.after(milliseconds(600), &context, [&] { ran << "600"; });
    scheduler.cancel(cancelled);
    scheduler.cancel(cancelled);  // twice is harmless
    gone.reset();

    QElapsedTimer waited;
    waited.start();
    // The limit of 5 s ends the loop if the last task never runs; the comparison below then fails.
    while (!ran.contains("600") && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    // One more pass gives a task that would wrongly run a second time the chance to show up in the
    // list.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (QStringList{"0", "0+5", "200", "300", "600"}));
}
