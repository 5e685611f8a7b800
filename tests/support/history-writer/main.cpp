// Records and saves history samples into a settings file, as a second copy of the app on the
// same home folder would: "history-writer <settings file> <samples> <first date offset in ms>".
// It prints "ready", waits for a line on its input, then records each sample and saves at once
// (five virtual minutes apart, starting at the offset from a fixed day), and prints "done".

#include <QCoreApplication>
#include <QTextStream>
#include <chrono>
#include <cstdio>

#include "insights/HistoryService.h"
#include "platform/UserDefaults.h"
#include "support/FakeIdleTime.h"
#include "support/VirtualTime.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const int count = args[2].toInt();
    const QDateTime day(QDate(2025, 6, 10), QTime(12, 0), Qt::UTC);
    velnor::test::VirtualTime time{day.addMSecs(args[3].toLongLong())};
    velnor::test::FakeIdleTime idle;
    velnor::platform::SettingsUserDefaults defaults(args[1]);
    velnor::insights::HistoryService history(defaults, idle, time, time);
    history.load();

    std::puts("ready");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 3;
    for (int i = 0; i < count; ++i) {
        history.record({}, {}, {});
        time.advance(std::chrono::minutes(5));
    }
    std::puts("done");
    std::fflush(stdout);
    return 0;
}
