// Another device's file in the sync folder, read by a rescan.

#include "FuzzSupport.h"
#include "platform/linux/EmbeddedKeyValueStore.h"

using namespace velnor;

namespace {
std::unique_ptr<QTemporaryDir> folder;
std::unique_ptr<platform::EmbeddedKeyValueStore> store;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApp();
    folder = std::make_unique<QTemporaryDir>();
    store = std::make_unique<platform::EmbeddedKeyValueStore>(folder->path(),
                                                              QStringLiteral("this-device"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = store->folder() + QStringLiteral("/keyvalue/other-device.json");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    store->rescan();
    for (const QString& key : store->keys())
        (void)store->value(key);
    return 0;
}
