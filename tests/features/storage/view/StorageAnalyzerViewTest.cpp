/*
 * Drives the storage panel through a rig in which the test itself supplies scan progress, scan
 * results and the outcome of moves to the Trash. A test starts a scan from a button or on the
 * scanner, feeds it, then reads back the content state, rows, texts and sections the view reports.
 * Clear clicks run from the view to the fake trash, and the rows must follow the outcome. Row
 * lists change at once, but sections and positions are checked after settleAnimations. Each test
 * builds its own rig, so no rows or recorded moves carry over.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "features/storage/view/StorageAnalyzerView.h"
#include "features/storage/view/StorageSupport.h"
#include "kit/ScreenBar.h"
#include "kit/StorageControls.h"
#include "support/FakeDesktopServices.h"
#include "support/Screenshot.h"

using namespace velnor;
using namespace velnor::test;
using velnor::ui::StorageAnalyzerView;
using Content = StorageAnalyzerView::Content;

namespace {

// The base class is built first, so the scanner exists before the view that takes it. The revealer
// is declared ahead of the view for the same reason, and destruction in reverse order removes the
// view while both are still alive.
struct PanelRig : ScanRig {
    PanelRig() : view(scanner, &revealer) {
        // Lets show() run without a window on the screen. The view must be shown, because
        // isVisible() on a child is false while its parent is hidden.
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(720, 640);
        view.show();
        QApplication::processEvents();
    }
    FakeFileRevealer revealer;
    StorageAnalyzerView view;
};

// Four files in falling size order, all above the 5 MB floor, so a scan given this list ends in
// the results state with four rows.
std::vector<storage::FoundFile> someFiles() {
    return {foundFile("Movies/trip.MOV", 12'400'000'000),
            foundFile("Downloads/ubuntu.iso", 6'200'000'000),
            foundFile("Music/live.flac", 450'000'000),
            foundFile("Documents/report.pdf", 8'000'000)};
}

}  // namespace

// No scan yet -> scanning -> results -> scanning again -> no large file -> cancelled.
TEST(StorageAnalyzerView, ContentFollowsTheScanner) {
    PanelRig rig;
    EXPECT_EQ(rig.view.screenBar()->title(), "Storage Analyzer");
    EXPECT_EQ(rig.view.content(), Content::empty);
    EXPECT_TRUE(rig.view.startScanButton()->isVisible());
    EXPECT_TRUE(rig.view.rescanButton()->isEnabled());
    EXPECT_EQ(rig.view.rescanButton()->toolTip(), "Scan again for large files and caches");

    rig.view.startScanButton()->click();
    // An assertion, since the steps below need a running walk to complete.
    ASSERT_EQ(rig.walk.started(), 1u);
    EXPECT_EQ(rig.view.content(), Content::progress);
    EXPECT_FALSE(rig.view.rescanButton()->isEnabled());
    EXPECT_FALSE(rig.view.startScanButton()->isVisible());

    rig.complete(2'000, someFiles(), {cacheBucket("/.cache", "pip", 90'000'000, 1234)});
    EXPECT_EQ(rig.view.content(), Content::results);
    EXPECT_TRUE(rig.view.rescanButton()->isEnabled());
    EXPECT_EQ(rig.view.itemRowCount(), 4);
    EXPECT_TRUE(rig.view.cacheSectionShown());
    EXPECT_EQ(rig.view.cacheRowPaths(), QStringList{kScanHome + "/.cache/pip"});

    // Rescan empties the lists at once.
    rig.view.rescanButton()->click();
    EXPECT_EQ(rig.view.content(), Content::progress);
    // The new walk has delivered nothing yet, so the old rows must have gone when the scan began
    // rather than when results replaced them.
    EXPECT_EQ(rig.view.itemRowCount(), 0);
    EXPECT_TRUE(rig.view.cacheRowPaths().isEmpty());

    // No file at the size floor: the empty state even with caches listed.
    rig.complete(10, {}, {cacheBucket("/.cache", "pip", 90'000'000)});
    EXPECT_EQ(rig.view.content(), Content::empty);
    EXPECT_TRUE(rig.view.startScanButton()->isVisible());

    // Started on the scanner and not through a button: the view has to follow the scanner's state,
    // whoever changed it.
    rig.scanner.startScan();
    rig.progress(50);
    rig.scanner.cancelScan();
    EXPECT_EQ(rig.view.content(), Content::empty);
    EXPECT_DOUBLE_EQ(rig.view.scanProgress(), 0);
}

TEST(StorageAnalyzerView, ProgressFraction) {
    PanelRig rig;
    rig.scanner.startScan();
    const struct {
        qint64 examined;
        double fraction;
    } cases[] = {{0, 0}, {600'000, 0.5}, {1'164'000, 0.97}, {3'000'000, 0.97}};
    // All cases feed one running scan in rising order. 1'164'000 / 1'200'000 is exactly 0.97, and
    // 3'000'000 stays at that cap.
    for (const auto& c : cases) {
        rig.progress(c.examined);
        EXPECT_DOUBLE_EQ(rig.view.scanProgress(), c.fraction) << c.examined;
        EXPECT_DOUBLE_EQ(rig.view.progressBar()->value(), c.fraction) << c.examined;
    }
    // Checks the ending alone, because the digit grouping before it depends on the locale.
    EXPECT_TRUE(rig.view.progressCountText().endsWith(" files examined"));
    rig.complete(3'000'001, someFiles());
    // Completion puts the fraction back to 0 instead of filling the bar to 1, and the bar is
    // hidden.
    EXPECT_DOUBLE_EQ(rig.view.scanProgress(), 0);
    EXPECT_FALSE(rig.view.progressBar()->isVisible());
}

TEST(StorageAnalyzerView, SummaryCountsTheListedFiles) {
    PanelRig rig;
    std::vector<storage::FoundFile> files;
    // Sizes run from 6'000'000 to 6'000'229, all over the floor, so the drop from 230 files to 200
    // rows comes from the row limit. The summary counts the rows, not the files handed in.
    for (int i = 0; i < 230; ++i)
        files.push_back(foundFile(QStringLiteral("f%1.bin").arg(i), 6'000'000 + i));
    rig.scan(1'500'000, std::move(files));
    EXPECT_EQ(rig.view.itemRowCount(), 200);
    EXPECT_EQ(rig.view.summaryText(), QString("200 files \u2265 5 MB"));
    EXPECT_TRUE(rig.view.summaryScannedText().endsWith(" items scanned"));
    EXPECT_FALSE(rig.view.cacheSectionShown());
}

// Clear moves the folder at once; a failed move leaves the row; Trash cans have no Clear.
TEST(StorageAnalyzerView, ClearCacheRows) {
    PanelRig rig;
    rig.scan(100, someFiles(),
             {cacheBucket("/.cache", "pip", 90'000'000), cacheBucket("/.cache", "npm", 40'000'000),
              cacheBucket("/.local/share/Trash/files", "old.iso", 70'000'000)});
    const QString pip = kScanHome + "/.cache/pip";
    const QString npm = kScanHome + "/.cache/npm";
    const QString trashed = kScanHome + "/.local/share/Trash/files/old.iso";
    // The Trash is set apart, under its own caption, with no Clear button.
    ASSERT_EQ(rig.view.cacheRowPaths(), (QStringList{pip, npm}));
    EXPECT_EQ(rig.view.trashRowPaths(), QStringList{trashed});
    EXPECT_TRUE(rig.view.trashSectionShown());
    EXPECT_EQ(rig.view.clearButton(trashed), nullptr);
    // An assertion, because the pointer is dereferenced on the next line.
    ASSERT_NE(rig.view.clearButton(pip), nullptr);
    EXPECT_EQ(rig.view.clearButton(pip)->toolTip(), "Move to Trash");

    // Makes the fake trash refuse this path, so the click below is a failed move.
    rig.trash.failing.insert(npm);
    rig.view.clearButton(npm)->click();
    EXPECT_EQ(rig.view.cacheRowPaths(), (QStringList{pip, npm}));
    // The scanner's list counts the Trash group too: pip, npm and old.iso.
    EXPECT_EQ(rig.scanner.caches().size(), 3);

    rig.view.clearButton(pip)->click();
    // The refused npm move left no entry here.
    EXPECT_EQ(rig.trash.moved, std::vector<QString>{pip});
    EXPECT_EQ(rig.view.cacheRowPaths(), QStringList{npm});
    settleAnimations(rig.view);
    EXPECT_TRUE(rig.view.cacheSectionShown());

    // The same row can now be cleared, which shows that a failed move leaves its button working.
    rig.trash.failing.clear();
    rig.view.clearButton(npm)->click();
    settleAnimations(rig.view);
    // Nothing left to clear: that section goes; the Trash stays listed on its own.
    EXPECT_TRUE(rig.view.cacheRowPaths().isEmpty());
    EXPECT_FALSE(rig.view.cacheSectionShown());
    EXPECT_EQ(rig.view.trashRowPaths(), QStringList{trashed});
    EXPECT_TRUE(rig.view.trashSectionShown());
}

// A cleared cache shows in the Trash section at once, in size order, without a new scan.
TEST(StorageAnalyzerView, AClearedCacheJoinsTheTrashAtOnce) {
    PanelRig rig;
    const QString trash = kScanHome + "/.local/share/Trash/files";
    // Sets the folder where moved items land, so a cleared pip is listed as pip inside the Trash
    // folder.
    rig.trash.placedIn = trash;
    rig.scan(100, someFiles(),
             {cacheBucket("/.cache", "pip", 90'000'000), cacheBucket("/.cache", "npm", 40'000'000),
              cacheBucket("/.local/share/Trash/files", "old.iso", 70'000'000)});
    EXPECT_EQ(rig.view.trashRowPaths(), QStringList{trash + "/old.iso"});
    rig.view.clearButton(kScanHome + "/.cache/pip")->click();
    // pip at 90 MB goes ahead of old.iso at 70 MB; npm at 40 MB later lands last.
    EXPECT_EQ(rig.view.trashRowPaths(), (QStringList{trash + "/pip", trash + "/old.iso"}));
    settleAnimations(rig.view);
    rig.view.clearButton(kScanHome + "/.cache/npm")->click();
    EXPECT_EQ(rig.view.trashRowPaths(),
              (QStringList{trash + "/pip", trash + "/old.iso", trash + "/npm"}));
}

namespace {

// One press and release of the left button at a point of the screen, at a given time (ms), on
// the Clear button lying there; false when none does.
bool clickClearAt(StorageAnalyzerView& view, const QPoint& global, quint64 at) {
    QAbstractButton* target = nullptr;
    // Looks through the current rows only. A cleared path leaves this list at once, so a row still
    // animating away cannot be hit.
    for (const QString& path : view.cacheRowPaths())
        if (QAbstractButton* b = view.clearButton(path);
            b && b->isEnabled() && b->rect().contains(b->mapFromGlobal(global)))
            target = b;
    if (!target)
        return false;
    // sendEvent goes straight to the target without the window system's hit testing, so the local
    // position has to be worked out here.
    const QPointF local = target->mapFromGlobal(QPointF(global));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The fifth argument is the button that caused the event, the sixth the buttons still
        // held, which is none on release.
        QMouseEvent e(type, local, local, QPointF(global), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        // A timestamp set by hand lets a test place presses inside or outside the double-click
        // time without waiting.
        e.setTimestamp(at);
        QApplication::sendEvent(target, &e);
    }
    return true;
}

}  // namespace

// After a Clear the next row slides up under the pointer: a second press there within the
// double-click time was meant for the row that left and moves nothing; a press after that time,
// or somewhere else, is a click of its own.
TEST(StorageAnalyzerView, APressOnARowThatMovedUnderThePointerDoesNothing) {
    PanelRig rig;
    rig.scan(
        100, someFiles(),
        {cacheBucket("/.cache", "pip", 90'000'000), cacheBucket("/.cache", "npm", 40'000'000),
         cacheBucket("/.cache", "cargo", 30'000'000), cacheBucket("/.cache", "go", 20'000'000)});
    const quint64 interval = quint64(QApplication::doubleClickInterval());
    QAbstractButton* first = rig.view.clearButton(kScanHome + "/.cache/pip");
    // Kept in screen coordinates, because the button leaves with its row while the pointer stays
    // put.
    const QPoint spot = first->mapToGlobal(first->rect().center());
    quint64 t = 100'000;
    ASSERT_TRUE(clickClearAt(rig.view, spot, t));
    EXPECT_EQ(rig.trash.moved, std::vector<QString>{kScanHome + "/.cache/pip"});
    settleAnimations(rig.view);
    // Delivers the pending layout requests, so that npm really lies at the spot before the next
    // hit test.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // npm now lies under the pointer.
    ASSERT_TRUE(clickClearAt(rig.view, spot, t + interval / 2));
    // The helper returned true, so the press did reach npm's button; the unchanged count shows it
    // was ignored.
    EXPECT_EQ(rig.trash.moved.size(), 1u);
    EXPECT_EQ(rig.view.cacheRowPaths().size(), 3);

    // Elsewhere within the same time: a click of its own.
    QAbstractButton* last = rig.view.clearButton(kScanHome + "/.cache/go");
    // Still inside the double-click time of the first press: with an interval of 400 ms the three
    // presses fall at 0, 200 and 210 ms. Position alone makes this one count.
    ASSERT_TRUE(
        clickClearAt(rig.view, last->mapToGlobal(last->rect().center()), t + interval / 2 + 10));
    EXPECT_EQ(rig.trash.moved.back(), kScanHome + "/.cache/go");
    settleAnimations(rig.view);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // Back at the first spot once the double-click time has passed: npm goes.
    t += 10 * interval;
    ASSERT_TRUE(clickClearAt(rig.view, spot, t));
    EXPECT_EQ(rig.trash.moved.back(), kScanHome + "/.cache/npm");
    EXPECT_EQ(rig.view.cacheRowPaths(), QStringList{kScanHome + "/.cache/cargo"});
}

// The Trash's caption and panel show only over groups in the Trash: a home whose Trash is empty
// shows neither, on the first scan as on a later one.
TEST(StorageAnalyzerView, TheTrashSectionShowsOnlyWhatIsInTheTrash) {
    using Buckets = std::vector<std::pair<QString, storage::CacheBucketValue>>;
    const auto trashed = [] {
        return cacheBucket("/.local/share/Trash/files", "old.iso", 70'000'000);
    };
    const struct {
        const char* what;
        // The outer list holds scans, the inner one the groups of a scan, so {{}} is one scan that
        // found no group.
        std::vector<Buckets> scans;  // one after the other
        bool shown;
    } cases[] = {
        {"no cache folder at all", {{}}, false},
        {"caches, an empty Trash", {{cacheBucket("/.cache", "pip", 90'000'000)}}, false},
        {"something in the Trash", {{trashed()}}, true},
        {"the Trash emptied before a rescan",
         {{trashed(), cacheBucket("/.cache", "pip", 90'000'000)},
          {cacheBucket("/.cache", "pip", 90'000'000)}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One rig per case, shared by that case's scans, so a Trash row left over from the first
        // scan would show up after the second.
        PanelRig rig;
        for (const Buckets& buckets : c.scans)
            rig.scan(100, someFiles(), buckets);
        // The file list is never empty here, so a hidden Trash section cannot be explained by the
        // panel showing another state.
        ASSERT_EQ(rig.view.content(), Content::results);
        EXPECT_EQ(rig.view.trashSectionShown(), c.shown);
        EXPECT_EQ(rig.view.trashRowPaths().isEmpty(), !c.shown);
    }
}

TEST(StorageAnalyzerView, LastGroupClearedHidesTheSection) {
    PanelRig rig;
    rig.scan(100, someFiles(), {cacheBucket("/.cache", "pip", 90'000'000)});
    rig.view.clearButton(kScanHome + "/.cache/pip")->click();
    settleAnimations(rig.view);
    EXPECT_TRUE(rig.view.cacheRowPaths().isEmpty());
    EXPECT_FALSE(rig.view.cacheSectionShown());
    // The large files decide the content state, so losing the last cache group does not bring back
    // the empty state.
    EXPECT_EQ(rig.view.content(), Content::results);
}

TEST(StorageAnalyzerView, RevealShowsExistingFilesOnly) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QFile kept(home.filePath("kept.mkv"));
    // Opening for writing creates the file on disk, empty; the 9 MB below exists only in the scan
    // result.
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    PanelRig rig;
    // Both rows point into the temporary folder, but gone.mkv is never created there.
    rig.scan(10, {foundFile("kept.mkv", 9'000'000, home.path()),
                  foundFile("gone.mkv", 8'000'000, home.path())});
    ASSERT_EQ(rig.view.itemRowCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const QList<QAction*> actions = rig.view.itemRow(i)->actions();
        ASSERT_EQ(actions.size(), 1);
        EXPECT_EQ(actions[0]->text(), "Show in File Manager");
        actions[0]->trigger();
    }
    // Both actions were triggered, yet one path is recorded: the row whose file is missing reveals
    // nothing.
    EXPECT_EQ(rig.revealer.revealed, QStringList{home.filePath("kept.mkv")});
}

// The panel in each of its states, light and dark.
TEST(StorageAnalyzerView, Screenshots) {
    const QSize size(720, 620);
    // Saves images without comparing them. Each block has its own rig, so one state cannot leak
    // into the next picture.
    for (const bool dark : {false, true}) {
        const QString mode = dark ? "dark" : "light";
        {
            PanelRig rig;
            saveScreenshot(renderWidget(rig.view, size, dark), "storage_panel_empty_" + mode);
        }
        {
            PanelRig rig;
            rig.scanner.startScan();
            rig.progress(600'000);
            saveScreenshot(renderWidget(rig.view, size, dark), "storage_panel_scanning_" + mode);
        }
        {
            PanelRig rig;
            auto files = someFiles();
            // A name with tags and a line break, to show how the row draws them; oneLine turns the
            // break into a space and leaves the tags as they are.
            files.push_back(foundFile("Projects/<b>bold</b>\nname.zip", 20'000'000));
            rig.scan(1'234'567, std::move(files));
            saveScreenshot(renderWidget(rig.view, size, dark), "storage_panel_results_" + mode);
        }
        {
            PanelRig rig;
            rig.scan(1'234'567, someFiles(),
                     {cacheBucket("/.cache", "pip", 2'300'000'000, 48'210),
                      cacheBucket("/.cache", "mozilla", 640'000'000, 9'120),
                      cacheBucket("/.local/share/Trash/files", "old.iso", 70'000'000)});
            // Taller than the other pictures, leaving room for the cache and Trash sections.
            saveScreenshot(renderWidget(rig.view, QSize(720, 900), dark),
                           "storage_panel_caches_" + mode);
        }
    }
}
