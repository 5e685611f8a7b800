/*
 * Looks up program icons through a supplied loader and remembers the answers in
 * least-recently-used order. A hash finds an entry by key, and each entry holds an iterator to its
 * key in the order list, so a hit can be moved without searching. Both containers change together
 * under one mutex and must hold the same keys.
 */
#include "features/processes/view/AppIconCache.h"

#include "platform/InstalledApps.h"
#include "platform/gui/AppIconSource.h"

namespace velnor::screens {

AppIconCache::AppIconCache(Loader loader) : loader_(std::move(loader)) {
    entries_.reserve(kCapacity + 1);
}

AppIconCache::Loader AppIconCache::installedAppsLoader(const platform::InstalledApps& apps) {
    platform::ensureIconThemeFallback();
    return [&apps](const QString& path, const std::optional<QString>& sandboxAppID) {
        return platform::installedAppIcon(apps, path, sandboxAppID, kIconPixels);
    };
}

QString AppIconCache::cacheKey(const QString& path, const std::optional<QString>& sandboxAppID) {
    if (!sandboxAppID)
        return path;
    // The separator keeps pairs such as "a" + "bc" and "ab" + "c" apart.
    return *sandboxAppID + QChar(u'\0') + path;
}

std::optional<QImage> AppIconCache::icon(const QString& path,
                                         const std::optional<QString>& sandboxAppID) {
    const QString key = cacheKey(path, sandboxAppID);
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        // Splicing moves the node without invalidating the stored iterator, so the entry needs no
        // update.
        order_.splice(order_.end(), order_, it->position);
        if (it->image.isNull())
            return std::nullopt;
        return it->image;
    }
    std::optional<QImage> loaded = loader_ ? loader_(path, sandboxAppID) : QImage();
    if (!loaded)
        return std::nullopt;  // not ready: ask again next time
    order_.push_back(key);
    entries_.insert(key, Entry{*loaded, std::prev(order_.end())});
    // Runs after the insertion, so the cache briefly holds one entry over capacity; the newest key
    // is at the back and survives.
    while (qsizetype(order_.size()) > kCapacity) {
        entries_.remove(order_.front());
        order_.pop_front();
    }
    if (loaded->isNull())
        return std::nullopt;
    return loaded;
}

qsizetype AppIconCache::count() const {
    std::lock_guard lock(mutex_);
    return qsizetype(order_.size());
}

QStringList AppIconCache::lruOrder() const {
    std::lock_guard lock(mutex_);
    return QStringList(order_.begin(), order_.end());
}

}  // namespace velnor::screens
