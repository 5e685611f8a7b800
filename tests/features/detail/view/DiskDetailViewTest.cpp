/*
 * Runs the disk detail screen through scans, cache clears, volume changes and window states, and
 * checks the small rules behind its colours and texts. Most tests build a DiskRig, which joins the
 * scanner and trash it inherits to a sampling hub on virtual time. Scan results go in through scan
 * or progress and complete, volume figures through setVolumes, and the user's reply to a dialog
 * through a scripted prompt. The tests then read the view's accessors, or its pixels where
 * contrast or digit widths matter. A scripted reply has to be set before the click that raises the
 * prompt, because the prompt answers inside that click.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QTextDocument>

#include "features/detail/view/DetailScreenRig.h"
#include "features/detail/view/DiskCards.h"
#include "features/detail/view/DiskDetailView.h"
#include "features/storage/view/StorageSupport.h"
#include "kit/ConfirmationSheet.h"
#include "kit/Environment.h"
#include "kit/ScreenBar.h"
#include "kit/StorageControls.h"
#include "platform/gui/Symbols.h"
#include "support/FakeDesktopServices.h"
#include "support/FigureInk.h"
#include "support/InkContrast.h"
#include "support/Screenshot.h"
#include "theme/Formatters.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::test;
using namespace velnor::ui::detail;
using storage::CacheGroup;

namespace {

// Free space is total minus used in unsigned arithmetic, so used must not exceed total or it wraps
// to a huge figure. Name and mount point are fixed, so tests that need distinct rows build their
// own volumes.
engine::DiskVolume volume(uint64_t total, uint64_t used) {
    return {QStringLiteral("Root"), QStringLiteral("/"), total, used, total - used, false, false};
}

// The disk screen over a real scanner, with a prompt that answers as the test says.
struct DiskRig : ScanRig {
    // The view receives a plain yes or no: confirm arrives as true, cancel and dismiss both as
    // false.
    enum class Answer { confirm, cancel, dismiss };

    // The volumes are put in the sampler before the hub starts, because start runs the first pass
    // and the view is built on its figures. The default volume is half full, below the point where
    // the disk colour changes.
    explicit DiskRig(std::vector<engine::DiskVolume> volumes = {volume(1000, 500)}) {
        detail.samplers.disk.volumes = std::move(volumes);
        detail.start();
        // The prompt answers before it returns, so a test's click on a trash button comes back
        // with the whole flow finished. It captures the rig by pointer, so the rig has to stay
        // where it was built.
        CacheClearPrompt prompt{[this](QWidget*, const QString& title, const QString& message,
                                       CacheClearPrompt::Answer reply) {
            asked.append({title, message});
            // Runs while the view believes its dialog is open: after the texts are recorded and
            // before the reply. A test can read the pending clear here, start a scan, or even
            // destroy the view.
            if (duringPrompt)
                duringPrompt();
            reply(answer == Answer::confirm);
        }};
        // The virtual time fills both time slots, so what the screen reads as now and when its
        // timers fire move together under detail.advance.
        view = std::make_unique<DiskDetailView>(
            DiskServices{*detail.hub, *detail.theme, scanner, detail.time, detail.time, &revealer},
            prompt);
        // The widget counts as shown, with show events and isVisible working, but no window
        // appears on the desktop. The state checks depend on isVisible, which would be false for a
        // view never shown.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(900, 900);
        view->show();
        // Delivers the events posted by showing the view, so that a test's first reads see a
        // settled screen.
        QApplication::processEvents();
    }

    // New volume figures reach the screen with the hub's next disk pass.
    void setVolumes(std::vector<engine::DiskVolume> volumes) {
        detail.samplers.disk.volumes = std::move(volumes);
        // The step has to be at least as long as the hub's disk interval; a shorter one would
        // leave the old figures on screen.
        detail.advance(6s);
    }

    // Declared ahead of the view, and so destroyed after it: the hub and the theme store are still
    // alive while the view is torn down.
    DetailRig detail;
    FakeFileRevealer revealer;
    // Cancelling is the default, so a test that wants a cache moved must set confirm first.
    Answer answer = Answer::cancel;
    std::function<void()> duringPrompt;
    // One title and message pair for each prompt raised, oldest first, whatever the answer was.
    QList<QPair<QString, QString>> asked;
    std::unique_ptr<DiskDetailView> view;
};

// Sizes fall by 1000 bytes a file, from 2,000,000,000 for file0 to 1,999,999,000 for file1, so
// largest first is also the order of the numbers and no two files tie.
std::vector<storage::FoundFile> files(int count) {
    std::vector<storage::FoundFile> out;
    for (int i = 0; i < count; ++i)
        out.push_back(foundFile(QStringLiteral("file%1.mkv").arg(i), 2'000'000'000 - i * 1000));
    return out;
}

// Sizes fall by 1 MB a bucket: app0 has 90 MB, app1 89 MB, app6 84 MB. Row 0 is therefore app0,
// and the order never hangs on a tie. The count must stay below 90 for sizes to remain positive.
std::vector<std::pair<QString, storage::CacheBucketValue>> buckets(int count) {
    std::vector<std::pair<QString, storage::CacheBucketValue>> out;
    for (int i = 0; i < count; ++i)
        out.push_back(
            cacheBucket("/.cache", QStringLiteral("app%1").arg(i), 90'000'000 - i * 1'000'000, 10));
    return out;
}

// The subtitle when no scan is running and there are no files to show. It serves three states
// alike: before the first scan, after a scan without files and after a cancelled one.
const QString kThird = analyzerSubtitle(false, false);

}  // namespace

// Both limits are exclusive: 800 of 1000 used is exactly 80% and keeps the theme's colour, 801
// turns amber, 950 is still amber and 951 turns red. No volume, or one with a total of zero, falls
// back to the theme's colour.
TEST(DiskRules, DiskColourFromTheFirstVolume) {
    const ColorPair themeDisk(0x123456u, 0x654321u);
    const struct {
        std::vector<engine::DiskVolume> volumes;
        ColorPair expected;
    } cases[] = {
        {{}, themeDisk},
        {{volume(0, 0)}, themeDisk},
        {{volume(1000, 800)}, themeDisk},
        {{volume(1000, 801)}, amber()},
        {{volume(1000, 950)}, amber()},
        {{volume(1000, 951)}, red()},
        {{volume(1000, 100), volume(1000, 999)}, themeDisk},  // only the first counts
    };
    // The used bytes tell the failing case apart; an empty list prints 0, since it has no first
    // volume to read.
    for (const auto& c : cases)
        EXPECT_EQ(diskColor(c.volumes, themeDisk), c.expected)
            << (c.volumes.empty() ? 0 : c.volumes[0].usedBytes);
}

// Seven groups go in and six come out, so the divider rule is tested on the shortened list, where
// the last row is index 5 and not 6.
TEST(DiskRules, CacheRowsDividersAndTexts) {
    QList<CacheGroup> groups;
    for (int i = 0; i < 7; ++i)
        groups.append(
            {QStringLiteral("/p%1").arg(i), QStringLiteral("n%1").arg(i), 1, 1, true, {}});
    const auto listed = listedCacheGroups(groups);
    ASSERT_EQ(listed.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cacheRowHasDivider(listed, i), i < 5) << i;
    // A single row is also the last one, so it has no divider.
    EXPECT_FALSE(cacheRowHasDivider(listedCacheGroups(groups.mid(0, 1)), 0));

    // The path and the display name differ here, which shows that the message names the cache by
    // its display name.
    const CacheGroup g{"/home/u/.cache/pip", "~/.cache/pip", 2'300'000'000, 3, true, {}};
    EXPECT_EQ(cacheClearMessage(g, velnor::theme::ByteUnits::decimal),
              "~/.cache/pip\nThis will reclaim about " +
                  theme::formatBytes(qint64(2'300'000'000), velnor::theme::ByteUnits::decimal) +
                  ". Items can be restored from the Trash until you empty it.");
    EXPECT_EQ(cacheRowTooltip("~/.cache/pip"), "Move ~/.cache/pip to Trash");
    // The count is written as it stands: no digit grouping for 12345, and the same word after 1.
    EXPECT_EQ(cacheRowItemsText(12345), "12345 items");
    EXPECT_EQ(cacheRowItemsText(1), "1 items");
}

// The state table of the screen.
TEST(DiskDetailView, StateTable) {
    DiskRig rig;
    EXPECT_EQ(rig.view->screenBar()->title(), "Disk");
    // Compares everything a state decides in one go, so an element left over from the state before
    // fails as surely as a missing one. Each state below starts from the previous one on the same
    // rig, so their order matters.
    const auto check = [&](const char* state, const QString& control, const QString& subtitle,
                           bool panel, bool stats, bool lastScan, bool caches) {
        SCOPED_TRACE(state);
        const bool cancel = control == "Cancel";
        EXPECT_EQ(rig.view->cancelButton()->isVisible(), cancel);
        EXPECT_EQ(rig.view->scanButton()->isVisible(), !cancel);
        // While a scan runs the scan button is hidden, so its text means nothing and is not
        // compared.
        if (!cancel) {
            EXPECT_EQ(rig.view->scanButton()->text(), control);
        }
        EXPECT_EQ(rig.view->analyzerSubtitleText(), subtitle);
        EXPECT_EQ(rig.view->scanProgressPanelShown(), panel);
        EXPECT_EQ(rig.view->scanStatsRowShown(), stats);
        EXPECT_EQ(rig.view->lastScanLineShown(), lastScan);
        EXPECT_EQ(rig.view->shownCards().contains(rig.view->reclaimableCachesCard()), caches);
    };
    check("no scan yet", "Scan", kThird, false, false, false, false);
    EXPECT_EQ(static_cast<ui::storageui::StorageButton*>(rig.view->scanButton())->symbol(),
              "play.fill");

    // Progress needs a running scan to belong to, so the click comes first.
    rig.view->scanButton()->click();
    rig.progress(1'234'567);
    check("scanning", "Cancel", analyzerSubtitle(true, false), true, false, false, false);
    // Just the ending is compared, which leaves the way the count itself is written open.
    EXPECT_TRUE(rig.view->scanProgressCountText().endsWith(" items"));

    // Three files and two caches bring up everything a finished scan can show; the button now
    // offers a rescan and changes its symbol along with its text.
    rig.complete(1'500'000, files(3), buckets(2));
    check("completed with files", "Rescan", analyzerSubtitle(false, true), false, true, true, true);
    EXPECT_EQ(static_cast<ui::storageui::StorageButton*>(rig.view->scanButton())->symbol(),
              "arrow.clockwise");
    EXPECT_EQ(rig.view->lastScanLineText(), "Last scan now");

    // Files decide the button, the subtitle and the stats row, while a finished scan alone is
    // enough for the last-scan line. One bucket keeps the caches card up even though no file was
    // found.
    rig.view->scanButton()->click();
    rig.complete(10, {}, buckets(1));
    check("completed without files", "Scan", kThird, false, false, true, true);

    // The last-scan line survives the cancel because earlier scans did finish. The caches do not:
    // starting a scan empties the list and the cancel doesn't bring it back.
    rig.view->scanButton()->click();
    rig.progress(5);
    rig.view->cancelButton()->click();
    check("cancelled", "Scan", kThird, false, false, true, false);
}

TEST(DiskDetailView, LastScanLineKeepsCurrent) {
    DiskRig rig;
    rig.scan(10, files(1));
    EXPECT_EQ(rig.view->lastScanLineText(), "Last scan now");
    // No event but the passing of virtual time reaches the screen here, so the new text proves
    // that the line refreshes on a timer of its own.
    rig.detail.advance(5min);
    EXPECT_EQ(rig.view->lastScanLineText(), "Last scan 5 minutes ago");
    // Off screen it waits; shown again it is brought up to date at once.
    rig.view->hide();
    // Time since the scan is now 65 minutes, yet the hidden screen still says 5. Once shown it
    // gives whole hours, rounded down to 1.
    rig.detail.advance(1h);
    EXPECT_EQ(rig.view->lastScanLineText(), "Last scan 5 minutes ago");
    rig.view->show();
    QApplication::processEvents();
    EXPECT_EQ(rig.view->lastScanLineText(), "Last scan 1 hour ago");
}

// A cell is three texts in order: figure, label, caption. The Trash entry is far larger than the
// cache, 70 MB against 9 MB, so counting it by mistake would show at once in the figure.
TEST(DiskDetailView, StatCells) {
    DiskRig rig;
    rig.scan(1'234'567, files(1),
             {cacheBucket("/.cache", "pip", 9'000'000),
              cacheBucket("/.local/share/Trash/files", "old.iso", 70'000'000)});
    const auto cells = rig.view->statCells();
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(
        cells[0],
        (QStringList{theme::formatBytes(qint64(2'000'000'000), velnor::theme::ByteUnits::decimal),
                     "TOP FILES", "1 files"}));
    // The Trash can is listed apart, neither counted nor clearable.
    EXPECT_EQ(cells[1],
              (QStringList{theme::formatBytes(qint64(9'000'000), velnor::theme::ByteUnits::decimal),
                           "CLEARABLE", "1 buckets"}));
    EXPECT_EQ(cells[2][1], "SCANNED");
    EXPECT_EQ(cells[2][2], "items examined");
    ASSERT_EQ(rig.view->cacheRowPaths().size(), 1);
    EXPECT_TRUE(rig.view->cacheRowPaths()[0].endsWith("/.cache/pip"));
    // The one clearable row has a button; the Trash entry is found among the held rows instead.
    EXPECT_NE(rig.view->trashButton(0), nullptr);
    ASSERT_EQ(rig.view->heldRowPaths().size(), 1);
    EXPECT_TRUE(rig.view->heldRowPaths()[0].contains("Trash"));
}

// The stats row's texts (figures, labels and captions) read at 4.5:1 on their panel under every
// palette, light and dark, measured from the pixels, and the files' figure is system blue in its
// readable form, whatever the palette.
TEST(DiskDetailView, StatTextsReadOnTheirPanelAndTheFilesFigureIsSystemBlue) {
    // Custom anchors range from very pale to very dark, the ends where text tinted from the
    // palette would be hardest to read on its panel.
    struct Palette {
        const char* name;
        std::optional<quint32> anchor;  // a custom palette's; none: the built-in of that name
    };
    const Palette palettes[] = {{"tide", {}},        {"nocturne", {}},        {"solstice", {}},
                                {"pale", 0xFFF59Du}, {"midnight", 0x14213Du}, {"mint", 0x00FF88u}};
    for (const Palette& palette : palettes) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(palette.name) + (dark ? " dark" : " light"));
            // A new rig for each palette and appearance keeps one theme choice from leaking into
            // the next.
            DiskRig rig;
            theme::ThemeService& store = *rig.detail.theme;
            // A custom palette has to be added to the store before it can be selected; a built-in
            // one is looked up by its id among the presets.
            if (palette.anchor) {
                store.selectPreset(store.addCustomTheme(QString::fromLatin1(palette.name),
                                                        theme::Color::fromHex(*palette.anchor)));
            } else {
                for (const theme::ThemePalette& p : theme::ThemeService::presets())
                    if (p.id == QLatin1String(palette.name))
                        store.selectPreset(p);
            }
            rig.scan(1'412'000, files(5), buckets(2));
            // Painted before the labels are looked up, so their rectangles come from the layout
            // that is in the image.
            const QImage image = renderWidget(*rig.view, QSize(900, 900), dark);
            const auto cells = rig.view->statCells();
            ASSERT_EQ(cells.size(), 3);
            for (int i = 0; i < 3; ++i) {
                for (int line = 0; line < 3; ++line) {
                    const QString& text = cells[i][line];
                    // The stats row lies in the first card, above any other text like it.
                    const ui::TileText* shown = nullptr;
                    // Positions are mapped into the view because each label's own y is relative to
                    // its parent and can't be compared across cards. Of the visible labels with
                    // this text the topmost wins.
                    for (const ui::TileText* t : rig.view->findChildren<ui::TileText*>())
                        if (t->isVisible() && t->text() == text &&
                            (!shown || t->mapTo(rig.view.get(), QPoint()).y() <
                                           shown->mapTo(rig.view.get(), QPoint()).y()))
                            shown = t;
                    // Stops the test here when no label matches, since the next lines read its
                    // position and size.
                    ASSERT_NE(shown, nullptr) << text.toStdString();
                    const InkContrast read = inkContrast(
                        image, QRect(shown->mapTo(rig.view.get(), QPoint()), shown->size()));
                    EXPECT_GE(read.ratio, 4.5)
                        << text.toStdString() << ": " << read.ink.name().toStdString() << " on "
                        << read.ground.name().toStdString();
                    // Hue is compared rather than the exact colour, because a readable form may be
                    // lighter or darker than system blue itself. The tolerance of 0.02 on a scale
                    // of 0 to 1 is about 7 degrees.
                    if (i == 0 && line == 0) {
                        const QColor blue = ui::storageui::systemBlue().toQColor(dark);
                        EXPECT_NEAR(read.ink.hslHueF(), blue.hslHueF(), 0.02)
                            << read.ink.name().toStdString() << " for "
                            << blue.name().toStdString();
                    }
                }
            }
        }
    }
}

// A scan with four caches and the Trash, in a window of 1296 by 855 (the screen 1035 wide):
// the card's total and the Clearable cell count exactly the four rows with a button; the Trash
// stands apart under its own caption, with no button.
TEST(DiskDetailView, CachesCardCountsTheRowsThatCanBeCleared) {
    // The Trash entry, at 20.9 MB, is just under the smallest cache at 21 MB, so size can't be
    // what sets it apart; its folder is.
    const std::vector<std::pair<QString, storage::CacheBucketValue>> found = {
        cacheBucket("/.cache", "pip", 62'000'000, 900),
        cacheBucket("/.cache", "thumbnails", 41'100'000, 12'000),
        cacheBucket("/.cache", "mozilla", 30'000'000, 2'100),
        cacheBucket("/.cache", "fontconfig", 21'000'000, 40),
        cacheBucket("/.local/share/Trash/files", "old.iso", 20'900'000, 1),
    };
    for (const bool dark : {false, true}) {
        DiskRig rig;
        rig.scan(80'000, files(3), found);
        const QImage image = renderWidget(*rig.view, QSize(1035, 1300), dark);
        saveScreenshot(image, QStringLiteral("disk_caches_1296_%1").arg(dark ? "dark" : "light"));
        // Comes to 154.1 MB. With the Trash counted in, the total would be 175 MB.
        const qint64 clearable = 62'000'000 + 41'100'000 + 30'000'000 + 21'000'000;
        EXPECT_EQ(rig.scanner.cacheTotalSize(), clearable);
        EXPECT_EQ(rig.view->cachesTotalLabel(),
                  cachesTotalText(clearable, velnor::theme::ByteUnits::decimal));
        EXPECT_EQ(rig.view->statCells()[1],
                  (QStringList{theme::formatBytes(clearable, velnor::theme::ByteUnits::decimal),
                               "CLEARABLE", "4 buckets"}));
        ASSERT_EQ(rig.view->cacheRowPaths().size(), 4);
        // Each counted row must offer its button, or the total would promise space that can't be
        // cleared from this card.
        for (int row = 0; row < 4; ++row)
            EXPECT_NE(rig.view->trashButton(row), nullptr) << row;
        EXPECT_EQ(rig.view->cacheRowDividers(), (QList<bool>{true, true, true, false}));
        EXPECT_EQ(rig.view->heldRowPaths().size(), 1);
    }
}

// The list is cut at six but the total is not: the seven buckets add up to 609 MB, the six rows to
// 525 MB.
TEST(DiskDetailView, SevenGroupsListSix) {
    DiskRig rig;
    rig.scan(100, files(2), buckets(7));
    EXPECT_EQ(rig.view->cacheRowPaths().size(), 6);
    EXPECT_EQ(rig.view->cacheRowDividers(), (QList<bool>{true, true, true, true, true, false}));
    EXPECT_EQ(rig.view->cachesTotalLabel(),
              cachesTotalText(rig.scanner.cacheTotalSize(),
                              velnor::theme::ByteUnits::decimal));  // the seventh counted
    qint64 all = 0;
    for (const auto& b : buckets(7))
        all += b.second.size;
    EXPECT_EQ(rig.scanner.cacheTotalSize(), all);
    // The tooltip is compared in its converted form, in which a path holding markup characters is
    // displayed as plain text.
    EXPECT_EQ(rig.view->trashButton(0)->toolTip(),
              Qt::convertFromPlainText("Move ~/.cache/app0 to Trash"));
}

// Confirm, cancel, dismissal and a failed move.
TEST(DiskDetailView, ConfirmationFlow) {
    DiskRig rig;
    rig.scan(100, files(2), buckets(2));
    const QString first = kScanHome + "/.cache/app0";
    const QString second = kScanHome + "/.cache/app1";
    std::optional<CacheGroup> seen;
    // Copies what the view holds as pending while the prompt is open. Read after the click it
    // would already be empty, so this is the one moment at which the group can be checked.
    rig.duringPrompt = [&] { seen = rig.view->pendingCacheClear(); };

    // Cancel and any other dismissal: nothing moves, nothing stays pending.
    for (const auto answer : {DiskRig::Answer::cancel, DiskRig::Answer::dismiss}) {
        // Neither answer removes the row, so the second round clicks the same cache again.
        rig.answer = answer;
        rig.view->trashButton(0)->click();
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->path, first);
        EXPECT_FALSE(rig.view->pendingCacheClear().has_value());
        EXPECT_TRUE(rig.trash.attempts.empty());
    }
    // One prompt for each click, so neither round went by without asking.
    ASSERT_EQ(rig.asked.size(), 2);
    EXPECT_EQ(rig.asked[0].first, "Move cache to Trash?");
    EXPECT_EQ(rig.asked[0].second,
              cacheClearMessage(rig.scanner.caches()[0], velnor::theme::ByteUnits::decimal));

    // A failed move: the dialog closes, row and totals stay.
    const QStringList before = rig.view->cacheRowPaths();
    const auto cellsBefore = rig.view->statCells();
    const QString totalBefore = rig.view->cachesTotalLabel();
    // The trash still records the attempt when it refuses it. One attempt below therefore means
    // that the confirmation got through, and that the two cancelled rounds never reached the
    // trash.
    rig.trash.failAll = true;
    rig.answer = DiskRig::Answer::confirm;
    rig.view->trashButton(0)->click();
    EXPECT_EQ(rig.trash.attempts, std::vector<QString>{first});
    EXPECT_FALSE(rig.view->pendingCacheClear().has_value());
    EXPECT_EQ(rig.view->cacheRowPaths(), before);
    EXPECT_EQ(rig.view->statCells(), cellsBefore);
    EXPECT_EQ(rig.view->cachesTotalLabel(), totalBefore);

    // Confirmed: moved, and the last group gone hides the card.
    rig.trash.failAll = false;
    // The answer is still confirm. The same cache is tried again after its failure, and this time
    // lands in moved.
    rig.view->trashButton(0)->click();
    EXPECT_EQ(rig.trash.moved, std::vector<QString>{first});
    EXPECT_EQ(rig.view->cacheRowPaths(), QStringList{second});
    // Rows close up after a move, so index 0 is now the second cache.
    rig.view->trashButton(0)->click();
    EXPECT_TRUE(rig.view->cacheRowPaths().isEmpty());
    EXPECT_FALSE(rig.view->shownCards().contains(rig.view->reclaimableCachesCard()));
    // The card goes away when empty, but the stats row stays and counts down to zero.
    const auto cells = rig.view->statCells();
    EXPECT_EQ(cells[1][0], theme::formatBytes(qint64(0), velnor::theme::ByteUnits::decimal));
    EXPECT_EQ(cells[1][2], "0 buckets");
}

// A confirmed move shows the cache under "Already in the Trash" at once, in size order, without
// a new scan; one that failed changes nothing there.
TEST(DiskDetailView, AMovedCacheJoinsTheTrashGroupAtOnce) {
    DiskRig rig;
    const QString trash = kScanHome + "/.local/share/Trash/files";
    // Tells the trash where to report moved items. The view needs that place to name the new row,
    // as in the joined paths below.
    rig.trash.placedIn = trash;
    auto groups = buckets(2);
    // At 89.5 MB it lies between app0 at 90 MB and app1 at 89 MB. One moved cache has to land
    // above it and the other below, which simply adding rows at either end would not give.
    groups.push_back(cacheBucket("/.local/share/Trash/files", "old.iso", 89'500'000));
    rig.scan(100, files(2), groups);
    ASSERT_EQ(rig.view->heldRowPaths(), QStringList{trash + "/old.iso"});
    rig.answer = DiskRig::Answer::confirm;

    // The failed move comes first, while the held list still has its single row, so a row added
    // too early would be seen.
    rig.trash.failAll = true;
    rig.view->trashButton(0)->click();
    EXPECT_EQ(rig.view->heldRowPaths(), QStringList{trash + "/old.iso"});

    rig.trash.failAll = false;
    rig.view->trashButton(0)->click();  // app0, 90 MB
    EXPECT_EQ(rig.view->cacheRowPaths(), QStringList{kScanHome + "/.cache/app1"});
    EXPECT_EQ(rig.view->heldRowPaths(), (QStringList{trash + "/app0", trash + "/old.iso"}));
    rig.view->trashButton(0)->click();  // app1, 89 MB
    EXPECT_EQ(rig.view->heldRowPaths(),
              (QStringList{trash + "/app0", trash + "/old.iso", trash + "/app1"}));
    EXPECT_EQ(rig.view->statCells()[1][2], "0 buckets");
}

// Largest Files follows what the screen itself moved: a file of a cleared cache is listed where
// it lies in the Trash at once, not in the cache it left, and without a place it is gone.
TEST(DiskDetailView, LargestFilesFollowAClearedCache) {
    const QString trash = kScanHome + "/.local/share/Trash/files";
    // Row ids are file URLs in fully encoded form, so expected paths go through the same
    // conversion before they are compared.
    const auto id = [](const QString& path) {
        return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    };
    // Both rounds make the same move; what differs is whether the trash can say where the cache
    // went.
    for (const bool placeKnown : {true, false}) {
        SCOPED_TRACE(placeKnown);
        DiskRig rig;
        rig.trash.placedIn = placeKnown ? trash : QString();
        // The larger file lies inside app0 and the film outside every cache, so one row has to
        // change while the other stays as it was.
        rig.scan(100,
                 {foundFile(".cache/app0/blob.bin", 3'000'000'000),
                  foundFile("Movies/film.mkv", 2'000'000'000)},
                 buckets(2));
        LargestFilesCard& card = *rig.view->largestFilesCard();
        ASSERT_EQ(card.rowIds().size(), 2);
        rig.answer = DiskRig::Answer::confirm;
        rig.view->trashButton(0)->click();  // app0
        ASSERT_EQ(rig.view->cacheRowPaths(), QStringList{kScanHome + "/.cache/app1"});
        const QString film = id(kScanHome + "/Movies/film.mkv");
        // The part of the path below the cache is kept: .cache/app0/blob.bin becomes app0/blob.bin
        // under the Trash folder. Size order is kept too, so it stays above the film.
        const QStringList expected =
            placeKnown ? QStringList{id(trash + "/app0/blob.bin"), film} : QStringList{film};
        EXPECT_EQ(card.rowIds(), expected);
        // The link counts the files still listed, so it falls to 1 when the moved file has no
        // known place.
        EXPECT_EQ(card.showAllLink()->text(), placeKnown ? "Show all 2" : "Show all 1");
    }
}

// A scan started while the dialog is open empties the list: the confirmed move is refused.
TEST(DiskDetailView, ScanDuringTheDialog) {
    DiskRig rig;
    rig.scan(100, files(2), buckets(1));
    rig.answer = DiskRig::Answer::confirm;
    // The scan starts between the question and the yes, so the group the user agreed to is no
    // longer in the scanner's list when the reply arrives.
    rig.duringPrompt = [&] { rig.scanner.startScan(); };
    rig.view->trashButton(0)->click();
    EXPECT_TRUE(rig.trash.moved.empty());
    // A refused move must still end the pending state, and must leave the new scan running.
    EXPECT_FALSE(rig.view->pendingCacheClear().has_value());
    EXPECT_TRUE(rig.scanner.isScanning());
}

// The app's own prompt: the kit's sheet over the screen, its texts and buttons as given.
TEST(DiskDetailView, TheSystemPromptIsASheet) {
    // The group is made by hand and the prompt called directly, so neither a scan nor the rig's
    // scripted answers play a part.
    DiskRig rig;
    CacheGroup group;
    group.path = kScanHome + "/.cache/x";
    group.displayName = QStringLiteral("Xcode DerivedData");
    group.sizeBytes = 4'200'000'000;
    const QString message = cacheClearMessage(group, velnor::theme::ByteUnits::decimal);
    QList<bool> answers;
    for (const bool move : {true, false}) {
        // Unlike the scripted prompt this one returns with the sheet still open; the answer comes
        // later, when a button is pressed or the sheet dismissed.
        CacheClearPrompt::system().confirm(rig.view.get(), QStringLiteral("Move cache to Trash?"),
                                           message, [&answers](bool yes) { answers.append(yes); });
        auto* sheet = rig.view->findChild<ui::ConfirmationSheet*>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->title(), QStringLiteral("Move cache to Trash?"));
        EXPECT_EQ(sheet->message(), message);
        EXPECT_EQ(sheet->button(0)->text(), QStringLiteral("Move to Trash"));
        EXPECT_EQ(sheet->button(0)->role(), ui::SheetAction::Role::destructive);
        EXPECT_EQ(sheet->button(1)->text(), QStringLiteral("Cancel"));
        // Screenshots are taken in the first round only, as the sheet looks the same in the
        // second.
        for (bool dark : {false, true})
            if (move)
                saveScreenshot(renderWidget(*rig.view, QSize(900, 900), dark),
                               QStringLiteral("disk-cache-sheet-") + (dark ? "dark" : "light"));
        // The first round presses the real button with the mouse; the second closes the sheet
        // without choosing either button, which must count as no.
        if (move)
            QTest::mouseClick(sheet->button(0), Qt::LeftButton);
        else
            sheet->choose(-1);  // dismissed
        // Flushes pending deletions, so that the next round's findChild can't pick up the sheet
        // just closed.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Exactly one answer for each sheet: a second callback from either would lengthen the list.
    EXPECT_EQ(answers, (QList<bool>{true, false}));
}

// The screen going away while its dialog is open.
TEST(DiskDetailView, ScreenGoneDuringTheDialog) {
    DiskRig rig;
    rig.scan(100, files(2), buckets(1));
    rig.answer = DiskRig::Answer::confirm;
    // Destroys the view while its own request is still running. The yes that follows must find it
    // gone and do nothing.
    rig.duringPrompt = [&] { rig.view.reset(); };
    // The raw pointer is needed because rig.view is empty once the prompt has run; it must not be
    // used after the call. The request is made directly, since a trash button would be destroyed
    // with the view in the middle of its own click.
    auto* view = rig.view.get();
    view->requestCacheClear(rig.scanner.caches()[0]);
    EXPECT_TRUE(rig.trash.moved.empty());
}

// The five cards in their order, each while it has something to show.
TEST(DiskDetailView, CardOrder) {
    DiskRig rig;
    DiskDetailView& v = *rig.view;
    QWidget* const suggestions = v.recommendationsCard();
    QWidget* const largest = v.largestFilesCard();
    QWidget* const volumes = v.volumesCard();
    // Before any scan the analyzer and the suggestions are already there, and the volumes card
    // comes from the hub, not from the scanner.
    EXPECT_EQ(v.shownCards(), (QList<QWidget*>{v.storageAnalyzerCard(), suggestions, volumes}));
    rig.scan(100, files(3), buckets(1));
    EXPECT_EQ(v.shownCards(), (QList<QWidget*>{v.storageAnalyzerCard(), suggestions,
                                               v.reclaimableCachesCard(), largest, volumes}));
    // With no volumes left their card goes, and the others keep their places.
    rig.setVolumes({});
    EXPECT_EQ(v.shownCards(), (QList<QWidget*>{v.storageAnalyzerCard(), suggestions,
                                               v.reclaimableCachesCard(), largest}));
    // A new scan empties the files at its start: the largest files go, the suggestions stay.
    rig.scanner.startScan();
    // Both scan results leave together, the caches as well as the files.
    EXPECT_EQ(v.shownCards(), (QList<QWidget*>{v.storageAnalyzerCard(), suggestions}));
}

// The suggestions card through a scan, a cache cleared, a rescan and a cancel.
TEST(DiskDetailView, SuggestionsFollowTheScanner) {
    DiskRig rig;
    SuggestionsCard& card = *rig.view->recommendationsCard();
    // Icons stand for the suggestions and are compared in order. The row count is checked against
    // them too, so a stale row widget shows up even when the list of suggestions is right.
    const auto check = [&](const char* state, const QString& body, bool primary, bool hint,
                           QStringList icons) {
        SCOPED_TRACE(state);
        EXPECT_EQ(card.bodyText(), body);
        EXPECT_EQ(card.bodyIsPrimary(), primary);
        EXPECT_EQ(card.hintShown(), hint);
        QStringList shown;
        for (const StorageRec& r : card.shownRecommendations())
            shown << r.icon;
        EXPECT_EQ(shown, icons);
        EXPECT_EQ(card.rowCount(), icons.size());
        EXPECT_EQ(card.dividerShown(), !icons.isEmpty());
    };
    const QString before = suggestionsPlaceholder(SuggestionsBody::beforeFirstScan);
    const QString analyzing = suggestionsPlaceholder(SuggestionsBody::analyzing);
    check("before a scan", before, false, true, {});

    rig.scanner.startScan();
    check("first scan", analyzing, false, false, {});
    // One large film in Downloads and one large cache are enough to bring up all four suggestions.
    rig.complete(100, {foundFile("Downloads/season.mkv", 6'000'000'000)},
                 {cacheBucket("/.cache", "pip", 1'200'000'000)});
    check("results",
          storageSummary(rig.scanner.items(), 1'200'000'000, velnor::theme::ByteUnits::decimal),
          true, false,
          {"trash.circle.fill", "doc.text.magnifyingglass", "film", "arrow.down.circle.fill"});

    // Clearing the cache lowers the total below the threshold: the first suggestion goes.
    rig.answer = DiskRig::Answer::confirm;
    // The clearable total drops from 1.2 GB to 0, which the summary must follow as well. The other
    // three depend on the files and stay.
    rig.view->trashButton(0)->click();
    check("cache cleared",
          storageSummary(rig.scanner.items(), 0, velnor::theme::ByteUnits::decimal), true, false,
          {"doc.text.magnifyingglass", "film", "arrow.down.circle.fill"});

    rig.scanner.startScan();
    check("rescan", analyzing, false, false, {});
    // A single 20 MB file brings up no suggestion, but the scan still has a summary, so the body
    // keeps its primary style and only rows and divider go.
    rig.complete(10, {foundFile("a.bin", 20'000'000)});
    check("nothing fires",
          storageSummary(rig.scanner.items(), 0, velnor::theme::ByteUnits::decimal), true, false,
          {});

    // A cancel leads back to the text from before the first scan, although two scans have finished
    // on this screen; the earlier results are not restored.
    rig.scanner.startScan();
    rig.scanner.cancelScan();
    check("cancelled", before, false, true, {});
}

// Eight rows at most, the link counting every file, and the way to the full list.
TEST(DiskDetailView, LargestFilesRowsAndLink) {
    DiskRig rig;
    // Twelve files are more than the card lists, so the link's count and the number of rows can be
    // told apart.
    rig.scan(100, files(12));
    LargestFilesCard& card = *rig.view->largestFilesCard();
    EXPECT_EQ(card.showAllLink()->text(), "Show all 12");
    QStringList ids;
    // The scanner's own first eight items are the reference, so the card must neither reorder nor
    // skip.
    for (qsizetype i = 0; i < 8; ++i)
        ids << rig.scanner.items()[i].id();
    EXPECT_EQ(card.rowIds(), ids);
    EXPECT_EQ(card.rowSeparators(), (QList<bool>{true, true, true, true, true, true, true, false}));

    int requested = 0;
    // The card doesn't open the full list itself: the screen emits a signal and leaves the rest to
    // whoever listens.
    QObject::connect(rig.view.get(), &DiskDetailView::storageAnalyzerRequested,
                     [&] { ++requested; });
    card.showAllLink()->click();
    EXPECT_EQ(requested, 1);

    rig.scanner.startScan();
    // Going from eight rows to two, the second row becomes the last and must lose the separator it
    // had.
    rig.complete(100, files(2));
    EXPECT_EQ(card.showAllLink()->text(), "Show all 2");
    EXPECT_EQ(card.rowSeparators(), (QList<bool>{true, false}));
}

// A row made for the card writes its size in the units of the card's window, binary included.
TEST(DiskDetailView, LargestFilesRowsUseTheWindowsUnits) {
    // Declared before the rig, like the environment that points to it, so both outlive the view
    // that uses them.
    platform::MemoryUserDefaults defaults;
    defaults.setValue(QStringLiteral("preferBinaryUnits"), true);
    const ui::Environment binary{nullptr, &defaults, nullptr};
    DiskRig rig;
    // Set before the scan, so the preference is in force when the scan makes the card's rows.
    ui::setEnvironment(*rig.view, &binary);
    rig.scan(100, files(2));
    EXPECT_EQ(rig.view->largestFilesCard()->rowSizeText(0),
              theme::formatBytes(qint64(2'000'000'000), velnor::theme::ByteUnits::binary));
}

// A row's one menu item shows the file in the file manager; a file gone since shows nothing.
TEST(DiskDetailView, RevealFromTheRowMenu) {
    // A real folder and file are needed, because revealing depends on whether the file still
    // exists on disk.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString there = home.path() + "/big file.iso";
    QFile f(there);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    DiskRig rig;
    // The second file is reported by the scan but never created, which is how a file deleted after
    // a scan looks to the card.
    rig.scan(100, {foundFile("big file.iso", 3'000'000'000, home.path()),
                   foundFile("gone.iso", 2'000'000'000, home.path())});
    LargestFilesCard& card = *rig.view->largestFilesCard();
    for (const int row : {0, 1}) {
        const QList<QAction*> actions = card.row(row)->actions();
        ASSERT_EQ(actions.size(), 1);
        EXPECT_EQ(actions[0]->text(), "Show in File Manager");
        EXPECT_EQ(card.row(row)->contextMenuPolicy(), Qt::ActionsContextMenu);
        // Triggered for both rows, yet the revealer below records just the file that exists.
        actions[0]->trigger();
    }
    EXPECT_EQ(rig.revealer.revealed, QStringList{there});
}

// Rows keyed by mount point: figures update the rows in place; a volume mounted or ejected
// moves the separators and never leaves a stale or doubled row.
TEST(DiskDetailView, VolumeRowsByMountPoint) {
    // Every total is 1000, so a used figure divided by ten is the percentage.
    const auto vol = [](const char* name, const char* mount, uint64_t used) {
        return engine::DiskVolume{name, mount, 1000, used, 1000 - used, false, false};
    };
    DiskRig rig({vol("Root", "/", 500), vol("Data", "/data", 100)});
    VolumesSection& section = *rig.view->volumesCard();
    EXPECT_EQ(section.mountPoints(), (QStringList{"/", "/data"}));
    EXPECT_EQ(section.mountedText(), "2 mounted");
    // Volume separators sit above a row, so it is the first one that has none; in the cache list
    // it is the last.
    EXPECT_EQ(section.separators(), (QList<bool>{false, true}));
    // Kept to compare by address later: an update must reuse these widgets, not build equal new
    // ones.
    QWidget* const root = section.row("/");
    QWidget* const data = section.row("/data");

    // Root rises from 50% to 96% used, enough to turn its usage colour red, while its widget stays
    // the same.
    rig.setVolumes({vol("Root", "/", 960), vol("Data", "/data", 100)});
    EXPECT_EQ(section.row("/"), root);
    EXPECT_EQ(section.row("/data"), data);
    EXPECT_EQ(static_cast<VolumeRow*>(root)->usageColor(), red());
    EXPECT_EQ(root->toolTip(), Qt::convertFromPlainText(volumeTooltip(
                                   vol("Root", "/", 960), velnor::theme::ByteUnits::decimal)));

    // The new volume goes in between the two, which catches rows that are only added at the end.
    rig.setVolumes(
        {vol("Root", "/", 960), vol("Stick", "/media/u/Stick", 10), vol("Data", "/data", 100)});
    EXPECT_EQ(section.mountPoints(), (QStringList{"/", "/media/u/Stick", "/data"}));
    EXPECT_EQ(section.separators(), (QList<bool>{false, true, true}));
    EXPECT_EQ(section.row("/data"), data);
    EXPECT_EQ(section.mountedText(), "3 mounted");

    // With Root gone the stick becomes the first row and loses its separator. The root pointer is
    // not used from here on, as its row has been dropped.
    rig.setVolumes({vol("Stick", "/media/u/Stick", 10), vol("Data", "/data", 100)});
    EXPECT_EQ(section.mountPoints(), (QStringList{"/media/u/Stick", "/data"}));
    EXPECT_EQ(section.separators(), (QList<bool>{false, true}));
    EXPECT_EQ(section.row("/"), nullptr);
    // Counts the row widgets themselves, so a row that was merely hidden or left behind would be
    // found.
    EXPECT_EQ(section.findChildren<VolumeRow*>().size(), 2);
}

// Names and mount points from outside: markup stays text, a line break stays on one line, and
// an overfull volume keeps its bar inside the track.
TEST(DiskDetailView, VolumeRowOutsideText) {
    // Used exceeds total, 1500 of 1000, so free is given as 0 and not worked out. The bar would be
    // one and a half times its track if the share were not capped.
    DiskRig rig({{"<b>Stick</b>", "/media/u/My Stick\nTwo", 1000, 1500, 0, true, true}});
    // The lookup uses the raw mount point, line break included: only what is displayed is changed,
    // not the key.
    auto* row = static_cast<VolumeRow*>(rig.view->volumesCard()->row("/media/u/My Stick\nTwo"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->toolTip().contains("&lt;b&gt;Stick&lt;/b&gt;"));
    EXPECT_FALSE(row->toolTip().contains("<b>"));
    EXPECT_EQ(row->badges(), (QStringList{"Removable", "Read-only"}));
    EXPECT_DOUBLE_EQ(row->barFill(), VolumeRow::kBarWidth);
}

// A volume's free space sets its digits at one advance, as its room is measured: "111 GB free"
// ends where "888 GB free" ends.
TEST(DiskDetailView, VolumeFreeSpaceSetsItsDigitsAtOneAdvance) {
    ProportionalDigitsScope fonts;
    // With digits that are all equally wide in the font the comparison would pass whatever the row
    // does, so the test is skipped.
    if (!fonts.active())
        GTEST_SKIP() << "no installed font with digits of different widths";
    // Used space differs between the two calls, 889 GB against 112 GB, so the bar and percentage
    // differ as well; the columns are read left of them to compare the free text alone.
    const auto freeInk = [](uint64_t freeBytes) {
        VolumeRow row;
        row.resize(560, row.height());
        row.set(engine::DiskVolume{"Data", "/data", 1'000'000'000'000,
                                   1'000'000'000'000 - freeBytes, freeBytes, false, false},
                {0x1A71C4, 0x4EA1F3}, false);
        // Left of the usage group (the bar, 90 points, and the 70-point percentage column).
        return inkColumns(paintedClear(row), QRect(0, 0, row.width() - 200, row.height()));
    };
    const InkColumns ones = freeInk(111'000'000'000);
    // A row without ink would match another without ink, so the first must be shown to have
    // painted something.
    ASSERT_GE(ones.right, 0);
    EXPECT_EQ(ones, freeInk(888'000'000'000));
}

// The screen in every row of its state table and after typical scans, with volumes of every
// colour and badge, light and dark, wide and narrow.
TEST(DiskDetailView, Screenshots) {
    const auto vol = [](const char* name, const char* mount, uint64_t total, uint64_t used,
                        bool removable = false, bool readOnly = false) {
        // Free space stops at 0 when used reaches the total, which also covers the empty volume
        // with 0 of 0.
        return engine::DiskVolume{name,      mount,   total, used, total > used ? total - used : 0,
                                  removable, readOnly};
    };
    // Shares run from 42% through 80% and 96% to 99.4%, with one volume of no size. Together they
    // cover both badges, alone and combined, and a mount point too long for its row.
    const std::vector<engine::DiskVolume> mixed = {
        vol("Root", "/", 500'000'000'000, 210'000'000'000),
        vol("Backup Drive", "/media/u/Backup Drive", 2'000'000'000'000, 1'600'000'000'000, true),
        vol("Archive", "/srv/archive", 1'000'000'000'000, 960'000'000'000, false, true),
        vol("INSTALLER", "/media/u/a-very-long-mount-point-for-an-installer-stick/INSTALLER",
            16'000'000'000, 15'900'000'000, true, true),
        vol("Empty", "/mnt/empty", 0, 0),
    };
    const auto allRules = [](DiskRig& r) {
        std::vector<storage::FoundFile> found = {
            foundFile("Downloads/season-one.mkv", 12'400'000'000),
            foundFile("Movies/holiday.MOV", 3'100'000'000),
            foundFile("Downloads/ubuntu-24.04-desktop-amd64.iso", 6'200'000'000),
            foundFile("Music/live.flac", 420'000'000),
            foundFile("Pictures/raw/IMG_0001.dng", 180'000'000),
            foundFile("Documents/manual.pdf", 95'000'000),
            foundFile("projects/build.tar.gz", 1'200'000'000),
            foundFile("Downloads/Setup.dmg", 900'000'000),
            foundFile("notes", 60'000'000),
            foundFile("Desktop/ipa/App.ipa", 55'000'000),
        };
        r.scan(1'412'000, found,
               {cacheBucket("/.cache", "pip", 2'300'000'000, 48'210),
                cacheBucket("/.cache", "a-very-long-cache-folder-name-that-needs-cutting",
                            640'000'000, 9'120)});
    };
    // The volumes go to the rig's constructor and the set function runs afterwards on the finished
    // screen, so the figures are there before any scan begins.
    struct State {
        const char* name;
        std::function<void(DiskRig&)> set;
        std::vector<engine::DiskVolume> volumes;
    };
    const std::vector<State> states = {
        {"none", [](DiskRig&) {}, mixed},
        {"scanning",
         [](DiskRig& r) {
             r.scanner.startScan();
             r.progress(612'345);
         },
         {volume(1000, 900)}},
        {"files", allRules, {volume(1000, 960)}},
        {"norules",
         [](DiskRig& r) {
             r.scan(20'000,
                    {foundFile("Documents/thesis.pdf", 240'000'000),
                     foundFile("Music/album.m4a", 90'000'000)},
                    {cacheBucket("/.cache", "pip", 40'000'000)});
         },
         {volume(1000, 500)}},
        {"onefile",
         [](DiskRig& r) { r.scan(900, {foundFile("Documents/big.bin", 1'500'000'000)}); },
         {volume(1000, 500)}},
        {"cleared",
         [allRules](DiskRig& r) {
             // Row 0 is the larger of the two caches, pip at 2.3 GB; the one with the long name
             // stays.
             allRules(r);
             r.answer = DiskRig::Answer::confirm;
             r.view->trashButton(0)->click();
         },
         {volume(1000, 500)}},
        {"nofiles", [](DiskRig& r) { r.scan(10, {}, buckets(2)); }, {}},
        {"cancelled",
         [](DiskRig& r) {
             // A finished scan comes first, so the picture shows a cancel with an earlier result
             // behind it.
             r.scan(10, files(1));
             r.scanner.startScan();
             r.scanner.cancelScan();
         },
         {volume(0, 0)}},
    };
    // Eight states, two appearances and two widths make 32 pictures, each from a rig of its own.
    // There are no assertions: the images are there to be looked at.
    for (const State& s : states) {
        for (const bool dark : {false, true}) {
            for (const int width : {1100, 680}) {
                DiskRig rig(s.volumes);
                s.set(rig);
                const QString name =
                    QStringLiteral("disk_%1_%2_%3").arg(s.name, dark ? "dark" : "light").arg(width);
                // The height is fixed at 1700 for every state, so pictures of one width can be
                // laid side by side.
                saveScreenshot(renderWidget(*rig.view, QSize(width, 1700), dark), name);
            }
        }
    }
}

// Every symbol the lower cards draw has a glyph of its own in the bundled font.
TEST(DiskCardsSymbols, AllKnownAndInTheFont) {
    const QFontMetricsF metrics(platform::Symbols::font(16));
    for (const char* name : {"sparkles", "trash.circle.fill", "doc.text.magnifyingglass", "film",
                             "arrow.down.circle.fill", "chevron.right", "music.note", "photo",
                             "archivebox", "shippingbox", "doc.richtext", "app.fill", "doc",
                             "internaldrive", "internaldrive.fill", "externaldrive.fill"}) {
        // Two separate questions: whether the name maps to a character at all, and whether the
        // font has a glyph for it. A name could pass the first and still be drawn as an empty box
        // or from another font.
        EXPECT_TRUE(platform::Symbols::isKnown(QLatin1String(name))) << name;
        EXPECT_TRUE(metrics.inFont(platform::Symbols::glyph(QLatin1String(name)))) << name;
    }
}
