#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <map>

#include "platform/linux/SyncFolderKeyValueStore.h"
#include "support/Files.h"
#include "support/VirtualTime.h"

using namespace velnor::platform;
using velnor::test::readFile;
using velnor::test::VirtualTime;
using velnor::test::writeFile;
using namespace std::chrono_literals;

namespace {

// Writes of one key by devices on one folder, a minute apart, each device seeing the ones before.
struct Step {
    char device;
    enum { Set, Fill, Remove } what;
    const char* value = "";
};

std::optional<QString> afterSteps(const std::vector<Step>& steps,
                                  const std::map<char, QString>& ids) {
    QTemporaryDir dir;
    VirtualTime time;
    std::map<char, std::unique_ptr<SyncFolderKeyValueStore>> stores;
    for (const auto& [device, id] : ids)
        stores[device] =
            std::make_unique<SyncFolderKeyValueStore>(dir.path(), id, time, time, time);
    for (const Step& step : steps) {
        time.advance(1min);
        for (auto& [device, store] : stores)
            store->rescanNow();
        SyncFolderKeyValueStore& store = *stores[step.device];
        switch (step.what) {
            case Step::Set:
                store.setString("k", step.value);
                break;
            case Step::Fill:
                store.fillValue("k", QString::fromUtf8(step.value));
                break;
            case Step::Remove:
                store.remove("k");
                break;
        }
        store.synchronize();
    }
    SyncFolderKeyValueStore reader(dir.path(), "READER", time, time, time);
    for (auto& [device, store] : stores) {
        store->rescanNow();
        EXPECT_EQ(store->string("k"), reader.string("k")) << device;
    }
    return reader.string("k");
}

}  // namespace

// A fill decides a key only where no value was written since its newest removal, and then the
// first fill written after that removal stays, whichever device's name sorts first.
TEST(SharedFills, AFillNeverReplacesAWrittenValueAndTheFirstStays) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"a value written before", {{'A', Step::Set, "v"}, {'B', Step::Fill, "f"}}, "v"},
        {"a value written after", {{'B', Step::Fill, "f"}, {'A', Step::Set, "v"}}, "v"},
        {"the first fill stays", {{'A', Step::Fill, "a"}, {'B', Step::Fill, "b"}}, "a"},
        {"a fill after a removal counts",
         {{'A', Step::Set, "v"}, {'B', Step::Remove}, {'A', Step::Fill, "a"}},
         "a"},
        {"a removal after a fill removes it", {{'A', Step::Fill, "a"}, {'B', Step::Remove}}, {}},
        // B's fill takes the place of B's own removal, and still stands for it.
        {"only fills after the newest removal count",
         {{'A', Step::Fill, "a"}, {'B', Step::Remove}, {'B', Step::Fill, "b"}},
         "b"},
        {"this device's own value stays", {{'A', Step::Set, "v"}, {'A', Step::Fill, "f"}}, "v"},
    };
    for (const Case& c : cases) {
        for (const auto& ids : {std::map<char, QString>{{'A', "A"}, {'B', "B"}},
                                std::map<char, QString>{{'A', "B"}, {'B', "A"}}}) {
            SCOPED_TRACE(std::string(c.what) + ", A named " + ids.at('A').toStdString());
            EXPECT_EQ(afterSteps(c.steps, ids), c.expected);
        }
    }
}

// A fill is written in the format the earlier versions read (as a value of its time), and a value
// an earlier version wrote at time 0, the gap fill of then, is read as a fill: the first there is,
// two of them settled as those versions did, by the greater device name.
TEST(SharedFills, FillsOfEarlierVersionsAreFillsAndTheFormatStaysTheFirst) {
    QTemporaryDir dir;
    VirtualTime time;
    for (const char* device : {"OLD-A", "OLD-B"})
        writeFile(dir.filePath(QString("keyvalue/%1.json").arg(device)),
                  QString(R"({"format":1,"device":"%1","entries":{"k":{"t":0,"v":"%1"}}})")
                      .arg(device)
                      .toUtf8());
    SyncFolderKeyValueStore a(dir.path(), "ZZZ", time, time, time);
    EXPECT_EQ(a.string("k"), "OLD-B");
    a.fillValue("k", "new");
    a.synchronize();
    EXPECT_EQ(a.string("k"), "OLD-B");
    EXPECT_EQ(SyncFolderKeyValueStore(dir.path(), "READER", time, time, time).string("k"), "OLD-B");

    const QJsonObject file = QJsonDocument::fromJson(readFile(a.ownFilePath())).object();
    EXPECT_EQ(file["format"].toInt(), 1);
    const QJsonObject entry = file["entries"].toObject()["k"].toObject();
    EXPECT_EQ(entry["t"].toDouble(), double(time.now().toMSecsSinceEpoch()));
    EXPECT_EQ(entry["v"].toString(), "new");

    // Once the old one is removed, the fill written after the removal decides.
    time.advance(1min);
    a.remove("k");
    time.advance(1min);
    a.fillValue("k", "after");
    a.synchronize();
    EXPECT_EQ(SyncFolderKeyValueStore(dir.path(), "READER", time, time, time).string("k"), "after");
}

// A fill says what this device found missing in one folder: a move to another folder leaves it
// behind, where a value this device wrote goes along.
TEST(SharedFills, AFillStaysInTheFolderItWasWrittenIn) {
    QTemporaryDir first, second;
    VirtualTime time;
    SyncFolderKeyValueStore a(first.path(), "A", time, time, time);
    a.fillValue("name", "Ada");
    a.setString("theme", "dusk");
    a.synchronize();
    time.advance(1min);
    SyncFolderKeyValueStore(second.path(), "B", time, time, time).fillValue("name", "Bob");
    time.advance(1min);

    a.setRoot(second.path());
    EXPECT_EQ(a.string("name"), "Bob");
    EXPECT_EQ(a.string("theme"), "dusk");
    EXPECT_EQ(SyncFolderKeyValueStore(first.path(), "READER", time, time, time).string("name"),
              "Ada");
}
