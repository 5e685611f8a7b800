#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <list>
#include <mutex>
#include <optional>

namespace velnor::platform {
class InstalledApps;
}

namespace velnor::screens {

// The application icons of running programs, bounded at 256 entries with least-recently-used
// eviction. A program without an icon is kept as "no icon", so it is not looked up again at
// every redraw; it counts toward the bound like any other entry. A hit touches no file. Lookups
// from any thread are serialised by a mutex; the loader runs inside the lock.
class AppIconCache {
public:
    static constexpr qsizetype kCapacity = 256;
    // The pixel size icons are loaded at: the table's 24-point frame at a device pixel ratio of 2.
    static constexpr int kIconPixels = 48;

    // The icon of a path (for a sandboxed process, of its sandbox id): an image, a null image for
    // "no icon", or nothing when the source cannot answer yet (its index is still being built);
    // that answer is not cached.
    using Loader = std::function<std::optional<QImage>(const QString& path,
                                                       const std::optional<QString>& sandboxAppID)>;

    explicit AppIconCache(Loader loader);
    AppIconCache(const AppIconCache&) = delete;
    AppIconCache& operator=(const AppIconCache&) = delete;

    // The loader of the running desktop: the icon of the installed application whose program is
    // the path, or the entry the sandbox id names, through `apps`, which must outlive the cache.
    static Loader installedAppsLoader(const platform::InstalledApps& apps);

    // The icon for an executable path; none when the program has no icon or the source is not
    // ready. A sandboxed process's entry is keyed by its sandbox id and the path together.
    std::optional<QImage> icon(const QString& path,
                               const std::optional<QString>& sandboxAppID = std::nullopt);

    qsizetype count() const;
    // The cached keys, least recently used first.
    QStringList lruOrder() const;
    // The key of a lookup: the path, or the sandbox id, a NUL and the path.
    static QString cacheKey(const QString& path, const std::optional<QString>& sandboxAppID);

private:
    struct Entry {
        QImage image;  // null: no icon
        std::list<QString>::iterator position;
    };

    Loader loader_;
    mutable std::mutex mutex_;
    std::list<QString> order_;  // least recently used first
    QHash<QString, Entry> entries_;
};

}  // namespace velnor::screens
