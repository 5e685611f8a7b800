/*
 * Checks the memory screen against scripted samples: a rig is filled with memory and process
 * records, time is advanced by hand, and the view is then asked for its texts, bar widths, colours
 * and card positions. Values set on rig.samplers reach the view when rig.start() or rig.advance()
 * runs, so a test sets, advances and then expects. The view is built from the rig's services, so
 * the rig is declared first and is destroyed last. After a resize, events are processed before any
 * geometry is read. The last two tests also write screenshots for combinations of width, theme and
 * state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <limits>

#include "features/detail/view/DetailScreenRig.h"
#include "features/detail/view/MemoryDetailView.h"
#include "kit/ItemListLayout.h"
#include "kit/ScreenBar.h"
#include "support/Screenshot.h"
#include "theme/Formatters.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::ui;
using namespace velnor::ui::detail;
using engine::MemoryPressure;

namespace {

// Qt::WA_DontShowOnScreen lets show() do its usual polishing and layout without a window
// appearing. Processing events delivers the posted layout requests, so card positions and sizes
// are settled when the caller reads them.
std::unique_ptr<MemoryDetailView> showView(test::DetailRig& rig, QSize size) {
    auto view = std::make_unique<MemoryDetailView>(rig.services());
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(size);
    view->show();
    QApplication::processEvents();
    return view;
}

// Maps the card's origin into the view's coordinates. y() alone is relative to the card's parent,
// so cards with different parents could not be compared by it.
int topOf(QWidget* card, QWidget* view) {
    return card->mapTo(view, QPoint(0, 0)).y();
}

// The wide arrangement needs both a width of at least 700 points and a process list: 1100 points
// without processes is still narrow, and so is 699 points with twelve of them.
TEST(MemoryDetailView, ArrangementsFollowWidthAndProcesses) {
    test::DetailRig rig;
    rig.start();
    auto view = showView(rig, QSize(1100, 900));
    EXPECT_EQ(view->screenBar()->title(), "Memory");
    // One view accounts for exactly one process consumer in the hub; registering twice would make
    // this 2.
    EXPECT_EQ(rig.hub->processConsumers(), 1);
    // No processes yet: narrow, without the top consumers.
    EXPECT_FALSE(view->isWide());
    EXPECT_TRUE(view->topConsumersCard()->isHidden());
    EXPECT_LT(topOf(view->breakdownCard(), view.get()),
              topOf(view->pressureAndSwapCard(), view.get()));

    rig.samplers.processes = test::DetailRig::someProcesses(12);
    rig.advance(3s);
    ASSERT_TRUE(view->isWide());
    // The list stops at five rows, so 12 processes give 5 rows and the 4 dividers between them.
    EXPECT_EQ(view->topConsumerRowCount(), 5);
    EXPECT_EQ(view->topConsumerDividerCount(), 4);
    // Wide: Breakdown above PRESSURE & SWAP on the left, the consumers on the right, ending level.
    auto* breakdown = view->breakdownCard();
    auto* pressure = view->pressureAndSwapCard();
    auto* top = view->topConsumersCard();
    EXPECT_EQ(breakdown->mapTo(view.get(), QPoint(0, 0)).x(),
              pressure->mapTo(view.get(), QPoint(0, 0)).x());
    EXPECT_GT(top->mapTo(view.get(), QPoint(0, 0)).x(),
              breakdown->mapTo(view.get(), QPoint(0, 0)).x());
    EXPECT_LT(topOf(breakdown, view.get()), topOf(pressure, view.get()));
    EXPECT_EQ(topOf(breakdown, view.get()), topOf(top, view.get()));
    // The left column's cards keep their own heights (top-aligned); the consumers card takes
    // the row's.
    const auto natural = [](QWidget* card) {
        // QWidgetItem does not own its widget, so this temporary item can measure a card that
        // stays in the view. The height is asked for at the card's present width because wrapped
        // content can change height with width.
        QWidgetItem item(card);
        return ui::layoutItemHeight(&item, card->width());
    };
    EXPECT_EQ(pressure->height(), natural(pressure));
    EXPECT_EQ(breakdown->height(), natural(breakdown));
    // At least, not exactly: the consumers card may reach below the left column but must not end
    // above it.
    EXPECT_GE(topOf(top, view.get()) + top->height(),
              topOf(pressure, view.get()) + pressure->height());
    EXPECT_EQ(breakdown->width(), top->width());

    // 699 points: narrow, the consumers last.
    view->resize(699, 900);
    QApplication::processEvents();
    EXPECT_FALSE(view->isWide());
    // Narrowing moves the consumers card below the others; it was hidden earlier for lack of
    // processes, not for lack of width.
    EXPECT_FALSE(top->isHidden());
    EXPECT_GT(topOf(top, view.get()), topOf(pressure, view.get()));
    // 700 is the first wide width, one point above the narrow case.
    view->resize(700, 900);
    QApplication::processEvents();
    EXPECT_TRUE(view->isWide());
}

// Walks four pressure levels with the used share held at 1'000 of 10'000, or 10 %, so a change of
// badge, row text or memory colour can come from the pressure alone. The hero badge and the card
// badge must agree at each level.
TEST(MemoryDetailView, PressureLevelsTintBothBadgesAndTheRow) {
    struct Case {
        MemoryPressure pressure;
        double used;
        const char* word;
        const char* row;
        ColorPair badge;
        // True where memoryColor() must give red: critical does so even at 10 % used, urgent does
        // not.
        bool memoryRed;
    };
    test::DetailRig rig;
    // Taken from the rig's theme, so the expected colours and the view's come from one source.
    const DetailColors c = DetailColors::from(rig.theme.get());
    const Case cases[] = {
        {MemoryPressure::normal, 0.1, "Normal", "Normal/Plenty of memory available", c.memory,
         false},
        {MemoryPressure::warning, 0.1, "Warning", "Warning/The kernel is reclaiming pages", c.load,
         false},
        {MemoryPressure::urgent, 0.1, "Urgent", "Urgent/Swap is being written to disk", amber(),
         false},
        {MemoryPressure::critical, 0.1, "Critical",
         "Critical/System actively swapping; apps may stall", red(), true},
    };
    auto view = showView(rig, QSize(680, 1000));
    rig.start();
    for (const Case& cs : cases) {
        // The record is built anew for each case. The pressure follows in its own line because
        // this call passes byte counts only.
        rig.samplers.memory = test::StaticSamplers::memoryOf(10'000, 1'000, 0, 0, 9'000);
        rig.samplers.memory.pressure = cs.pressure;
        rig.advance(1s);
        EXPECT_EQ(view->heroPressureBadge()->text(), cs.word);
        EXPECT_EQ(view->cardPressureBadge()->text(), cs.word);
        EXPECT_EQ(view->heroPressureBadge()->color(), cs.badge) << cs.word;
        EXPECT_EQ(view->cardPressureBadge()->color(), cs.badge) << cs.word;
        EXPECT_EQ(view->pressureRowText(), cs.row);
        EXPECT_EQ(view->usedPercentText(), "10%");
        EXPECT_EQ(memoryColor(rig.hub->memory(), c) == red(), cs.memoryRed);
    }
}

TEST(MemoryDetailView, SwapBlockAndBarsFollowTheRecord) {
    test::DetailRig rig;
    // The first argument is the total, the others are four parts that add up to it: 8'000 + 2'000
    // + 0 + 6'000 = 16'000. The fill widths keep that order, so widths[2] belongs to the part of
    // 0.
    rig.samplers.memory = test::StaticSamplers::memoryOf(16'000, 8'000, 2'000, 0, 6'000);
    rig.start();
    auto view = showView(rig, QSize(680, 1000));
    // No swap total: no divider, no swap line.
    EXPECT_FALSE(view->swapShown());
    // A part of 0 bytes keeps its 4-point minimum.
    const auto widths = view->usageFillWidths();
    // Asserted, not just expected, because the next lines index into the list.
    ASSERT_EQ(widths.size(), 4u);
    EXPECT_DOUBLE_EQ(widths[2], 4);
    EXPECT_GT(widths[0], widths[1]);

    // A swap total with nothing used: the bar at its minimum.
    rig.samplers.memory.swapTotalBytes = 4'000'000'000;
    rig.advance(1s);
    ASSERT_TRUE(view->swapShown());
    EXPECT_DOUBLE_EQ(view->swapFillWidth(), 4);
    EXPECT_EQ(view->swapLineText(),
              theme::formatBytes(quint64(0), velnor::theme::ByteUnits::decimal) + " of " +
                  theme::formatBytes(quint64(4'000'000'000), velnor::theme::ByteUnits::decimal));
    // More used than the total: the text says so, the bar stays in its track.
    rig.samplers.memory.swapUsedBytes = 9'000'000'000;
    rig.advance(1s);
    EXPECT_TRUE(view->swapLineText().startsWith(
        theme::formatBytes(quint64(9'000'000'000), velnor::theme::ByteUnits::decimal)));
    // The swap bar is taken to be the last CapsuleBar that findChildren() returns for this card,
    // so another bar after it would break the lookup. 9 GB of a 4 GB total is a ratio of 2.25,
    // which must be held to 1: the fill is exactly as wide as the bar.
    auto* bar = view->pressureAndSwapCard()->findChildren<CapsuleBar*>().last();
    EXPECT_DOUBLE_EQ(view->swapFillWidth(), bar->width());

    // The initial record: a total of 0 shows 0 % and every bar at its minimum.
    rig.samplers.memory = engine::MemoryStats{};
    rig.advance(1s);
    // Replacing the whole record also cleared the swap total, so the swap line goes away again.
    EXPECT_FALSE(view->swapShown());
    EXPECT_EQ(view->usedPercentText(), "0%");
    for (double w : view->usageFillWidths())
        EXPECT_DOUBLE_EQ(w, 4);
}

TEST(MemoryDetailView, TopConsumersAreRebuiltOnlyWhenTheProcessListChanges) {
    test::DetailRig rig;
    rig.samplers.processes = test::DetailRig::someProcesses(3);
    rig.start();
    auto view = showView(rig, QSize(1100, 900));
    rig.advance(3s);
    ASSERT_EQ(view->topConsumerRowCount(), 3);
    EXPECT_EQ(view->topConsumerDividerCount(), 2);
    // Later counts are compared with this baseline and not with a fixed number, so it does not
    // matter how many rebuilds the first list took.
    const int rebuilds = view->topConsumerRebuilds();
    // Memory moves every second; the list stays the same.
    for (int i = 0; i < 2; ++i) {
        // Two samples of one second each, less than the 3 s this test allows for a new process
        // list to arrive.
        rig.samplers.memory.appBytes += 100;
        rig.advance(1s);
    }
    EXPECT_EQ(view->topConsumerRebuilds(), rebuilds);
    rig.samplers.processes = test::DetailRig::someProcesses(8);
    rig.advance(3s);
    EXPECT_GT(view->topConsumerRebuilds(), rebuilds);
    EXPECT_EQ(view->topConsumerRowCount(), 5);
}

// Feeds byte counts at the limit of uint64_t, a swap total of 1 and a NaN CPU share. Fill widths
// must stay finite and the view must still render to an image.
TEST(MemoryDetailView, BadRecordsDrawNothingNaN) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    test::DetailRig rig;
    // Three used parts of kMax / 2 come to one and a half times the total, hence the 150 % below.
    // Added up in uint64_t they would wrap to about kMax / 2 and read as 50 %, so that text also
    // proves the sum does not wrap.
    rig.samplers.memory = test::StaticSamplers::memoryOf(kMax, kMax / 2, kMax / 2, kMax / 2, kMax);
    rig.samplers.memory.swapUsedBytes = kMax;
    rig.samplers.memory.swapTotalBytes = 1;
    auto bad = test::DetailRig::someProcesses(4);
    for (auto& p : bad)
        p.memoryBytes = 0;
    // NaN compares false with every number, so a plain less-than on this value gives no valid sort
    // order.
    bad[1].cpuPercent = NAN;
    bad[2].name = QStringLiteral("<b>bold</b>");
    rig.samplers.processes = bad;
    rig.start();
    auto view = showView(rig, QSize(1100, 1000));
    rig.advance(3s);
    // Rendering runs the paint code with these values, which reading the getters would not do.
    EXPECT_FALSE(test::renderWidget(*view, QSize(1100, 1000), false).isNull());
    EXPECT_EQ(view->usedPercentText(), "150%");
    for (double w : view->usageFillWidths()) {
        EXPECT_TRUE(std::isfinite(w));
        EXPECT_GE(w, 4);
    }
    EXPECT_TRUE(std::isfinite(view->swapFillWidth()));
}

// ---- Screenshots --------------------------------------------------------------------------------

// In a short window (1296 by 500, or 700 by 500) content scrolled beneath the title shows a
// hairline under the bar; at the top it shows none.
TEST(MemoryDetailView, TitleBarShowsItsDividerOnceContentScrollsBeneathIt) {
    // With processes present, 1035 points gives the wide arrangement and 440 the narrow one, so
    // the divider is checked in both.
    for (const int width : {1035, 440}) {
        for (const bool dark : {false, true}) {
            test::DetailRig rig;
            rig.start();
            rig.samplers.processes = test::DetailRig::someProcesses(8);
            rig.advance(3s);
            auto view = showView(rig, QSize(width, 500));
            QScrollBar* bar = view->scrollArea()->verticalScrollBar();
            // QScrollBar clamps setValue() to its maximum, so a shorter range would scroll the
            // content by less than the 60 points wanted here.
            ASSERT_GT(bar->maximum(), 60);
            EXPECT_FALSE(view->screenBar()->showsDivider());
            bar->setValue(60);
            QApplication::processEvents();
            EXPECT_TRUE(view->screenBar()->showsDivider());
            const QImage image = test::renderWidget(*view, QSize(width, 500), dark);
            test::saveScreenshot(image, QStringLiteral("detail-memory-scrolled-%1-%2")
                                            .arg(dark ? "dark" : "light")
                                            .arg(width));
            // The hairline: the bar's last row differs from the page colour.
            const int line = view->screenBar()->height() - 1;
            const QColor page = dark ? QColor(0x16, 0x15, 0x18) : QColor(Qt::white);
            // Sampled halfway along the row, at x = 517 or 220. The tolerance of 4 keeps a tiny
            // rounding difference from passing as a hairline.
            EXPECT_FALSE(test::colorsClose(image.pixelColor(width / 2, line), page, 4));
            bar->setValue(0);
            QApplication::processEvents();
            EXPECT_FALSE(view->screenBar()->showsDivider());
        }
    }
}

// Draws eight states at two widths in two themes, 32 images in all. The widths 1100 and 680 lie on
// either side of the 700-point change of arrangement.
TEST(DetailScreenshots, MemoryScreen) {
    struct State {
        QString name;
        std::function<void(test::DetailRig&)> set;
        // False leaves the rig unstarted, so the images show the view before a record has arrived.
        bool sample = true;
    };
    // Takes the record by value, so the shared typical record stays unchanged from state to state.
    auto withSwap = [](engine::MemoryStats m, uint64_t used, uint64_t total) {
        m.swapUsedBytes = used;
        m.swapTotalBytes = total;
        return m;
    };
    const auto typical = test::StaticSamplers::memoryOf(16'000'000'000, 7'200'000'000,
                                                        2'100'000'000, 900'000'000, 5'800'000'000);
    auto at = [&](MemoryPressure pressure, double scale) {
        auto m = typical;
        m.appBytes = uint64_t(double(m.appBytes) * scale);
        // Free is what the scaled app part leaves over, so the parts still add up to the total. At
        // a scale of 1.75, 7.2 GB becomes 12.6 GB and 0.4 GB stays free; a scale above about 1.8
        // would take this unsigned subtraction below zero and wrap it.
        m.freeBytes = m.totalBytes - m.appBytes - m.wiredBytes - m.compressedBytes;
        m.pressure = pressure;
        return withSwap(m, 1'300'000'000, 4'000'000'000);
    };
    // The setters capture the helpers above by reference, which holds because those are declared
    // earlier in this function and outlive the vector.
    const std::vector<State> states{
        {"before-first-sample", [](test::DetailRig&) {}, false},
        {"normal",
         [&](test::DetailRig& r) {
             r.samplers.memory = at(MemoryPressure::normal, 1);
             r.samplers.processes = test::DetailRig::someProcesses(9);
         }},
        {"warning",
         [&](test::DetailRig& r) {
             r.samplers.memory = at(MemoryPressure::warning, 1.3);
             r.samplers.processes = test::DetailRig::someProcesses(4);
         }},
        {"urgent",
         [&](test::DetailRig& r) {
             r.samplers.memory = at(MemoryPressure::urgent, 1.5);
             r.samplers.processes = test::DetailRig::someProcesses(7);
         }},
        {"critical",
         [&](test::DetailRig& r) {
             r.samplers.memory = at(MemoryPressure::critical, 1.75);
             // Must follow the at() line, which sets 1.3 GB: swap use goes from 32.5 % to 97.5 %
             // of the 4 GB total.
             r.samplers.memory.swapUsedBytes = 3'900'000'000;
             r.samplers.processes = test::DetailRig::someProcesses(6);
         }},
        {"no-swap",
         [&](test::DetailRig& r) {
             r.samplers.memory = withSwap(typical, 0, 0);
             r.samplers.processes = test::DetailRig::someProcesses(5);
         }},
        {"zero-total",
         [&](test::DetailRig& r) {
             r.samplers.memory = engine::MemoryStats{};
             r.samplers.processes = test::DetailRig::someProcesses(2);
         }},
        {"no-processes", [&](test::DetailRig& r) { r.samplers.memory = typical; }},
    };
    for (const State& state : states) {
        for (int width : {1100, 680}) {
            test::DetailRig rig;
            state.set(rig);
            auto view = std::make_unique<MemoryDetailView>(rig.services());
            view->setAttribute(Qt::WA_DontShowOnScreen);
            view->resize(width, 1100);
            view->show();
            if (state.sample) {
                rig.start();
                // Varies the samples a little: i % 3 runs 0, 1, 2, 0, 1, 2, 0, 1, so the app part
                // grows by 7 times 40 MB, or 280 MB, over eight seconds.
                for (int i = 0; i < 8; ++i) {
                    rig.samplers.memory.appBytes += 40'000'000 * (i % 3);
                    rig.advance(1s);
                }
            }
            // One view is drawn in both themes, so the two images show the same data.
            for (bool dark : {false, true}) {
                const QImage image = test::renderWidget(*view, QSize(width, 1100), dark);
                // An empty result counts as a failed save. A finished name reads like
                // detail-memory-normal-dark-1100.
                EXPECT_FALSE(
                    test::saveScreenshot(image, QStringLiteral("detail-memory-%1-%2-%3")
                                                    .arg(state.name, dark ? "dark" : "light")
                                                    .arg(width))
                        .isEmpty());
            }
        }
    }
}

}  // namespace
