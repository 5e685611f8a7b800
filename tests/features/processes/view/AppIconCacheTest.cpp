/*
 * Exercises the cache of app icons and the lookup that fills it. The cache asks its loader on a
 * miss and keeps up to 256 answers, evicting the one unused for longest; a found icon and a
 * definite absence are both kept, while an answer of not ready is not. Some tests use a loader
 * that counts its calls, another the loader built on the installed-apps index with files on disk,
 * and the last checks how an entry's icon text is classed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "features/processes/view/AppIconCache.h"
#include "platform/InstalledApps.h"
#include "platform/gui/AppIconSource.h"
#include "support/FakeInstalledApps.h"

using namespace velnor::screens;
using velnor::platform::InstalledApp;

namespace {

QImage square(QRgb color, int size = 16) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// A loader that counts its calls: paths ending in "none" have no icon; while `ready` is false it
// cannot answer.
struct CountingLoader {
    QStringList asked;
    bool ready = true;

    AppIconCache::Loader loader() {
        return [this](const QString& path, const std::optional<QString>& sandbox) {
            // Logged before the ready check, so attempts that got no answer count too. The logged
            // text is the cache key, which for a process without a sandbox id is the plain path;
            // the tests rely on that when they count paths.
            asked << AppIconCache::cacheKey(path, sandbox);
            // An empty optional means ask again later; an optional holding a null image, as for
            // paths ending in none, means there is no icon.
            if (!ready)
                return std::optional<QImage>();
            if (path.endsWith(QLatin1String("none")))
                return std::optional<QImage>(QImage());
            return std::optional<QImage>(square(qRgb(10, 20, 30)));
        };
    }
};

QString p(int i) {
    return QStringLiteral("/usr/bin/p%1").arg(i);
}

TEST(AppIconCache, KeepsTheMostRecentlyUsedPathsUpTo256) {
    CountingLoader source;
    AppIconCache cache(source.loader());
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(cache.icon(p(i)));
    EXPECT_EQ(cache.count(), 256);
    EXPECT_EQ(source.asked.size(), 256);

    // A hit asks nothing and adds nothing; it moves the path to the recent end.
    cache.icon(p(0));
    EXPECT_EQ(source.asked.size(), 256);
    EXPECT_EQ(cache.count(), 256);
    EXPECT_EQ(cache.lruOrder().last(), p(0));
    EXPECT_EQ(cache.lruOrder().first(), p(1));

    // With p0 refreshed, a new path evicts p1 (second in line before), not p0.
    cache.icon(p(256));
    EXPECT_EQ(cache.count(), 256);
    EXPECT_FALSE(cache.lruOrder().contains(p(1)));
    EXPECT_TRUE(cache.lruOrder().contains(p(0)));
    EXPECT_EQ(cache.lruOrder().first(), p(2));

    // The evicted path is looked up again.
    cache.icon(p(1));
    // Asked once when the cache was filled and once more now. Bringing p1 back into a full cache
    // pushes out p2, by then the oldest.
    EXPECT_EQ(source.asked.count(p(1)), 2);
    EXPECT_FALSE(cache.lruOrder().contains(p(2)));
}

TEST(AppIconCache, NoIconIsCachedButNotReadyIsNot) {
    CountingLoader source;
    AppIconCache cache(source.loader());
    EXPECT_FALSE(cache.icon(QStringLiteral("/bin/none")));
    EXPECT_FALSE(cache.icon(QStringLiteral("/bin/none")));
    EXPECT_EQ(source.asked.count(QStringLiteral("/bin/none")), 1) << "no icon is remembered";
    EXPECT_EQ(cache.count(), 1) << "and counts toward the bound";

    source.ready = false;
    EXPECT_FALSE(cache.icon(QStringLiteral("/bin/app")));
    EXPECT_FALSE(cache.icon(QStringLiteral("/bin/app")));
    EXPECT_EQ(source.asked.count(QStringLiteral("/bin/app")), 2) << "asked again until ready";
    EXPECT_EQ(cache.count(), 1);
    source.ready = true;
    EXPECT_TRUE(cache.icon(QStringLiteral("/bin/app")));
    EXPECT_EQ(cache.count(), 2);

    // A sandboxed process is keyed by its id and the path together.
    cache.icon(QStringLiteral("/usr/bin/bwrap"), QStringLiteral("org.example.App"));
    cache.icon(QStringLiteral("/usr/bin/bwrap"), QStringLiteral("org.example.Other"));
    cache.icon(QStringLiteral("/usr/bin/bwrap"));
    // Five entries: none, app, and the same bwrap path under two ids and without one. Keyed by
    // path alone, the sandboxed apps would share one icon.
    EXPECT_EQ(cache.count(), 5);
    cache.icon(QStringLiteral("/usr/bin/bwrap"), QStringLiteral("org.example.App"));
    EXPECT_EQ(cache.count(), 5);
}

// The desktop's loader: the entry's icon file, its theme name, or none for a missing, corrupt or
// huge file; nothing until the index is ready.
TEST(AppIconCache, InstalledAppsLoaderReadsTheEntrysIcon) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.png"));
    ASSERT_TRUE(square(qRgb(200, 0, 0), 128).save(good));
    const QString corrupt = dir.filePath(QStringLiteral("corrupt.png"));
    {
        QFile f(corrupt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A valid PNG signature followed by text, so the file passes for a PNG by its first bytes
        // and fails on decoding.
        f.write("\x89PNG\r\n\x1a\nthis is not an image");
    }
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(velnor::platform::kMaxIconFileBytes + 1));
    }
    velnor::test::FakeInstalledApps apps;
    AppIconCache cache(AppIconCache::installedAppsLoader(apps));
    // The same path is asked again after finish; had this early miss been cached, that lookup
    // would fail as well.
    EXPECT_FALSE(cache.icon(QStringLiteral("/opt/good/bin/good")));
    EXPECT_EQ(cache.count(), 0) << "not cached while the index is built";

    apps.finish({
        InstalledApp{QStringLiteral("good"), QStringLiteral("/opt/good/bin/good"), good, false},
        InstalledApp{QStringLiteral("corrupt"), QStringLiteral("/opt/c"), corrupt, false},
        InstalledApp{QStringLiteral("huge"), QStringLiteral("/opt/h"), huge, false},
        InstalledApp{QStringLiteral("missing"), QStringLiteral("/opt/m"),
                     dir.filePath(QStringLiteral("gone.png")), false},
        InstalledApp{QStringLiteral("org.example.Flat"), QString(), good, false},
    });
    const auto icon = cache.icon(QStringLiteral("/opt/good/bin/good"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), QSize(AppIconCache::kIconPixels, AppIconCache::kIconPixels));
    EXPECT_EQ(QColor(icon->pixel(10, 10)), QColor(200, 0, 0));
    // " (deleted)" after an upgrade still names the program.
    EXPECT_TRUE(cache.icon(QStringLiteral("/opt/good/bin/good (deleted)")));
    for (const char* path : {"/opt/c", "/opt/h", "/opt/m", "/usr/bin/unknown"})
        EXPECT_FALSE(cache.icon(QString::fromLatin1(path))) << path;
    // Six keys: the good path, the same path with its deleted mark, which is a key of its own, and
    // the four misses.
    EXPECT_EQ(cache.count(), 6) << "each miss is remembered";
    // The path is not in the index and the matching entry has an empty path, so the icon is found
    // through the sandbox id.
    EXPECT_TRUE(cache.icon(QStringLiteral("/usr/bin/bwrap"), QStringLiteral("org.example.Flat")));
}

TEST(AppIconSource, OriginOfAnIconValue) {
    using Kind = velnor::platform::AppIconOrigin::Kind;
    InstalledApp app;
    app.icon = QStringLiteral("/usr/share/pixmaps/x.png");
    EXPECT_EQ(velnor::platform::appIconOrigin(app).kind, Kind::file);
    // A relative path gives none instead of being resolved against the current directory.
    app.icon = QStringLiteral("relative/x.png");
    EXPECT_EQ(velnor::platform::appIconOrigin(app).kind, Kind::none);
    app.icon = QString();
    EXPECT_EQ(velnor::platform::appIconOrigin(app).kind, Kind::none);
    // A bare name counts only when an icon can be found for it, so an unknown one ends as none,
    // just like an empty text.
    app.icon = QStringLiteral("no-such-icon-anywhere-velnor");
    EXPECT_EQ(velnor::platform::appIconOrigin(app).kind, Kind::none);
}

}  // namespace
