/*
 * Pins the rules behind the disk screen: which storage suggestions appear and what they say, how
 * the largest files are listed, and how mounted volumes are drawn. Items and volumes are built in
 * memory, so the paths need not exist. Most tests walk a table of cases on both sides of a limit
 * and pass byte counts through the decimal formatter. Expected sizes use that same formatter, so
 * these tests fix the wording and the sums around a size rather than the way a size is written.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "features/detail/model/DetailRules.h"
#include "features/detail/model/DiskRules.h"
#include "features/storage/model/StoragePanelRules.h"
#include "theme/Formatters.h"

using namespace velnor;
using namespace velnor::ui::detail;
using storage::StorageItem;
using ui::tiles::Tint;

namespace {

// The same path is stored twice, as a file URL and as encoded bytes, so both describe one file.
StorageItem item(const QString& path, qint64 size) {
    return {QUrl::fromLocalFile(path), size, QFile::encodeName(path)};
}

// Expected texts must use the same decimal units as the calls under test, or each size comparison
// would fail.
QString fb(qint64 bytes) {
    return theme::formatBytes(bytes, velnor::theme::ByteUnits::decimal);
}

// The icon identifies the rule, so a list of icons records both which rules fired and in what
// order.
QStringList icons(const QList<StorageRec>& recs) {
    QStringList out;
    for (const StorageRec& r : recs)
        out << r.icon;
    return out;
}

const QString kCaches = QStringLiteral("trash.circle.fill");
const QString kReview = QStringLiteral("doc.text.magnifyingglass");
const QString kVideos = QStringLiteral("film");
const QString kDownloads = QStringLiteral("arrow.down.circle.fill");

// An overfull volume reports 0 free bytes. The subtraction is unsigned, so 1000 - 1500 would
// otherwise wrap round to a huge number.
engine::DiskVolume volume(uint64_t total, uint64_t used, bool removable = false,
                          bool readOnly = false) {
    return {QStringLiteral("Data"),
            QStringLiteral("/mnt/data"),
            total,
            used,
            total >= used ? total - used : 0,
            removable,
            readOnly};
}

}  // namespace

// Which rules fire, at each threshold on both sides.
TEST(DiskSuggestions, RulesAtTheirThresholds) {
    // Caches, videos and downloads must exceed their limits, while the first file already counts
    // at exactly 1 GB. Rows aimed at another rule keep their first file below 1 GB so that the
    // review suggestion stays out. In the 5 GB video row, four files of 999'999'999 bytes and one
    // of 1'000'000'004 add up to exactly 5'000'000'000 and do not fire; one more byte does.
    const struct {
        const char* name;
        QList<StorageItem> items;
        qint64 caches;
        // Expected icons in display order: caches, review, videos, downloads.
        QStringList fired;
    } cases[] = {
        {"nothing", {}, 0, {}},
        {"caches at 1 GB", {}, 1'000'000'000, {}},
        {"caches above 1 GB", {}, 1'000'000'001, {kCaches}},
        {"first file at 1 GB", {item("/home/u/a.bin", 1'000'000'000)}, 0, {kReview}},
        {"first file below 1 GB", {item("/home/u/a.bin", 999'999'999)}, 0, {}},
        // Only the first file is read: a larger one further down does not count.
        {"second file only",
         {item("/home/u/a.bin", 900'000'000), item("/home/u/b.bin", 3'000'000'000)},
         0,
         {}},
        {"videos at 5 GB",
         {item("/home/u/v/a.mkv", 999'999'999), item("/home/u/v/b.mp4", 999'999'999),
          item("/home/u/v/c.avi", 999'999'999), item("/home/u/v/d.m4v", 999'999'999),
          item("/home/u/v/e.hevc", 1'000'000'004)},
         0,
         {}},
        {"videos above 5 GB, any case",
         {item("/home/u/v/clip.MOV", 999'999'999), item("/home/u/v/b.Mp4", 999'999'999),
          item("/home/u/v/c.avi", 999'999'999), item("/home/u/v/d.m4v", 999'999'999),
          item("/home/u/v/e.hevc", 1'000'000'005)},
         0,
         {kVideos}},
        // An archive of a video is no video; neither is a name that merely contains "mov".
        {"not videos",
         {item("/home/u/v/a.mp4.zip", 900'000'000), item("/home/u/v/mov", 900'000'000),
          item("/home/u/v/b.movx", 900'000'000), item("/home/u/v/c.webm", 900'000'000),
          item("/home/u/v/d.mpg", 900'000'000), item("/home/u/v/e.wmv", 900'000'000)},
         0,
         {}},
        {"downloads at 1 GB",
         {item("/home/u/Downloads/a.dmg", 600'000'000),
          item("/home/u/Downloads/b.zip", 400'000'000)},
         0,
         {}},
        {"downloads above 1 GB, at any depth",
         {item("/home/u/Downloads/a.dmg", 600'000'000),
          item("/home/u/work/Downloads/old/b.zip", 400'000'001)},
         0,
         {kDownloads}},
        // A plain substring test on the path: other folder names do not count.
        {"not downloads",
         {item("/home/u/MyDownloads/a.dmg", 600'000'000),
          item("/home/u/downloads/b.zip", 600'000'000), item("/home/u/Downloads", 600'000'000)},
         0,
         {}},
        // One file counts for videos and downloads at once.
        {"a video in Downloads",
         {item("/home/u/Downloads/talk.M4V", 5'000'000'001)},
         0,
         {kReview, kVideos, kDownloads}},
        {"all four, in order",
         {item("/home/u/Downloads/film.mov", 6'000'000'000)},
         2'000'000'000,
         {kCaches, kReview, kVideos, kDownloads}},
    };
    // The whole list is compared, so an extra suggestion or a changed order fails just as a
    // missing one does.
    for (const auto& c : cases)
        EXPECT_EQ(icons(recommendations(c.items, c.caches, velnor::theme::ByteUnits::decimal)),
                  c.fired)
            << c.name;
}

// The texts, symbols and colours of each rule.
TEST(DiskSuggestions, RuleTexts) {
    // The two files give the rules different sums. Both are videos, 6.1 GB together, but only the
    // first lies under a Downloads folder, which leaves 6 GB there.
    const QList<StorageItem> items = {item("/home/u/Downloads/season.mkv", 6'000'000'000),
                                      item("/home/u/Movies/b.mp4", 100'000'000)};
    const QList<StorageRec> recs =
        recommendations(items, 2'500'000'000, velnor::theme::ByteUnits::decimal);
    // The count is asserted first because the checks below index all four entries.
    ASSERT_EQ(recs.size(), 4);
    EXPECT_EQ(recs[0], (StorageRec{"Reclaim " + fb(2'500'000'000) + " of cache space",
                                   QString::fromUtf8("Caches and logs are safe to remove \u2014 "
                                                     "apps regenerate them as needed."),
                                   kCaches, ui::tiles::systemOrange()}));
    // The title quotes the file name and the detail names the folder holding it, both taken from
    // the first item.
    EXPECT_EQ(recs[1],
              (StorageRec{QString::fromUtf8("Review \u201Cseason.mkv\u201D"),
                          fb(6'000'000'000) + " in Downloads. Confirm you still need this file.",
                          kReview, ui::storageui::systemBlue()}));
    // The 100 MB file is included in the total, so the limit applies to the sum of the videos and
    // not to each file.
    EXPECT_EQ(recs[2],
              (StorageRec{"Video files: " + fb(6'100'000'000),
                          "Move infrequently-watched videos to an external drive or cloud.",
                          kVideos, ColorPair(0xFF9F0Au, 0xFF9F0Au)}));
    // Only the file with Downloads in its path is added here, so the figure is lower than that of
    // the videos.
    EXPECT_EQ(recs[3], (StorageRec{"Downloads folder: " + fb(6'000'000'000),
                                   "Old installers, archives, and disk images often linger here.",
                                   kDownloads, systemTeal()}));

    // A first item whose URL has no file name still makes its rule, with an empty name.
    const QList<StorageRec> bare =
        recommendations({{QUrl(QStringLiteral("file:///home/u/dir/")), 2'000'000'000, {}}}, 0,
                        velnor::theme::ByteUnits::decimal);
    // The trailing slash leaves the URL without a file name. Its size of 2 GB is still enough for
    // the review rule.
    ASSERT_EQ(bare.size(), 1);
    EXPECT_EQ(bare[0].title, QString::fromUtf8("Review \u201C\u201D"));
}

// If at least one file reaches 1 GB, the text counts those files, but the size covers the whole
// list: 1'000'000'000 + 5'000'000 gives 1'005'000'000 across the top 2. Otherwise a shorter
// sentence gives the total alone. Only the noun changes with the count; the verb stays "account".
TEST(DiskSuggestions, Summary) {
    // Both forms of the summary end with the cache size followed by this text, even when the
    // caches hold 0 bytes.
    const QString tail = QStringLiteral(" of caches and logs can be cleared without losing data.");
    // These 1500 files of 5 MB bring the list past a thousand entries, where digit grouping would
    // show. One 2 GB file is added below, making 1501 entries and 9.5 GB. The expected sum
    // multiplies in 64 bits, because 7'500'000'000 does not fit in a 32-bit int.
    QList<StorageItem> many;
    for (int i = 0; i < 1500; ++i)
        many.append(item(QStringLiteral("/home/u/f%1").arg(i), 5'000'000));
    const struct {
        const char* name;
        QList<StorageItem> items;
        qint64 caches;
        QString expected;
    } cases[] = {
        {"one big file: no plural",
         {item("/home/u/a", 1'000'000'000), item("/home/u/b", 5'000'000)},
         7'000'000,
         "1 file over 1 GB account for the bulk of your space (~" + fb(1'005'000'000) +
             " across the top 2). " + fb(7'000'000) + tail},
        {"two big files",
         {item("/home/u/a", 3'000'000'000), item("/home/u/b", 1'000'000'000),
          item("/home/u/c", 999'999'999)},
         0,
         "2 files over 1 GB account for the bulk of your space (~" + fb(4'999'999'999) +
             " across the top 3). " + fb(0) + tail},
        {"just below 1 GB",
         {item("/home/u/a", 999'999'999)},
         1'500'000'000,
         "Your top files take up about " + fb(999'999'999) + ". " + fb(1'500'000'000) + tail},
        // Counts are plain digits.
        {"no grouping", many + QList<StorageItem>{item("/home/u/big", 2'000'000'000)}, 0,
         "1 file over 1 GB account for the bulk of your space (~" +
             fb(1500 * qint64(5'000'000) + 2'000'000'000) + " across the top 1501). " + fb(0) +
             tail},
    };
    for (const auto& c : cases)
        EXPECT_EQ(storageSummary(c.items, c.caches, velnor::theme::ByteUnits::decimal), c.expected)
            << c.name;
}

// The card's body and the header hint, by scan state.
TEST(DiskSuggestions, CardStates) {
    // Existing items win over a running scan, so results stay visible during a rescan. The hint
    // needs both flags to be false.
    const struct {
        bool hasItems, scanning;
        SuggestionsBody body;
        bool hint;
    } cases[] = {
        {false, false, SuggestionsBody::beforeFirstScan, true},
        {false, true, SuggestionsBody::analyzing, false},
        {true, false, SuggestionsBody::results, false},
        {true, true, SuggestionsBody::results, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(suggestionsBody(c.hasItems, c.scanning), c.body) << c.hasItems << c.scanning;
        EXPECT_EQ(suggestionsHintShown(c.hasItems, c.scanning), c.hint) << c.hasItems << c.scanning;
    }
    // Placeholder text is checked for the two states that have no results to show.
    EXPECT_EQ(suggestionsPlaceholder(SuggestionsBody::analyzing),
              QString::fromUtf8("Analyzing your storage\u2026"));
    EXPECT_EQ(suggestionsPlaceholder(SuggestionsBody::beforeFirstScan),
              "Storage recommendations will appear here after the first scan completes. Nothing "
              "leaves your device.");
}

// The screen's own symbol and tint tables (the analyser panel's are wider).
TEST(DiskLargestFiles, SymbolAndTintByExtension) {
    // Files whose extension is not in the table share the "doc" symbol and this tint.
    const Tint secondary = Tint::secondary();
    // Uses one value for both halves of the pair, for tints that do not vary between them.
    const auto fixed = [](unsigned rgb) { return Tint::of(ColorPair(rgb, rgb)); };
    // Only the part after the last dot counts, in any case: "a.mp4.zip" is an archive and
    // "clip.MOV" a video. "README" has no extension, while "..." and "trailing." end in an empty
    // one, so all three fall back to the plain document.
    const struct {
        const char* name;
        QString symbol;
        Tint tint;
    } cases[] = {
        {"clip.MOV", "film", fixed(0xFF6B35u)},
        {"x.mkv", "film", fixed(0xFF6B35u)},
        {"a.mp4.zip", "archivebox", Tint::of(ui::storageui::systemBrown())},
        {"a.tar.gz", "archivebox", Tint::of(ui::storageui::systemBrown())},
        {"song.FLAC", "music.note", fixed(0x3D9BFFu)},
        {"raw.dng", "photo", fixed(0xFF9F0Au)},
        {"setup.dmg", "shippingbox", fixed(0x5FD9B5u)},
        {"paper.pdf", "doc.richtext", Tint::of(ui::tiles::systemRed())},
        {"Tool.app", "app.fill", fixed(0x0A84FFu)},
        {"README", "doc", secondary},
        {"notes.txt", "doc", secondary},
        {"...", "doc", secondary},
        {"trailing.", "doc", secondary},
        // Known to the panel, not to this card.
        {"clip.hevc", "doc", secondary},
        {"song.opus", "doc", secondary},
        {"logs.xz", "doc", secondary},
    };
    for (const auto& c : cases) {
        // The rules take a URL, so each name is placed in a folder first; the folder part has no
        // influence on the expected result.
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/home/u/") + QLatin1String(c.name));
        EXPECT_EQ(fileSymbol(url), c.symbol) << c.name;
        // Symbol and tint are looked up by separate calls, so an extension added to one table
        // needs its entry in the other as well.
        EXPECT_EQ(fileTint(url), c.tint) << c.name;
    }
    // A URL without a file name.
    EXPECT_EQ(fileSymbol(QUrl(QStringLiteral("file:///home/u/"))), "doc");
}

TEST(DiskLargestFiles, SizeColours) {
    // Each limit is strict: above 10 GB is red, above 1 GB orange, above 100 MB yellow, and the
    // rest keeps the primary text colour. Exactly 1'000'000'000 bytes is therefore still yellow.
    const struct {
        qint64 size;
        Tint tint;
    } cases[] = {
        {10'000'000'001, Tint::of(ui::tiles::systemRed())},
        {10'000'000'000, Tint::of(ui::tiles::systemOrange())},
        {1'000'000'001, Tint::of(ui::tiles::systemOrange())},
        {1'000'000'000, Tint::of(ui::storageui::systemYellow())},
        {100'000'001, Tint::of(ui::storageui::systemYellow())},
        {100'000'000, Tint::primary()},
        {5'000'000, Tint::primary()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileSizeTint(c.size), c.tint) << c.size;
}

// Rows shown, the link's count and the separators.
TEST(DiskLargestFiles, RowsLinkAndSeparators) {
    // Sizes fall by one byte per file, so the list is already ordered from the largest down and
    // each path is unique. Unique paths matter because the separator rule compares URLs.
    const auto files = [](int count) {
        QList<StorageItem> out;
        for (int i = 0; i < count; ++i)
            out.append(item(QStringLiteral("/home/u/f%1.bin").arg(i), 9'000'000'000 - i));
        return out;
    };
    // The counts cover a single row, short lists and lists far longer than the card can show.
    for (const int count : {1, 3, 8, 9, 200}) {
        const QList<StorageItem> items = files(count);
        // The expected number of rows is capped by the shared constant, so this test follows a
        // change to that limit.
        const qsizetype shown = std::min(count, kLargestFileRows);
        EXPECT_EQ(shownLargestFiles(items).size(), shown) << count;
        // The link counts all items rather than the visible rows: 200 files read "Show all 200".
        EXPECT_EQ(showAllText(items.size()), QStringLiteral("Show all %1").arg(count));
        // Each visible row except the last has a separator below it, so three rows give true,
        // true, false.
        for (qsizetype i = 0; i < shown; ++i)
            EXPECT_EQ(largestFileRowHasSeparator(items, i), i < shown - 1) << count << ' ' << i;
        // The index just past the visible rows must give false as well. In a short list that index
        // is also past the end of the items.
        EXPECT_FALSE(largestFileRowHasSeparator(items, shown));
    }
    // The last row is found by its URL: the same file listed twice ends the separators twice.
    QList<StorageItem> twice = files(8);
    // Row 3 now has the URL of row 7, the last one shown, so it is taken for the last row too. Row
    // 2 is unaffected.
    twice[3] = twice[7];
    EXPECT_FALSE(largestFileRowHasSeparator(twice, 3));
    EXPECT_TRUE(largestFileRowHasSeparator(twice, 2));
    // An empty list has no last row to compare with, so the rule has to answer before it reads an
    // element.
    EXPECT_FALSE(largestFileRowHasSeparator({}, 0));
}

TEST(DiskVolumes, UsageColourBarAndTexts) {
    // The caller's own colour is used up to and including 75 percent. Its two halves differ, so
    // swapping them would be noticed.
    const ColorPair disk(0x123456u, 0x654321u);
    // The fill is the used fraction times the 90-point track, held between 2 and 90. At 751 of
    // 1000 that is 67.59. At 1 of 1000 it would be 0.09, so the minimum of 2 applies. A total of 0
    // counts as a fraction of 0 instead of being divided by.
    const struct {
        const char* name;
        engine::DiskVolume volume;
        ColorPair colour;
        QString percent;
        double fill;
    } cases[] = {
        {"empty total", volume(0, 0), disk, theme::formatPercent(0, 0), 2},
        {"half", volume(1000, 500), disk, theme::formatPercent(0.5, 0), 45},
        {"75 %", volume(1000, 750), disk, theme::formatPercent(0.75, 0), 67.5},
        {"above 75 %", volume(1000, 751), amber(), theme::formatPercent(0.751, 0), 67.59},
        {"90 %", volume(1000, 900), amber(), theme::formatPercent(0.9, 0), 81},
        {"above 90 %", volume(1000, 901), red(), theme::formatPercent(0.901, 0), 81.09},
        {"nearly empty", volume(1000, 1), disk, theme::formatPercent(0.001, 0), 2},
        // Used above total: the share says so, the fill stays in its track.
        {"overfull", volume(1000, 1500), red(), theme::formatPercent(1.5, 0), 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both limits are strict: 0.75 keeps the given colour and 0.751 is amber, 0.9 is amber and
        // 0.901 red.
        EXPECT_EQ(volumeColor(c.volume, disk), c.colour);
        EXPECT_EQ(volumePercentText(c.volume), c.percent);
        // The fraction goes in unclamped, so the bar function itself has to keep 1.5 inside the
        // track.
        EXPECT_NEAR(volumeBarFill(volumeFraction(c.volume), 90), c.fill, 1e-9);
    }
    EXPECT_DOUBLE_EQ(volumeFraction(volume(1000, 1500)), 1.5);  // not clamped
    EXPECT_EQ(volumePercentText(volume(1000, 1500)), theme::formatPercent(1.5, 0));

    // Used and free add up to the total, 16 + 48 = 64 GB. The tooltip takes only the name, the
    // used size and the total from this record.
    const engine::DiskVolume v{
        "Stick", "/media/u/Stick", 64'000'000'000, 16'000'000'000, 48'000'000'000, false, false};
    EXPECT_EQ(
        volumeTooltip(v, velnor::theme::ByteUnits::decimal),
        QString::fromUtf8("Stick \u2014 ") + fb(16'000'000'000) + " used of " + fb(64'000'000'000));
    EXPECT_EQ(volumeTotalText(v, velnor::theme::ByteUnits::decimal), "of " + fb(64'000'000'000));
    // Mounted counts are written as plain digits, so 1200 appears without a thousands separator.
    EXPECT_EQ(volumesMountedText(50), "50 mounted");
    EXPECT_EQ(volumesMountedText(1200), "1200 mounted");
}

TEST(DiskVolumes, SymbolAndBadges) {
    // The symbol depends on the removable flag alone; read-only adds a badge but leaves the symbol
    // as it is. With both flags set, "Removable" comes first.
    const struct {
        bool removable, readOnly;
        QString symbol;
        QStringList badges;
    } cases[] = {
        {false, false, "internaldrive.fill", {}},
        {true, false, "externaldrive.fill", {"Removable"}},
        {false, true, "internaldrive.fill", {"Read-only"}},
        {true, true, "externaldrive.fill", {"Removable", "Read-only"}},
    };
    for (const auto& c : cases) {
        // The sizes stay the same in each case, so any difference in the result comes from the two
        // flags.
        const engine::DiskVolume v = volume(10, 5, c.removable, c.readOnly);
        EXPECT_EQ(volumeSymbol(v), c.symbol) << c.removable << c.readOnly;
        EXPECT_EQ(volumeBadges(v), c.badges) << c.removable << c.readOnly;
    }
}
