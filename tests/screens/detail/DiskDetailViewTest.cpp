/*
 * Checks the rules behind the disk screen (volume colour, cache rows, clear message) as plain
 * functions, then drives the screen itself. DiskRig joins a detail rig, the inherited scanner and
 * a DiskDetailView, and replaces the confirmation dialog with a function that records the question
 * and returns a preset answer. Tests click the view's buttons or feed scan progress and results
 * through the rig, then read back texts, visibility and rows. The rig's trash shows which moves
 * were attempted and which went through.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTextDocument>

#include "screens/detail/DetailScreenRig.h"
#include "screens/detail/DiskDetailView.h"
#include "storage/panel/StorageControls.h"
#include "storage/panel/StorageSupport.h"
#include "support/Screenshot.h"
#include "theme/Formatters.h"
#include "theme/components/ScreenBar.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::test;
using namespace velnor::ui::detail;
using storage::CacheGroup;

namespace {

engine::DiskVolume volume(uint64_t total, uint64_t used) {
    return {QStringLiteral("Root"), QStringLiteral("/"), total, used, total - used, false, false};
}

// The disk screen over a real scanner, with a prompt that answers as the test says.
struct DiskRig : ScanRig {
    // Only confirm makes the prompt return true. Cancel and dismiss both return false, so the view
    // can't tell them apart.
    enum class Answer { confirm, cancel, dismiss };

    explicit DiskRig(std::vector<engine::DiskVolume> volumes = {volume(1000, 500)}) {
        detail.samplers.disk.volumes = std::move(volumes);
        detail.start();
        // The question is recorded first, then the hook runs, and the answer is read last, so a
        // hook can act while the clear is pending and still change the answer. The function
        // captures this, so the rig must stay where it was built.
        CacheClearPrompt prompt{[this](QWidget*, const QString& title, const QString& message) {
            asked.append({title, message});
            if (duringPrompt)
                duringPrompt();
            return answer == Answer::confirm;
        }};
        view = std::make_unique<DiskDetailView>(
            DiskServices{*detail.hub, *detail.theme, scanner, detail.time, detail.time}, prompt);
        // The attribute lets show() make the widgets count as visible, which the isVisible()
        // checks need, without putting a window on the display.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(900, 900);
        view->show();
        QApplication::processEvents();
    }

    DetailRig detail;
    Answer answer = Answer::cancel;
    std::function<void()> duringPrompt;
    QList<QPair<QString, QString>> asked;
    // Declared last, so it is destroyed before the detail rig and the inherited scanner it was
    // built on.
    std::unique_ptr<DiskDetailView> view;
};

std::vector<storage::FoundFile> files(int count) {
    std::vector<storage::FoundFile> out;
    for (int i = 0; i < count; ++i)
        out.push_back(foundFile(QStringLiteral("file%1.mkv").arg(i), 2'000'000'000 - i * 1000));
    return out;
}

// Sizes fall by 1,000,000 from 90,000,000, so app0 is the largest and lands in row 0, which the
// row tests below rely on. buckets(7) ends with app6 at 84,000,000.
std::vector<std::pair<QString, storage::CacheBucketValue>> buckets(int count) {
    std::vector<std::pair<QString, storage::CacheBucketValue>> out;
    for (int i = 0; i < count; ++i)
        out.push_back(
            cacheBucket("/.cache", QStringLiteral("app%1").arg(i), 90'000'000 - i * 1'000'000, 10));
    return out;
}

// The subtitle with neither flag set, expected before a scan, after one that found no files and
// after a cancelled one.
const QString kThird = analyzerSubtitle(false, false);

}  // namespace

// Both limits are exclusive: 800 of 1000 used keeps the theme colour and 801 turns amber, 950 is
// still amber and 951 turns red. No volumes, or a total of zero, also gives the theme colour.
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
    for (const auto& c : cases)
        EXPECT_EQ(diskColor(c.volumes, themeDisk), c.expected)
            << (c.volumes.empty() ? 0 : c.volumes[0].usedBytes);
}

TEST(DiskRules, CacheRowsDividersAndTexts) {
    QList<CacheGroup> groups;
    for (int i = 0; i < 7; ++i)
        groups.append(
            {QStringLiteral("/p%1").arg(i), QStringLiteral("n%1").arg(i), 1, 1, true, {}});
    // Seven groups go in and six come out. A divider separates neighbouring rows, so rows 0 to 4
    // have one and row 5, the last listed, has none; a single row has none either.
    const auto listed = listedCacheGroups(groups);
    ASSERT_EQ(listed.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cacheRowHasDivider(listed, i), i < 5) << i;
    EXPECT_FALSE(cacheRowHasDivider(listedCacheGroups(groups.mid(0, 1)), 0));

    const CacheGroup g{"/home/u/.cache/pip", "~/.cache/pip", 2'300'000'000, 3, true, {}};
    EXPECT_EQ(cacheClearMessage(g),
              "~/.cache/pip\nThis will reclaim about " + theme::formatBytes(qint64(2'300'000'000)) +
                  ". Items can be restored from the Trash until you empty it.");
    EXPECT_EQ(cacheRowTooltip("~/.cache/pip"), "Move ~/.cache/pip to Trash");
    EXPECT_EQ(cacheRowItemsText(12345), "12345 items");
}

// The state table of the screen.
TEST(DiskDetailView, StateTable) {
    DiskRig rig;
    EXPECT_EQ(rig.view->screenBar()->title(), "Disk");
    // Checks one row of the table. The control text decides which button is expected: "Cancel"
    // means the cancel button is visible and the scan button hidden, any other text means the
    // reverse, with that text on the scan button.
    const auto check = [&](const char* state, const QString& control, const QString& subtitle,
                           bool panel, bool stats, bool lastScan, bool caches) {
        SCOPED_TRACE(state);
        const bool cancel = control == "Cancel";
        EXPECT_EQ(rig.view->cancelButton()->isVisible(), cancel);
        EXPECT_EQ(rig.view->scanButton()->isVisible(), !cancel);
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

    rig.view->scanButton()->click();
    rig.progress(1'234'567);
    check("scanning", "Cancel", analyzerSubtitle(true, false), true, false, false, false);
    EXPECT_TRUE(rig.view->scanProgressCountText().endsWith(" items"));

    rig.complete(1'500'000, files(3), buckets(2));
    check("completed with files", "Rescan", analyzerSubtitle(false, true), false, true, true, true);
    EXPECT_EQ(static_cast<ui::storageui::StorageButton*>(rig.view->scanButton())->symbol(),
              "arrow.clockwise");
    EXPECT_EQ(rig.view->lastScanLineText(), "Last scan now");

    // This result replaces the earlier one: with no files the button falls back from Rescan to
    // Scan, yet the single bucket keeps the caches card shown.
    rig.view->scanButton()->click();
    rig.complete(10, {}, buckets(1));
    check("completed without files", "Scan", kThird, false, false, true, true);

    // Cancelling brings back neither the files nor the caches of the earlier scan, but the line
    // about the last completed scan stays.
    rig.view->scanButton()->click();
    rig.progress(5);
    rig.view->cancelButton()->click();
    check("cancelled", "Scan", kThird, false, false, true, false);
}

TEST(DiskDetailView, LastScanLineKeepsCurrent) {
    DiskRig rig;
    rig.scan(10, files(1));
    EXPECT_EQ(rig.view->lastScanLineText(), "Last scan now");
    rig.detail.advance(5min);
    EXPECT_EQ(rig.view->lastScanLineText(), "Last scan 5 minutes ago");
    // Off screen it waits; shown again it is brought up to date at once.
    rig.view->hide();
    rig.detail.advance(1h);
    EXPECT_EQ(rig.view->lastScanLineText(), "Last scan 5 minutes ago");
    rig.view->show();
    QApplication::processEvents();
    // 65 minutes have passed since the scan, and the line gives whole hours.
    EXPECT_EQ(rig.view->lastScanLineText(), "Last scan 1 hour ago");
}

TEST(DiskDetailView, StatCells) {
    DiskRig rig;
    rig.scan(1'234'567, files(1),
             {cacheBucket("/.cache", "pip", 9'000'000),
              cacheBucket("/.local/share/Trash/files", "old.iso", 70'000'000)});
    // Each cell holds a value, a caption and a detail. Of the 79,000,000 bytes in the two buckets,
    // only pip's 9,000,000 go into the clearable cell.
    const auto cells = rig.view->statCells();
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[0],
              (QStringList{theme::formatBytes(qint64(2'000'000'000)), "TOP FILES", "1 files"}));
    // The Trash can is listed but neither counted nor clearable.
    EXPECT_EQ(cells[1],
              (QStringList{theme::formatBytes(qint64(9'000'000)), "CLEARABLE", "1 buckets"}));
    EXPECT_EQ(cells[2][1], "SCANNED");
    EXPECT_EQ(cells[2][2], "items examined");
    EXPECT_EQ(rig.view->cacheRowPaths().size(), 2);
    EXPECT_EQ(rig.view->trashButton(0), nullptr);  // the Trash can, largest first
    EXPECT_NE(rig.view->trashButton(1), nullptr);
}

TEST(DiskDetailView, SevenGroupsListSix) {
    DiskRig rig;
    rig.scan(100, files(2), buckets(7));
    EXPECT_EQ(rig.view->cacheRowPaths().size(), 6);
    EXPECT_EQ(rig.view->cacheRowDividers(), (QList<bool>{true, true, true, true, true, false}));
    EXPECT_EQ(rig.view->cachesTotalLabel(),
              cachesTotalText(rig.scanner.cacheTotalSize()));  // the seventh counted
    // Adds up the sizes independently of the scanner: 90,000,000 down to 84,000,000 makes
    // 609,000,000, whereas the six listed rows alone would give 525,000,000.
    qint64 all = 0;
    for (const auto& b : buckets(7))
        all += b.second.size;
    EXPECT_EQ(rig.scanner.cacheTotalSize(), all);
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
    // Samples the pending group while the prompt is open, since it is cleared again by the time
    // click() returns.
    rig.duringPrompt = [&] { seen = rig.view->pendingCacheClear(); };

    // Cancel and any other dismissal: nothing moves, nothing stays pending.
    for (const auto answer : {DiskRig::Answer::cancel, DiskRig::Answer::dismiss}) {
        rig.answer = answer;
        rig.view->trashButton(0)->click();
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->path, first);
        EXPECT_FALSE(rig.view->pendingCacheClear().has_value());
        EXPECT_TRUE(rig.trash.attempts.empty());
    }
    ASSERT_EQ(rig.asked.size(), 2);
    EXPECT_EQ(rig.asked[0].first, "Move cache to Trash?");
    EXPECT_EQ(rig.asked[0].second, cacheClearMessage(rig.scanner.caches()[0]));

    // A failed move: the dialog closes, row and totals stay.
    const QStringList before = rig.view->cacheRowPaths();
    const auto cellsBefore = rig.view->statCells();
    const QString totalBefore = rig.view->cachesTotalLabel();
    rig.trash.failAll = true;
    rig.answer = DiskRig::Answer::confirm;
    rig.view->trashButton(0)->click();
    // The two refusals left no attempt, so this list holds exactly the failed one: the move was
    // tried, not skipped.
    EXPECT_EQ(rig.trash.attempts, std::vector<QString>{first});
    EXPECT_FALSE(rig.view->pendingCacheClear().has_value());
    EXPECT_EQ(rig.view->cacheRowPaths(), before);
    EXPECT_EQ(rig.view->statCells(), cellsBefore);
    EXPECT_EQ(rig.view->cachesTotalLabel(), totalBefore);

    // Confirmed: moved, and the last group gone hides the card.
    rig.trash.failAll = false;
    // Row 0 is still app0 because the failed move kept it. Once it has moved, app1 takes row 0 and
    // the next click clears that one.
    rig.view->trashButton(0)->click();
    EXPECT_EQ(rig.trash.moved, std::vector<QString>{first});
    EXPECT_EQ(rig.view->cacheRowPaths(), QStringList{second});
    rig.view->trashButton(0)->click();
    EXPECT_TRUE(rig.view->cacheRowPaths().isEmpty());
    EXPECT_FALSE(rig.view->shownCards().contains(rig.view->reclaimableCachesCard()));
    const auto cells = rig.view->statCells();
    EXPECT_EQ(cells[1][0], theme::formatBytes(qint64(0)));
    EXPECT_EQ(cells[1][2], "0 buckets");
}

// A scan started while the dialog is open empties the list: the confirmed move is refused.
TEST(DiskDetailView, ScanDuringTheDialog) {
    DiskRig rig;
    rig.scan(100, files(2), buckets(1));
    rig.answer = DiskRig::Answer::confirm;
    // The scan starts inside the prompt, before it returns true, so the view gets a yes for a
    // group the scanner no longer lists. The refusal leaves the new scan running.
    rig.duringPrompt = [&] { rig.scanner.startScan(); };
    rig.view->trashButton(0)->click();
    EXPECT_TRUE(rig.trash.moved.empty());
    EXPECT_FALSE(rig.view->pendingCacheClear().has_value());
    EXPECT_TRUE(rig.scanner.isScanning());
}

// The screen going away while its dialog is open.
TEST(DiskDetailView, ScreenGoneDuringTheDialog) {
    DiskRig rig;
    rig.scan(100, files(2), buckets(1));
    rig.answer = DiskRig::Answer::confirm;
    rig.duringPrompt = [&] { rig.view.reset(); };
    // The raw pointer is needed because the hook empties rig.view during the call. The object is
    // gone when requestCacheClear() returns, so the pointer must not be used after that line.
    auto* view = rig.view.get();
    view->requestCacheClear(rig.scanner.caches()[0]);
    EXPECT_TRUE(rig.trash.moved.empty());
}

// The screen in every row of its state table, light and dark, wide and narrow.
TEST(DiskDetailView, Screenshots) {
    struct State {
        const char* name;
        std::function<void(DiskRig&)> set;
        std::vector<engine::DiskVolume> volumes;
    };
    // Five states, two appearances and two widths make 20 pictures. The volumes vary the disk
    // colour too: 500 of 1000, no volume and a zero total keep the theme colour, 900 is amber and
    // 960 is red.
    const std::vector<State> states = {
        {"none", [](DiskRig&) {}, {volume(1000, 500)}},
        {"scanning",
         [](DiskRig& r) {
             r.scanner.startScan();
             r.progress(612'345);
         },
         {volume(1000, 900)}},
        {"files",
         [](DiskRig& r) {
             r.scan(1'412'000, files(12),
                    {cacheBucket("/.cache", "pip", 2'300'000'000, 48'210),
                     cacheBucket("/.cache", "a-very-long-cache-folder-name-that-needs-cutting",
                                 640'000'000, 9'120),
                     cacheBucket("/.local/share/Trash/files", "old.iso", 70'000'000)});
         },
         {volume(1000, 960)}},
        {"nofiles", [](DiskRig& r) { r.scan(10, {}, buckets(2)); }, {}},
        {"cancelled",
         [](DiskRig& r) {
             r.scan(10, files(1));
             r.scanner.startScan();
             r.scanner.cancelScan();
         },
         {volume(0, 0)}},
    };
    for (const State& s : states) {
        for (const bool dark : {false, true}) {
            for (const int width : {1100, 680}) {
                DiskRig rig(s.volumes);
                s.set(rig);
                const QString name =
                    QStringLiteral("disk_%1_%2_%3").arg(s.name, dark ? "dark" : "light").arg(width);
                saveScreenshot(renderWidget(*rig.view, QSize(width, 760), dark), name);
            }
        }
    }
}
