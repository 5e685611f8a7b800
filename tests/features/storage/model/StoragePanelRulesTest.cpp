/*
 * Checks the plain functions behind the storage panel: how a file name turns into a symbol and a
 * tint, how a size picks a colour or a bar length, and how counts become text. Most tests walk a
 * small table and append the input to a failure message, so a broken row names itself. No scanner,
 * widget or real file takes part.
 */
#include <gtest/gtest.h>

#include "features/storage/model/StoragePanelRules.h"
#include "storage/FileExtension.h"

using namespace velnor;
using namespace velnor::ui::storageui;

// The extension is the lower-cased text after the last dot, so "archive.tar.GZ" gives "gz". A
// leading dot counts like the others, and a trailing dot gives an empty string.
TEST(StoragePanelRules, FileExtension) {
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"clip.MOV", "mov"},   {"archive.tar.GZ", "gz"}, {"README", ""},
        {".bashrc", "bashrc"}, {"trailing.", ""},        {"a.b.Xcodeproj", "xcodeproj"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(storage::fileExtension(QString::fromUtf8(c.name)), QString(c.extension))
            << c.name;
}

TEST(StoragePanelRules, SymbolAndTintByExtension) {
    // Puts one value in both halves of the pair, for tints that do not differ between them.
    const auto fixed = [](quint32 hex) { return Tint::of(theme::ColorPair(hex, hex)); };
    // Symbol and tint are separate answers: "movie.hevc" shares the film symbol with "clip.MOV"
    // but has the secondary tint.
    const struct {
        const char* name;
        const char* symbol;
        Tint tint;
    } cases[] = {
        {"clip.MOV", "film", fixed(0xFF6B35)},
        {"movie.hevc", "film", Tint::secondary()},
        {"song.flac", "music.note", fixed(0x3D9BFF)},
        {"voice.opus", "music.note", Tint::secondary()},
        {"shot.JPG", "photo", fixed(0xFF9F0A)},
        {"scan.tiff", "photo", Tint::secondary()},
        {"backup.zip", "archivebox", Tint::of(systemBrown())},
        {"logs.tar.bz2", "archivebox", Tint::secondary()},
        {"image.xz", "archivebox", Tint::secondary()},
        {"Installer.dmg", "shippingbox", fixed(0x5FD9B5)},
        {"paper.pdf", "doc.richtext", Tint::of(velnor::ui::tiles::systemRed())},
        {"Tool.app", "app.fill", fixed(0x0A84FF)},
        {"Big.xcworkspace", "hammer", Tint::secondary()},
        {"disk-image", "doc", Tint::secondary()},
        {"data.bin", "doc", Tint::secondary()},
    };
    for (const auto& c : cases) {
        // Nothing creates these paths, so the expected results must follow from the name alone.
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/home/u/") + c.name);
        EXPECT_EQ(fileSymbolName(url), QString(c.symbol)) << c.name;
        EXPECT_EQ(fileTint(url), c.tint) << c.name;
    }
}

TEST(StoragePanelRules, SizeColoursAreStrict) {
    // Each limit is tried at its exact value and one above: 10'000'000'000 is still orange,
    // 10'000'000'001 is red.
    const struct {
        qint64 size;
        Tint tint;
    } cases[] = {
        {10'000'000'001, Tint::of(velnor::ui::tiles::systemRed())},
        {10'000'000'000, Tint::of(velnor::ui::tiles::systemOrange())},
        {1'000'000'001, Tint::of(velnor::ui::tiles::systemOrange())},
        {1'000'000'000, Tint::of(systemYellow())},
        {100'000'001, Tint::of(systemYellow())},
        {100'000'000, Tint::primary()},
        {5'000'000, Tint::primary()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sizeTint(c.size), c.tint) << c.size;
}

TEST(StoragePanelRules, ProgressBarAndRowBars) {
    // The fraction is the count over 1,200,000, held at 0.97: 600,000 gives 0.5, while 5,000,000
    // would give over 4. With the flag false it is 0 whatever the count.
    EXPECT_DOUBLE_EQ(scanProgress(true, 600'000), 0.5);
    EXPECT_DOUBLE_EQ(scanProgress(true, 1'164'000), 0.97);
    EXPECT_DOUBLE_EQ(scanProgress(true, 5'000'000), 0.97);
    EXPECT_DOUBLE_EQ(scanProgress(true, 0), 0);
    EXPECT_DOUBLE_EQ(scanProgress(false, 600'000), 0);

    EXPECT_DOUBLE_EQ(sizeBarFraction(800, 800), 1.0);
    EXPECT_DOUBLE_EQ(sizeBarFraction(400, 800), 0.5);
    EXPECT_DOUBLE_EQ(sizeBarFraction(7, 0), 7.0);  // divisor taken as 1
    // A negative divisor also becomes 1, and the result is not held to 1.0.
    EXPECT_DOUBLE_EQ(sizeBarFraction(7, -3), 7.0);
}

TEST(StoragePanelRules, CountTexts) {
    // A fixed locale keeps the separators independent of the machine running the test.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // Takes no locale, so 1200 appears without a separator.
    EXPECT_EQ(largeFilesSummary(1200), QString("1200 files \u2265 5 MB"));
    EXPECT_EQ(itemsScannedText(1'234'567, us), QString("1,234,567 items scanned"));
    EXPECT_EQ(filesExaminedText(600'000, us), QString("600,000 files examined"));
    EXPECT_EQ(groupedItemsText(1'000, us), QString("1,000 items"));
    // The count texts have no singular form.
    EXPECT_EQ(largeFilesSummary(1), QString("1 files \u2265 5 MB"));
    EXPECT_EQ(itemsScannedText(1, us), QString("1 items scanned"));
    EXPECT_EQ(filesExaminedText(1, us), QString("1 files examined"));
    EXPECT_EQ(groupedItemsText(1, us), QString("1 items"));
    EXPECT_EQ(groupedItemsText(0, us), QString("0 items"));
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(groupedCount(1'234'567, de), QString("1.234.567"));
}

TEST(StoragePanelRules, OneLine) {
    // Each break or tab becomes one space without merging, so "\r\t" leaves two.
    EXPECT_EQ(oneLine(QStringLiteral("a\nb\r\tc\u2028d")), QString("a b  c d"));
    EXPECT_EQ(oneLine(QStringLiteral("<b>x</b>")), QString("<b>x</b>"));
}
