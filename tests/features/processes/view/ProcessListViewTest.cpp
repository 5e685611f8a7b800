#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "engine/SystemMonitor.h"
#include "features/processes/model/ProcessCells.h"
#include "features/processes/view/ColumnMenuButton.h"
#include "features/processes/view/ProcessBars.h"
#include "features/processes/view/ProcessListView.h"
#include "features/processes/view/ProcessSearchItem.h"
#include "features/processes/view/ProcessTable.h"
#include "features/processes/view/ProcessTableModel.h"
#include "features/processes/view/ProcessTableSupport.h"
#include "kit/AppStyle.h"
#include "kit/ConfirmationSheet.h"
#include "kit/GlassCapsuleSwitcher.h"
#include "kit/ScreenBar.h"
#include "platform/ProcessSignaller.h"
#include "support/CapsuleLabels.h"
#include "support/ChildProcess.h"
#include "support/FakeInstalledApps.h"
#include "support/FakeProcessSignaller.h"
#include "support/Screenshot.h"
#include "support/StaticSamplers.h"
#include "theme/ThemePalette.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::screens;
using test::click;
using test::sendMouse;

namespace {

constexpr int32_t kOwnPid = 3120;  // "velnor" in the desktop sample

// The screen over a hub on fixed processes, with prompts the test answers.
struct Screen {
    test::TableRig rig;
    test::StaticSamplers samplers;
    std::unique_ptr<engine::SystemMonitor> hub;
    test::FakeInstalledApps apps;
    test::FakeProcessSignaller fakeSignaller{1000, kOwnPid};
    std::unique_ptr<platform::ProcessSignaller> realSignaller;
    Qt::KeyboardModifiers held = Qt::NoModifier;
    int appQuits = 0;
    QStringList asked;  // titles of the dialogs, in order
    ProcessPrompts::QuitChoice quitAnswer = ProcessPrompts::QuitChoice::cancel;
    bool forceQuitAllAnswer = false;
    std::function<void()> duringPrompt;
    std::unique_ptr<ProcessScreenServices> services;
    std::unique_ptr<ProcessListView> view;

