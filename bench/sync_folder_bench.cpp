// The sync folder's file work at the sizes the remote monitor uses: rescans of an unchanged
// folder, one registry write and one publish (fetch plus save of a whole record, as two
// operations and as the store's one step). The work runs
// inline on the benchmark thread, so its CPU time is all counted.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "platform/linux/SyncFolderRecordStore.h"
#include "support/VirtualTime.h"

namespace {

using namespace velnor::platform;
using velnor::test::VirtualTime;

QJsonObject registryEntry(int i) {
    return QJsonObject{
        {"name", QString("Device %1").arg(i)},
        {"model", "ThinkPad X1 Carbon Gen 11"},
        {"lastSeen", 786000000.0 + i},
        {"identifier", QString("0F1E2D3C-AAAA-BBBB-CCCC-%1").arg(i, 12, 10, QChar('0'))}};
}

void BM_KeyValueRescanOfFiftyUnchangedFiles(benchmark::State& state) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("keyvalue"));
    for (int i = 0; i < 50; ++i) {
        const QString id = QString("DEVICE-%1").arg(i);
        QJsonObject entries;
        entries.insert("velnor.device." + id,
                       QJsonObject{{"t", 1765000000000.0}, {"v", registryEntry(i)}});
        QFile f(dir.filePath("keyvalue/" + id + ".json"));
        f.open(QIODevice::WriteOnly);
        f.write(QJsonDocument(QJsonObject{{"format", 1}, {"device", id}, {"entries", entries}})
                    .toJson(QJsonDocument::Compact));
    }
    VirtualTime time;
    SyncFolderKeyValueStore store(dir.path(), "ME", time, time, time);
    for (auto _ : state)
        store.rescanNow();
    if (store.keys().size() != 50)
        state.SkipWithError("files not read");
}
BENCHMARK(BM_KeyValueRescanOfFiftyUnchangedFiles)->Unit(benchmark::kMicrosecond);

void BM_KeyValueRegistryWrite(benchmark::State& state) {
    QTemporaryDir dir;
    VirtualTime time;
    SyncFolderKeyValueStore store(dir.path(), "ME", time, time, time);
    int i = 0;
    for (auto _ : state) {
        store.setValue("velnor.device.ME", registryEntry(++i));
        store.synchronize();
    }
}
BENCHMARK(BM_KeyValueRegistryWrite)->Unit(benchmark::kMicrosecond);

// A record store on a fresh sync folder with the devices' zone, on virtual time.
struct RecordStoreRig {
    RecordStoreRig() {
        defaults.setValue(SyncFolder::kSettingKey, dir.path());
        store.saveZone("VelnorDevices", &context, [](int) {});
    }
    QTemporaryDir dir;
    VirtualTime time;
    MemoryUserDefaults defaults;
    SyncFolder folder{defaults, "/nonexistent"};
    SyncFolderRecordStore store{folder, time, time, time};
    QObject context;
};

// A device's record of twenty fields of every kind.
Record deviceRecord() {
    Record record("DeviceStats", "ME");
    for (int f = 0; f < 20; ++f) {
        switch (f % 4) {
            case 0:
                record.set(QString("text%1").arg(f), QString("value %1").arg(f));
                break;
            case 1:
                record.set(QString("double%1").arg(f), 0.125 * f);
                break;
            case 2:
                record.set(QString("int%1").arg(f), qint64(1) << (f + 20));
                break;
            default:
                record.set(QString("date%1").arg(f), Record::Date{1765000000.0 + f});
                break;
        }
    }
    return record;
}

void BM_RecordPublish(benchmark::State& state) {
    RecordStoreRig rig;
    Record record = deviceRecord();
    rig.store.saveRecord("VelnorDevices", record, &rig.context, [](int) {});
    int errors = 0;
    for (auto _ : state) {
        rig.store.fetchRecord("VelnorDevices", "ME", &rig.context,
                              [&](std::optional<Record> r, int e) {
                                  errors += e;
                                  if (r)
                                      record = *r;
                              });
        record.set("double1", record.doubleValue("double1").value_or(0) + 1);
        rig.store.saveRecord("VelnorDevices", record, &rig.context, [&](int e) { errors += e; });
        rig.time.advance(std::chrono::milliseconds(0));
    }
    if (errors)
        state.SkipWithError("store answered an error");
}
BENCHMARK(BM_RecordPublish)->Unit(benchmark::kMicrosecond);

// The same publish as the store's one step: the zone's folder opened once, and the fetch of the
// file this device wrote last answered from that write.
void BM_RecordUpdate(benchmark::State& state) {
    RecordStoreRig rig;
    rig.store.saveRecord("VelnorDevices", deviceRecord(), &rig.context, [](int) {});
    int errors = 0;
    for (auto _ : state) {
        rig.store.updateRecord(
            "VelnorDevices", "ME",
            [](std::optional<Record> fetched) {
                Record record = fetched ? std::move(*fetched) : deviceRecord();
                record.set("double1", record.doubleValue("double1").value_or(0) + 1);
                return record;
            },
            &rig.context, [&](int e) { errors += e; });
        rig.time.advance(std::chrono::milliseconds(0));
    }
    if (errors)
        state.SkipWithError("store answered an error");
}
BENCHMARK(BM_RecordUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
