// The layout file: decoded, and when accepted applied to a store and looked up tile by tile, as
// an import does.

#include "FuzzSupport.h"
#include "platform/UserDefaults.h"
#include "zones/DashboardLayout.h"
#include "zones/RowPacking.h"

using namespace velnor;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > size_t(dashboard::kMaxLayoutFileBytes))
        return 0;
    const auto result = dashboard::decodeLayoutBundle(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!result.bundle)
        return 0;
    platform::MemoryUserDefaults defaults;
    dashboard::DashboardLayoutStore store(defaults, [] { return QStringLiteral("F0000000"); });
    store.applyLayoutBundle(*result.bundle);
    for (const dashboard::DashboardTile& tile : store.tiles()) {
        (void)store.tileSize(tile);
        (void)store.styleVariant(tile);
    }
    (void)dashboard::packRows(store.tiles(), store.tileSizesRaw(), 6);
    (void)dashboard::encodeLayoutBundle(store.currentBundle());
    return 0;
}
