// Opening the settings store at start: the line check of the settings file and the whole
// opening with a full history beside it (1.5 MB in a file of its own).

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/SettingsFile.h"
#include "platform/UserDefaults.h"

namespace {

using velnor::platform::SettingsUserDefaults;

// A settings folder as a long-used install leaves it: 200 settings of the usual kinds and a
// 1.5 MB value.
struct SettingsFolder {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("velnor.ini"));
    SettingsFolder() {
        SettingsUserDefaults store(path);
        for (int i = 0; i < 200; ++i) {
            const QString key = QStringLiteral("velnor.setting.%1").arg(i);
            switch (i % 4) {
                case 0:
                    store.setValue(key, QStringLiteral("A0000001:cpu,B0000002:memory,gpu, \"q\""));
                    break;
                case 1:
                    store.setValue(key, i * 0.25);
                    break;
                case 2:
                    store.setValue(key, i % 3 == 0);
                    break;
                default:
                    store.setValue(key, QByteArray(48, char(i)));
            }
        }
        store.setValue(QStringLiteral("velnor.history.samples"),
                       QString(1'500'000, QLatin1Char('7')));
    }
};

void BM_SettingsFileCheck(benchmark::State& state) {
    SettingsFolder folder;
    QFile file(folder.path);
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(velnor::platform::settingsfile::checkIni(text).keyLines);
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_SettingsFileCheck)->Unit(benchmark::kMicrosecond);

void BM_SettingsStoreOpen(benchmark::State& state) {
    SettingsFolder folder;
    for (auto _ : state) {
        SettingsUserDefaults store(folder.path);
        benchmark::DoNotOptimize(store.keys().size());
    }
}
BENCHMARK(BM_SettingsStoreOpen)->Unit(benchmark::kMillisecond);

}  // namespace