    explicit Screen(bool realSignals = false, QSize size = QSize(900, 520)) {
        samplers.processes = test::desktopSample();
        hub =
            std::make_unique<engine::SystemMonitor>(samplers.make(), rig.time, rig.time, rig.time);
        if (realSignals)
            realSignaller = platform::makeProcessSignaller();
        ProcessPrompts prompts;
        prompts.confirmQuit = [this](QWidget*, const QString& title, const QString& message,
                                     ProcessPrompts::QuitAnswer answer) {
            asked << title << message;
            if (duringPrompt)
                duringPrompt();
            answer(quitAnswer);
        };
        prompts.confirmForceQuitAll = [this](QWidget*, const QString& title, const QString& message,
                                             ProcessPrompts::ForceQuitAllAnswer answer) {
            asked << title << message;
            if (duringPrompt)
                duringPrompt();
            answer(forceQuitAllAnswer);
        };
        services = std::make_unique<ProcessScreenServices>(ProcessScreenServices{
            .apps = apps,
            .icons = rig.icons,
            .signaller = realSignals ? *realSignaller
                                     : static_cast<platform::ProcessSignaller&>(fakeSignaller),
            .quitApp = [this] { ++appQuits; },
            .processorCount = [] { return 8; },
            .ownPid = kOwnPid,
            .prompts = prompts,
            .modifiers = [this] { return held; },
        });
        view = std::make_unique<ProcessListView>(*hub, rig.theme, rig.defaults, *services);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(size);
        view->show();
        QApplication::processEvents();
        pass();
        pass();
    }
    ~Screen() {
        view.reset();
        hub.reset();
    }
    void pass() {
        if (!hub->isRunning())
            hub->start();
        rig.time.advance(3s);
        QApplication::processEvents();
    }
    ProcessTable* table() const { return view->table(); }
    QWidget* rows() const { return table()->view()->viewport(); }
    QPoint rowCentre(int32_t pid) const {
        return table()
            ->view()
            ->visualRect(table()->model().index(table()->model().rowOf(pid), 1))
            .center();
    }
    QPoint quitButton(int32_t pid) const {
        const auto& m = table()->model();
        return table()->view()->visualRect(m.index(m.rowOf(pid), m.quitColumn())).center();
    }
    void clickRow(int32_t pid, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        held = mods;
        click(rows(), rowCentre(pid));
        held = Qt::NoModifier;
    }
    std::vector<int32_t> shown() const {
        std::vector<int32_t> out;
        for (const auto& r : table()->model().rows())
            out.push_back(r.pid);
        return out;
    }
};

TEST(ProcessListView, HoldsProcessDataWhileShownAndCountsTheSample) {
    Screen s;
    EXPECT_TRUE(s.view->holdsProcessData());
    EXPECT_EQ(s.hub->processConsumers(), 1);
    EXPECT_EQ(s.view->screenBar()->title(), QStringLiteral("Processes"));
    EXPECT_EQ(s.view->statusLine()->showingText(), QStringLiteral("8 of 8"));
    // 0.001 exactly is not active.
    EXPECT_EQ(s.view->statusLine()->activeText(), QStringLiteral("6"));
    EXPECT_FALSE(s.view->isBulkBarShown());

    QStringList labels;
    for (const auto& o : s.view->filterSwitcher()->options())
        labels << s.view->filterSwitcher()->labelFor(o);
    EXPECT_EQ(labels, QStringList({"All", "Mine", "System", "Active", "Apps"}));
    s.view->filterSwitcher()->setSelection(static_cast<int>(ProcessFilter::system));
    emit s.view->filterSwitcher()->selectionChanged(static_cast<int>(ProcessFilter::system));
    EXPECT_EQ(s.view->state().activeFilter(), ProcessFilter::system);
    EXPECT_EQ(s.view->statusLine()->showingText(), QStringLiteral("3 of 8"));
    EXPECT_EQ(s.view->statusLine()->activeText(), QStringLiteral("6"));

    // A new sample is counted and listed without moving anything else.
    s.samplers.processes.push_back(test::processRecord(7001, QStringLiteral("cron"), 0.0, false));
    s.pass();
    EXPECT_EQ(s.view->statusLine()->showingText(), QStringLiteral("4 of 9"));

    s.view->hide();
    EXPECT_FALSE(s.view->holdsProcessData());
    EXPECT_EQ(s.hub->processConsumers(), 0);
    s.view->show();
    QApplication::processEvents();
    EXPECT_EQ(s.hub->processConsumers(), 1);
}

TEST(ProcessListView, SearchOpensFocusesAndCloses) {
    Screen s;
    ProcessSearchItem* search = s.view->searchItem();
    EXPECT_EQ(search->searchButton()->toolTip(), QStringLiteral("Search processes"));
    EXPECT_FALSE(search->isClickMonitorInstalled());
    QTest::mouseClick(search->searchButton(), Qt::LeftButton);
    EXPECT_TRUE(search->isExpanded());
    EXPECT_TRUE(search->isClickMonitorInstalled());
    EXPECT_NE(s.view->focusWidget(), search->field()) << "focus comes one turn later";
    QApplication::processEvents();
    EXPECT_EQ(s.view->focusWidget(), search->field());

    QTest::keyClicks(search->field(), QStringLiteral("fire"));
    EXPECT_EQ(s.shown(), std::vector<int32_t>{2412});
    EXPECT_EQ(s.view->statusLine()->showingText(), QStringLiteral("1 of 8"));
    EXPECT_TRUE(search->clearButton()->isVisible());
    // The clear button only empties the text.
    QTest::mouseClick(search->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(search->filterText().isEmpty());
    EXPECT_TRUE(search->isExpanded());
    EXPECT_EQ(s.shown().size(), 8u);

    // Escape empties and closes; the watch goes with the field.
    QTest::keyClicks(search->field(), QStringLiteral("gnome"));
    QTest::keyClick(search->field(), Qt::Key_Escape);
    EXPECT_FALSE(search->isExpanded());
    EXPECT_TRUE(search->filterText().isEmpty());
    EXPECT_FALSE(search->isClickMonitorInstalled());

    // Losing focus closes and keeps the text: accent symbol and "Filtering: " tooltip.
    search->openSearch();
    QApplication::processEvents();
    QTest::keyClicks(search->field(), QStringLiteral("  "));
    search->searchFocusChanged(false);
    EXPECT_FALSE(search->isExpanded());
    EXPECT_EQ(search->filterText(), QStringLiteral("  "));
    EXPECT_EQ(search->searchButton()->toolTip(), QStringLiteral("Filtering:   "));
    EXPECT_EQ(s.shown().size(), 8u) << "blanks search nothing";
}

TEST(ProcessListView, PressOutsideATextInputClosesTheSearchAndStillReachesItsTarget) {
    Screen s;
    ProcessSearchItem* search = s.view->searchItem();
    search->openSearch();
    QApplication::processEvents();
    QTest::keyClicks(search->field(), QStringLiteral("e"));
    // A press on another text field, or inside one, keeps it open.
    QLineEdit other;
    other.setAttribute(Qt::WA_DontShowOnScreen);
    other.show();
    sendMouse(&other, QEvent::MouseButtonPress, QPoint(3, 3));
    sendMouse(&other, QEvent::MouseButtonRelease, QPoint(3, 3));
    EXPECT_TRUE(search->isExpanded());
    QWidget holder;
    auto* inner = new QLineEdit(&holder);
    EXPECT_TRUE(ProcessSearchItem::containsTextInput(&holder));
    EXPECT_TRUE(ProcessSearchItem::containsTextInput(inner));
    EXPECT_FALSE(ProcessSearchItem::containsTextInput(s.rows()));
    // Its own clear button keeps it open too.
    QTest::mouseClick(search->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(search->isExpanded());
    QTest::keyClicks(search->field(), QStringLiteral("e"));

    // A right press on the rows closes it; a left press on a row closes it and selects the row.
    sendMouse(s.rows(), QEvent::MouseButtonPress, s.rowCentre(1880), Qt::RightButton);
    sendMouse(s.rows(), QEvent::MouseButtonRelease, s.rowCentre(1880), Qt::RightButton);
    EXPECT_FALSE(search->isExpanded());
    EXPECT_EQ(search->filterText(), QStringLiteral("e"));
    search->openSearch();
    QApplication::processEvents();
    EXPECT_TRUE(search->isClickMonitorInstalled());
    s.clickRow(1880);
    EXPECT_FALSE(search->isExpanded());
    EXPECT_EQ(s.view->state().selectedPIDs(), QSet<int32_t>{1880});

    // A click on the empty list area clears the selection and closes the search; the text stays.
    search->openSearch();
    QApplication::processEvents();
    click(s.rows(), QPoint(100, s.rows()->height() - 4));
    EXPECT_TRUE(s.view->state().selectedPIDs().isEmpty());
    EXPECT_FALSE(s.view->state().frozenList());
    EXPECT_FALSE(search->isExpanded());
    EXPECT_EQ(search->filterText(), QStringLiteral("e"));
    EXPECT_FALSE(search->isClickMonitorInstalled());
}

TEST(ProcessListView, BulkBarFollowsTheSelection) {
    Screen s;
    s.clickRow(2412);
    EXPECT_TRUE(s.view->isBulkBarShown());
    EXPECT_EQ(s.view->bulkBar()->countText(), QStringLiteral("1 process selected"));
    s.clickRow(611, Qt::ControlModifier);  // another user's
    EXPECT_EQ(s.view->bulkBar()->countText(), QStringLiteral("2 processes selected"));
    EXPECT_TRUE(s.view->bulkBar()->quitButton()->isEnabled());

    // Force Quit: the dialog counts only the user's own; Cancel keeps everything.
    QTest::mouseClick(s.view->bulkBar()->forceQuitButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(s.asked.value(0), QStringLiteral("Force Quit 1 Process?"));
    EXPECT_TRUE(s.fakeSignaller.calls.empty());
    EXPECT_EQ(s.view->state().selectedPIDs(), (QSet<int32_t>{2412, 611}));
    EXPECT_TRUE(s.view->isBulkBarShown());

    // Quit signals the owned one at once and ends the selection.
    QTest::mouseClick(s.view->bulkBar()->quitButton(), Qt::LeftButton);
    EXPECT_EQ(s.fakeSignaller.sent(), (std::vector<std::pair<int32_t, int>>{{2412, 15}}));
    EXPECT_FALSE(s.view->isBulkBarShown());
    EXPECT_TRUE(s.view->state().selectedPIDs().isEmpty());

    // Only other users' processes: Quit and Force Quit are disabled, Deselect All works.
    s.clickRow(611);
    EXPECT_FALSE(s.view->bulkBar()->quitButton()->isEnabled());
    EXPECT_FALSE(s.view->bulkBar()->forceQuitButton()->isEnabled());
    QTest::mouseClick(s.view->bulkBar()->deselectButton(), Qt::LeftButton);
    EXPECT_FALSE(s.view->isBulkBarShown());

    // A selected process that left the sample still counts in the text.
    s.clickRow(2290);
    s.clickRow(1880, Qt::ControlModifier);
    s.samplers.processes.erase(s.samplers.processes.begin() + 1);  // gnome-shell ends
    s.pass();
    EXPECT_EQ(s.view->bulkBar()->countText(), QStringLiteral("2 processes selected"));
    s.forceQuitAllAnswer = true;
    QTest::mouseClick(s.view->bulkBar()->forceQuitButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(s.asked.value(2), QStringLiteral("Force Quit 1 Process?"));
    EXPECT_EQ(s.fakeSignaller.sent().back(), (std::pair<int32_t, int>{2290, 9}));
    EXPECT_FALSE(s.view->isBulkBarShown());
}

TEST(ProcessListView, OwnRowQuitsTheAppAndSignalsNothing) {
    Screen s;
    s.quitAnswer = ProcessPrompts::QuitChoice::forceQuit;
    click(s.rows(), s.quitButton(kOwnPid));
    QApplication::processEvents();
    EXPECT_EQ(s.asked.value(0), QStringLiteral("Quit velnor?"));
    EXPECT_EQ(s.asked.value(1), QStringLiteral("Quit sends SIGTERM so velnor can save data. "
                                               "Force Quit sends SIGKILL immediately."));
    EXPECT_EQ(s.appQuits, 1);
    EXPECT_TRUE(s.fakeSignaller.calls.empty());
    EXPECT_FALSE(s.view->state().pendingKill());

    // In a bulk set it goes last, after the others.
    s.clickRow(kOwnPid);
    s.clickRow(2290, Qt::ControlModifier);
    QTest::mouseClick(s.view->bulkBar()->quitButton(), Qt::LeftButton);
    EXPECT_EQ(s.fakeSignaller.sent(), (std::vector<std::pair<int32_t, int>>{{2290, 15}}));
    EXPECT_EQ(s.appQuits, 2);
}

TEST(ProcessListView, ScreenGoneDuringTheDialogSignalsNothing) {
    Screen s;
    s.quitAnswer = ProcessPrompts::QuitChoice::forceQuit;
    s.duringPrompt = [&s] {
        s.pass();  // samples keep arriving
        s.view.reset();
    };
    click(s.rows(), s.quitButton(2412));
    QApplication::processEvents();
    EXPECT_EQ(s.asked.size(), 2);
    EXPECT_TRUE(s.fakeSignaller.calls.empty());
}

// The app's own prompts are sheets over the screen, answered without a nested event loop.
TEST(ProcessListView, TheSystemPromptsAreSheetsOverTheScreen) {
    Screen s;
    s.services->prompts = ProcessPrompts::system();
    QApplication::setActiveWindow(s.view.get());
    click(s.rows(), s.quitButton(2412));
    QApplication::processEvents();
    auto* sheet = s.view->findChild<ui::ConfirmationSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->title(), QStringLiteral("Quit firefox-esr?"));
    EXPECT_TRUE(s.view->state().pendingKill());
    // Return presses no destructive button; Escape is Cancel.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(s.view->state().pendingKill());
    EXPECT_TRUE(s.fakeSignaller.calls.empty());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Force Quit sends SIGKILL.
    click(s.rows(), s.quitButton(2412));
    QApplication::processEvents();
    sheet = s.view->findChild<ui::ConfirmationSheet*>();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->button(1), Qt::LeftButton);
    EXPECT_EQ(s.fakeSignaller.sent().back(), (std::pair<int32_t, int>{2412, 9}));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The bulk sheet: Force Quit All.
    s.clickRow(2412);
    s.clickRow(2290, Qt::ControlModifier);
    QTest::mouseClick(s.view->bulkBar()->forceQuitButton(), Qt::LeftButton);
    QApplication::processEvents();
    sheet = s.view->findChild<ui::ConfirmationSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->button(0)->text(), QStringLiteral("Force Quit All"));
    QTest::mouseClick(sheet->button(0), Qt::LeftButton);
    EXPECT_EQ(s.fakeSignaller.sent().back(), (std::pair<int32_t, int>{2290, 9}));
    EXPECT_TRUE(s.view->state().selectedPIDs().isEmpty());
}

// Children started here get exactly the chosen signals through the real signaller.
TEST(ProcessListView, ChildProcessesGetExactlyTheChosenSignals) {
    test::ChildProcess quitMe, forceMe, bulkA, bulkB, allA, allB, cancelled, reused;
    Screen s(true);
    const auto recordOf = [](const test::ChildProcess& c, const QString& name) {
        auto r = test::processRecord(c.pid(), name, 0.0);
        r.startTime = c.startTime();
        r.ownerUid = uint32_t(::getuid());
        return r;
    };
    s.samplers.processes = {
        recordOf(quitMe, "quit-me"),      recordOf(forceMe, "force-me"), recordOf(bulkA, "bulk-a"),
        recordOf(bulkB, "bulk-b"),        recordOf(allA, "all-a"),       recordOf(allB, "all-b"),
        recordOf(cancelled, "cancelled"), recordOf(reused, "reused"),
    };
    s.samplers.processes.back().startTime += 5;  // the pid now names another process
    auto notMine = recordOf(cancelled, "not-mine");
    notMine.pid = cancelled.pid();
    s.pass();
    ASSERT_EQ(s.shown().size(), 8u);

    s.quitAnswer = ProcessPrompts::QuitChoice::quit;
    click(s.rows(), s.quitButton(quitMe.pid()));
    QApplication::processEvents();
    EXPECT_EQ(quitMe.endedBy(), SIGTERM);
    s.quitAnswer = ProcessPrompts::QuitChoice::forceQuit;
    click(s.rows(), s.quitButton(forceMe.pid()));
    QApplication::processEvents();
    EXPECT_EQ(forceMe.endedBy(), SIGKILL);

    s.clickRow(bulkA.pid());
    s.clickRow(bulkB.pid(), Qt::ControlModifier);
    QTest::mouseClick(s.view->bulkBar()->quitButton(), Qt::LeftButton);
    EXPECT_EQ(bulkA.endedBy(), SIGTERM);
    EXPECT_EQ(bulkB.endedBy(), SIGTERM);

    // Cancel keeps the selection and signals nothing.
    s.clickRow(allA.pid());
    s.clickRow(allB.pid(), Qt::ControlModifier);
    s.clickRow(cancelled.pid(), Qt::ControlModifier);
    s.forceQuitAllAnswer = false;
    QTest::mouseClick(s.view->bulkBar()->forceQuitButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(s.view->state().selectedPIDs().size(), 3);
    EXPECT_TRUE(allA.running());
    // Deselect the one to keep, then Force Quit All.
    s.clickRow(cancelled.pid(), Qt::ControlModifier);
    s.forceQuitAllAnswer = true;
    QTest::mouseClick(s.view->bulkBar()->forceQuitButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(allA.endedBy(), SIGKILL);
    EXPECT_EQ(allB.endedBy(), SIGKILL);
    EXPECT_TRUE(cancelled.running());

    // A record with the wrong start time is refused; the child lives on.
    click(s.rows(), s.quitButton(reused.pid()));
    QApplication::processEvents();
    EXPECT_EQ(s.view->actions().lastOutcomes().at(0).result, platform::SignalResult::refused);
    EXPECT_TRUE(reused.running());
    // So is a record that is not the user's, by its owner or by the row's flag.
    notMine.ownerUid = uint32_t(::getuid()) + 1;
    s.view->actions().sendSignal(SIGKILL, notMine);
    EXPECT_EQ(s.view->actions().lastOutcomes().at(0).result, platform::SignalResult::refused);
    notMine.ownerUid = uint32_t(::getuid());
    notMine.ownedByCurrentUser = false;
    s.view->actions().sendSignal(SIGKILL, notMine);
    EXPECT_EQ(s.view->actions().lastOutcomes().at(0).result, platform::SignalResult::refused);
    EXPECT_EQ(cancelled.endedBy(), 0);  // waits a while: a signal sent by mistake would show
}

// In a window of 1296 by 855 (the screen 1035 by 855) with the extra columns CPU Time, User,
// Kind and Path, and names from outside: the name keeps its room (Path gives way first) and no
// sideways bar shows; the switch stays put when the search opens; the columns stay put when
// the rows come to need the vertical bar; the title stands where the other screens have it.
TEST(ProcessListView, ExtraColumnsAtTheWindowsSize) {
    Screen s(false, QSize(1035, 855));
    s.rig.defaults.setValue(kProcessColumnsKey,
                            QStringLiteral("cpu,cpuTime,user,physFootprint,threads,kind,pid,path"));
    QApplication::processEvents();
    const auto layoutNow = [&] { return s.table()->tableLayout(); };
    const ProcessTableLayout first = layoutNow();
    const int name = first.slot(ProcessTableLayout::kNameColumn).width;
    const int path = first.slot(first.quitColumn() - 1).width;
    EXPECT_GE(name, 150);
    EXPECT_LT(path, width(ProcessColumn::path));
    EXPECT_EQ(s.table()->view()->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(s.table()->view()->cornerWidget());

    // The switch does not move when the search opens.
    const QRect switcher = s.view->filterSwitcher()->geometry();
    s.view->searchItem()->openSearch();
    QApplication::processEvents();
    QTest::keyClicks(s.view->searchItem()->field(), QStringLiteral("w"));
    QApplication::processEvents();
    EXPECT_EQ(s.view->filterSwitcher()->geometry(), switcher);
    s.view->searchItem()->cancelSearch();
    QApplication::processEvents();

    // The title's line is the other screens' line.
    ui::ScreenBar plain(QStringLiteral("Processes"));
    plain.resize(1035, ui::ScreenBar::kHeight);
    plain.setAttribute(Qt::WA_DontShowOnScreen);
    plain.show();
    QApplication::processEvents();
    EXPECT_EQ(s.view->screenBar()->titleLabel()->geometry().center().y(),
              plain.titleLabel()->geometry().center().y());
    // The switch centred on that line.
    EXPECT_NEAR(switcher.center().y(), plain.titleLabel()->geometry().center().y(), 1);

    // Names from outside, and enough rows to need the vertical bar: the columns stay.
    auto sample = test::desktopSample();
    const QString names[] = {
        QStringLiteral("worker") + QString(194, QChar('x')),
        QString::fromUtf8("\u05de\u05e2\u05d1\u05d3-\u05ea\u05de\u05d5\u05e0\u05d5\u05ea"),
        QString::fromUtf8("\u0645\u062f\u064a\u0631 \u0627\u0644\u0645\u0644\u0641\u0627\u062a"),
        QString::fromUtf8("\U0001F680 launcher \U0001F525")};
    for (int i = 0; i < 40; ++i)
        sample.push_back(test::processRecord(5000 + i, names[i % 4], 0.01 - i * 0.0002));
    s.samplers.processes = sample;
    s.pass();
    s.pass();
    EXPECT_GT(s.table()->view()->verticalScrollBar()->maximum(), 0);
    const ProcessTableLayout second = layoutNow();
    for (int c = 0; c < first.columnCount(); ++c)
        EXPECT_EQ(second.slot(c).x, first.slot(c).x) << c;
    EXPECT_EQ(s.table()->view()->horizontalScrollBar()->maximum(), 0);

    for (const bool dark : {false, true}) {
        const QImage image = test::renderWidget(*s.view, QSize(1035, 855), dark);
        test::saveScreenshot(image, QStringLiteral("processes-extra-columns-1296-") +
                                        (dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
}

// In the screen of a 1296, a 960 and a 640 pixel window, the filter switch shows every label
// whole, clear of the title, of the search (counted open) and of the
// column button, and inside the bar; where the centre leaves too little room on one side, it
// moves off the centre rather than cut a label, and where the line has no room for it at all it
// takes a line of its own under the title. Screenshots light and dark at each size.
TEST(ProcessListView, TheFilterSwitchOverlapsNothingAtTheWindowSizes) {
    struct Size {
        int window;
        int screen;  // the window less the sidebar
        int height;
        bool ownLine;
    } sizes[] = {{1296, 1035, 855, false}, {960, 699, 640, false}, {640, 379, 540, true}};
    for (const Size& size : sizes) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(size.window);
            Screen s(false, QSize(size.screen, size.height));
            QApplication::processEvents();
            ui::GlassCapsuleSwitcher* filter = s.view->filterSwitcher();
            EXPECT_EQ(s.view->switcherOnOwnLine(), size.ownLine);
            // Whole labels at full size at the widest and on a line of their own; in between a
            // label too long for its segment shrinks on its own, to no less than 80 %.
            const bool fullSize = size.screen >= 1035 || size.ownLine;
            for (int i = 0; i < filter->options().size(); ++i) {
                EXPECT_FALSE(filter->isLabelElided(i)) << i;
                if (fullSize) {
                    EXPECT_EQ(filter->labelPixelSize(i), 13) << i;
                } else {
                    EXPECT_GE(filter->labelPixelSize(i), 13 * 0.8) << i;
                }
            }
            const ui::ScreenBar* bar = s.view->screenBar();
            const QRect at = filter->geometry();
            EXPECT_TRUE(bar->rect().contains(at)) << "inside the bar";
            const QLabel* title = bar->titleLabel();
            const QRect titleText(title->geometry().topLeft(),
                                  QSize(title->sizeHint().width(), title->height()));
            EXPECT_FALSE(at.intersects(titleText));
            EXPECT_GE(title->width(), title->sizeHint().width()) << "the title whole";
            // The search's widest, open, ends where the item does.
            const QRect search = s.view->searchItem()->geometry();
            const QRect searchOpen(search.right() - s.view->searchItem()->widestWidth() + 1,
                                   search.top(), s.view->searchItem()->widestWidth(),
                                   search.height());
            EXPECT_FALSE(at.intersects(searchOpen));
            EXPECT_FALSE(at.intersects(s.view->columnButton()->geometry()));
            EXPECT_GE(searchOpen.left(), titleText.right()) << "the search clear of the title";
            // The table starts under the bar.
            EXPECT_GE(s.table()->geometry().top(), bar->geometry().bottom());

            s.view->searchItem()->openSearch();
            QApplication::processEvents();
            EXPECT_EQ(filter->geometry(), at) << "opening the search moves nothing";
            s.view->searchItem()->close();
            const QImage image = test::renderWidget(*s.view, QSize(size.screen, size.height), dark);
            test::saveScreenshot(image,
                                 QStringLiteral("processes-window-%1-%2")
                                     .arg(size.window)
                                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
}

// Around the width where the switch leaves the title's line, every window width from 900 to 960
// shows the filters whole: the switch either keeps its labels whole on the title's line, shrunk
// to no less than 80 %, or takes a line of its own with labels at full size; no label is cut.
TEST(ProcessListView, TheFilterSwitchCutsNoLabelAroundTheStepToItsOwnLine) {
    Screen s(false, QSize(699, 640));
    ui::GlassCapsuleSwitcher* filter = s.view->filterSwitcher();
    for (int window = 900; window <= 960; ++window) {
        SCOPED_TRACE(window);
        s.view->resize(window - 261, 640);  // the window less the sidebar
        QApplication::processEvents();
        for (int i = 0; i < filter->options().size(); ++i) {
            EXPECT_FALSE(filter->isLabelElided(i)) << i;
            EXPECT_GE(filter->labelScale(i), ui::GlassCapsuleSwitcher::kSmallestLabelScale) << i;
            if (s.view->switcherOnOwnLine()) {
                EXPECT_EQ(filter->labelScale(i), 1) << i;
            }
        }
    }
    EXPECT_FALSE(s.view->switcherOnOwnLine()) << "at 960 the switch stays on the title's line";
}

// The filters off the thumb read at 4.5:1 on the switch, measured from their pixels, under every
// palette (the built-in ones and one made from a colour), light and dark, at full size and
// shrunk beside the title.
TEST(ProcessListView, TheFiltersOffTheThumbReadUnderEveryPalette) {
    for (const QSize size : {QSize(1035, 855), QSize(699, 640)}) {
        Screen s(false, size);
        QList<theme::ThemePalette> palettes = theme::builtInPalettes();
        palettes.append(s.rig.theme.addCustomTheme(QStringLiteral("Raspberry"),
                                                   theme::Color::fromHex(0xC2185B)));
        ui::GlassCapsuleSwitcher* filter = s.view->filterSwitcher();
        for (const theme::ThemePalette& palette : palettes) {
            s.rig.theme.selectPreset(palette);
            for (const bool dark : {false, true}) {
                const QImage image = test::renderWidget(*s.view, size, dark);
                const auto labels = test::offThumbLabels(image, *filter, *s.view);
                EXPECT_EQ(labels.size(), 4u);
                for (const test::CapsuleLabelRead& label : labels) {
                    EXPECT_GE(label.read.ratio, 4.5)
                        << label.label.toStdString() << " " << palette.name.toStdString()
                        << (dark ? " dark " : " light ") << size.width() << " "
                        << label.read.ink.name().toStdString() << " on "
                        << label.read.ground.name().toStdString();
                }
            }
        }
    }
}

// The column menu marks the shown columns with a tick beside their symbols.
TEST(ProcessListView, ColumnMenuTicksTheShownColumns) {
    Screen s;
    QMenu* menu = s.view->columnButton()->columnMenu();
    for (const bool dark : {false, true}) {
        test::AppearanceScope appearance(dark);
        menu->setPalette(ui::appPalette(dark));
        menu->popup(QPoint(0, 0));
        QApplication::processEvents();
        const QImage image = menu->grab().toImage();
        test::saveScreenshot(image, QStringLiteral("processes-column-menu-") +
                                        (dark ? QStringLiteral("dark") : QStringLiteral("light")));
        const QColor background = image.pixelColor(image.width() - 3, image.height() / 2);
        for (QAction* action : menu->actions()) {
            if (!action->isCheckable())
                continue;
            // The tick's column: the first 18 points after the entry's 4-point margin.
            const QRect entry = menu->actionGeometry(action);
            bool marked = false;
            for (int x = entry.left() + 4; x < entry.left() + 4 + 18; ++x)
                for (int y = entry.top(); y <= entry.bottom(); ++y)
                    marked = marked || !test::colorsClose(image.pixelColor(x, y), background, 40);
            EXPECT_EQ(marked, action->isChecked()) << action->text().toStdString() << dark;
        }
        menu->hide();
    }
}

// The screen with the search open, with a selection and its bulk bar, and both dialogs.
TEST(ProcessListView, Screenshots) {
    for (const bool dark : {false, true}) {
        const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
        {
            Screen s;
            s.view->searchItem()->openSearch();
            QApplication::processEvents();
            QTest::keyClicks(s.view->searchItem()->field(), QStringLiteral("o"));
            const QImage image = test::renderWidget(*s.view, QSize(900, 520), dark);
            test::saveScreenshot(image, QStringLiteral("processes-search-") + mode);
            EXPECT_EQ(image.pixelColor(897, 517),
                      test::pairColor(processWindowColor(), dark).toRgb());
        }
        {
            Screen s;
            s.clickRow(2412);
            s.clickRow(611, Qt::ControlModifier);
            s.clickRow(2290, Qt::ControlModifier);
            const QImage image = test::renderWidget(*s.view, QSize(900, 520), dark);
            test::saveScreenshot(image, QStringLiteral("processes-bulk-") + mode);
            EXPECT_TRUE(s.view->bulkBar()->isVisible());
            EXPECT_EQ(s.view->bulkBar()->mapTo(s.view.get(), QPoint(0, 0)).y() +
                          s.view->bulkBar()->height(),
                      520)
                << "the bar has slid all the way in";
        }
        {
            // The sheets over the screen they ask for.
            Screen s;
            ProcessPrompts::quitSheet(s.view.get(), ProcessActions::quitTitle("Safari"),
                                      ProcessActions::quitMessage("Safari"), {});
            test::saveScreenshot(test::renderWidget(*s.view, QSize(900, 520), dark),
                                 QStringLiteral("processes-quit-dialog-") + mode);
            Screen t;
            ProcessPrompts::forceQuitAllSheet(t.view.get(), ProcessActions::forceQuitTitle(3),
                                              ProcessActions::forceQuitMessage(), {});
            test::saveScreenshot(test::renderWidget(*t.view, QSize(900, 520), dark),
                                 QStringLiteral("processes-force-quit-dialog-") + mode);
        }
    }
}

}  // namespace
