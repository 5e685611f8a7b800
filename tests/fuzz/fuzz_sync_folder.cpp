// Another device's file in the sync folder, read by a rescan.

#include "FuzzSupport.h"
#include "platform/Clock.h"
#include "platform/linux/SyncFolderKeyValueStore.h"

using namespace velnor;

namespace {

// Declared ahead of the store that is given it, as the folder is, so that both outlive the store
// at exit.
fuzz::InlineWorker worker;
std::unique_ptr<QTemporaryDir> folder;
std::unique_ptr<platform::SyncFolderKeyValueStore> store;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApp();
    folder = std::make_unique<QTemporaryDir>();
    store = std::make_unique<platform::SyncFolderKeyValueStore>(
        folder->path(), QStringLiteral("this-device"), platform::systemClock(),
        platform::systemScheduler(), worker);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The name is fixed and differs from this-device, so each input replaces the previous one's
    // file.
    const QString path = store->root() + QStringLiteral("/keyvalue/other-device.json");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    // Closing flushes the buffered bytes, so the rescan on the next line finds the whole input on
    // disk.
    file.close();
    store->rescanNow();
    for (const QString& key : store->keys())
        (void)store->value(key);
    return 0;
}
