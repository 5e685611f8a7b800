/*
 * Checks the network screen with scripted network and process records, from the text shown before
 * sampling to the arrangement of cards, the two rate charts and the list of processes with open
 * sockets. A test changes rig.samplers, lets the rig start or advance, and reads the result back
 * from the view. Network figures and the process list arrive separately, and the activity list
 * must follow only the latter. The rig is declared before the view built from its services, so it
 * is destroyed after it. The last test saves images of typical states.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>

#include "features/detail/view/DetailScreenRig.h"
#include "features/detail/view/NetworkDetailView.h"
#include "kit/ScreenBar.h"
#include "kit/Sparkline.h"
#include "support/Screenshot.h"
#include "theme/Formatters.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::ui;
using namespace velnor::ui::detail;
using engine::ConnectionType;

namespace {

// Runs show() and the pending layout events before returning, so positions can be read at once,
// while the attribute keeps the window off the screen.
std::unique_ptr<NetworkDetailView> showView(test::DetailRig& rig, QSize size) {
    auto view = std::make_unique<NetworkDetailView>(rig.services());
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(size);
    view->show();
    QApplication::processEvents();
    return view;
}

// Gives the card's corner in the view's coordinates, so cards with different parents can be
// compared.
QPoint at(QWidget* card, QWidget* view) {
    return card->mapTo(view, QPoint(0, 0));
}

// Processes of which every second has sockets open.
std::vector<engine::ProcessRecord> socketProcesses(int count) {
    // Even indexes get 3 + (i * 7) % 40 sockets, odd ones none. For i = 0, 2, 4, 6 that is 3, 17,
    // 31 and 5: never zero, and not in list order.
    auto list = test::DetailRig::someProcesses(count);
    for (int i = 0; i < count; ++i) {
        list[size_t(i)].name = QStringLiteral("net-%1").arg(i);
        list[size_t(i)].openSockets = i % 2 ? 0 : 3 + (i * 7) % 40;
    }
    return list;
}

TEST(NetworkDetailView, ArrangementsFollowWidthAndProcesses) {
    test::DetailRig rig;
    rig.start();
    auto view = showView(rig, QSize(1100, 900));
    EXPECT_EQ(view->screenBar()->title(), "Network");
    EXPECT_EQ(rig.hub->processConsumers(), 1);
    // The throughput card's column is exactly 242 points.
    EXPECT_EQ(view->liveThroughputColumn()->height(), NetworkDetailView::kThroughputHeight);
    // No processes: narrow, without the activity card, even this wide.
    EXPECT_FALSE(view->isWide());
    EXPECT_TRUE(view->topNetworkActivityCard()->isHidden());
    EXPECT_FALSE(view->interfaceCard()->isHidden());

    rig.samplers.processes = socketProcesses(6);
    rig.advance(3s);
    // Asserted because the side-by-side checks below mean nothing in the narrow arrangement.
    ASSERT_TRUE(view->isWide());
    auto* iface = view->interfaceCard();
    auto* activity = view->topNetworkActivityCard();
    EXPECT_EQ(at(iface, view.get()).y(), at(activity, view.get()).y());
    EXPECT_LT(at(iface, view.get()).x(), at(activity, view.get()).x());
    // Side by side, the two cards share one height as well as one width, whatever their contents
    // need.
    EXPECT_EQ(iface->height(), activity->height());
    EXPECT_EQ(iface->width(), activity->width());
    // Only processes with open sockets are listed: of six, those at 0, 2 and 4 qualify, which
    // makes 3 rows and 2 dividers.
    EXPECT_EQ(view->activityRowCount(), 3);
    EXPECT_EQ(view->activityDividerCount(), 2);

    // Narrow with processes: the activity card above the Interface card.
    view->resize(680, 900);
    QApplication::processEvents();
    EXPECT_FALSE(view->isWide());
    EXPECT_LT(at(activity, view.get()).y(), at(iface, view.get()).y());
    EXPECT_LT(at(view->insightSection(), view.get()).y(), at(activity, view.get()).y());
}

// Before the first sample nothing is offline yet: the connection and its status read
// "Sampling…", the figures "—".
TEST(NetworkDetailView, SaysSamplingBeforeTheFirstSample) {
    test::DetailRig rig;
    // The rig is not started yet, so the view has no record to show and must not take that for a
    // lost connection.
    auto view = showView(rig, QSize(680, 900));
    const auto rows = view->shownInterfaceRows();
    // Stops the test here if rows are missing, since they are indexed next.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (InterfaceRow{"Connection", "Sampling…"}));
    EXPECT_EQ(rows[1], (InterfaceRow{"Interface", "\u2014"}));
    EXPECT_EQ(rows[2], (InterfaceRow{"Status", "Sampling…"}));
    EXPECT_EQ(rows[3], (InterfaceRow{"Total Received", "\u2014"}));
    EXPECT_EQ(rows[4], (InterfaceRow{"Total Sent", "\u2014"}));
    EXPECT_EQ(view->downloadText(), "\u2014");
    EXPECT_EQ(view->uploadText(), "\u2014");

    // The fields are filled by position: download rate, upload rate, total received, total sent,
    // interface name, connected flag and connection type. Reordering them in the struct would
    // change what these values mean.
    rig.samplers.network = {
        2'500'000,           40'000, 9'000'000'000, 300'000'000, QStringLiteral("wlp3s0"), true,
        ConnectionType::wifi};
    // start() alone delivers the first sample; no advance() is needed before the texts change.
    rig.start();
    EXPECT_EQ(view->downloadText(),
              theme::formatRate(2'500'000, velnor::theme::ByteUnits::decimal));
    EXPECT_EQ(view->uploadText(), theme::formatRate(40'000, velnor::theme::ByteUnits::decimal));
    EXPECT_EQ(view->shownInterfaceRows()[0].value, "Wifi");
    EXPECT_EQ(view->shownInterfaceRows()[1].value, "wlp3s0");
    EXPECT_EQ(view->shownInterfaceRows()[2].value, "Connected");
    EXPECT_EQ(view->shownInterfaceRows()[3].value,
              theme::formatBytes(quint64(9'000'000'000), velnor::theme::ByteUnits::decimal));
}

// Upload is kept at a hundredth of download, so on a shared scale its line would lie almost flat
// at the bottom.
TEST(NetworkDetailView, HistoriesKeepTheirOwnScales) {
    test::DetailRig rig;
    rig.start();
    auto view = showView(rig, QSize(1100, 900));
    // Download climbs from 1'000'000 to 10'000'000 bytes per second and upload from 10'000 to
    // 100'000, ten samples in all.
    for (int i = 0; i < 10; ++i) {
        rig.samplers.network.downloadBytesPerSec = 1'000'000.0 * (i + 1);
        rig.samplers.network.uploadBytesPerSec = 10'000.0 * (i + 1);
        rig.advance(1s);
    }
    // The upload line is a hundredth of the download line and still spans its chart.
    const auto down = view->downloadLine()->domain();
    const auto up = view->uploadLine()->domain();
    EXPECT_GT(down.second, 9'000'000);
    EXPECT_LT(up.second, 120'000);
    // Both series have the same shape, so the upload span times 100 must equal the download span;
    // the tolerance of 1 absorbs floating-point rounding.
    EXPECT_NEAR((up.second - up.first) * 100, down.second - down.first, 1);

    // Rates that are no numbers: 0 in the text, gaps in the lines.
    rig.samplers.network.downloadBytesPerSec = NAN;
    // A negative rate is treated like NaN: it reads as 0 in the text and must not enter the line
    // as a negative point.
    rig.samplers.network.uploadBytesPerSec = -300;
    rig.advance(1s);
    EXPECT_EQ(view->downloadText(), theme::formatRate(0, velnor::theme::ByteUnits::decimal));
    EXPECT_EQ(view->uploadText(), theme::formatRate(0, velnor::theme::ByteUnits::decimal));
    // NaN marks a gap in a line. It needs its own test because NaN >= 0 is false.
    for (const Sparkline* line : {view->downloadLine(), view->uploadLine()})
        for (double v : line->values())
            EXPECT_TRUE(std::isnan(v) || v >= 0) << v;
    // Paints the charts while the unusable rates are in their history.
    EXPECT_FALSE(test::renderWidget(*view, QSize(1100, 900), true).isNull());
}

TEST(NetworkDetailView, ActivityListFollowsOnlyTheProcessList) {
    test::DetailRig rig;
    // Processes without sockets: the empty text, and the wide row is still there.
    rig.samplers.processes = test::DetailRig::someProcesses(4);
    for (auto& p : rig.samplers.processes)
        p.openSockets = 0;
    rig.start();
    auto view = showView(rig, QSize(1100, 900));
    rig.advance(3s);
    // Width and the presence of processes decide the arrangement; whether those processes have
    // sockets does not.
    EXPECT_TRUE(view->isWide());
    EXPECT_FALSE(view->topNetworkActivityCard()->isHidden());
    EXPECT_TRUE(view->showsNoSocketsText());
    EXPECT_EQ(view->activityRowCount(), 0);

    rig.samplers.processes = socketProcesses(14);
    rig.advance(3s);
    EXPECT_FALSE(view->showsNoSocketsText());
    // Of 14 processes the seven at even indexes have sockets, and the list is cut to five.
    EXPECT_EQ(view->activityRowCount(), 5);
    EXPECT_EQ(view->activityDividerCount(), 4);
    // The baseline for the check below: a new download rate alone must not rebuild the rows.
    const int rebuilds = view->activityRebuilds();
    rig.samplers.network.downloadBytesPerSec = 7'000;
    rig.advance(1s);
    // Two seconds in all, short of the 3 s allowed above for a new process list, so only the
    // network figures have moved.
    rig.advance(1s);
    EXPECT_EQ(view->activityRebuilds(), rebuilds);
}

// ---- Screenshots --------------------------------------------------------------------------------

TEST(DetailScreenshots, NetworkScreen) {
    struct State {
        QString name;
        std::function<void(test::DetailRig&)> set;
        // False skips start() and the sampling loop, leaving the view as it is before its first
        // record.
        bool sample = true;
    };
    const std::vector<State> states{
        {"offline-before-first-sample", [](test::DetailRig&) {}, false},
        {"busy",
         [](test::DetailRig& r) {
             // Both rates are 0 here because the sampling loop overwrites them before each
             // advance.
             r.samplers.network = {0,
                                   0,
                                   48'000'000'000,
                                   3'100'000'000,
                                   QStringLiteral("wlp3s0"),
                                   true,
                                   ConnectionType::wifi};
             r.samplers.processes = socketProcesses(14);
             r.samplers.processes[0].name = QStringLiteral("a-very-long-process-name-that-runs-on");
         }},
        {"no-processes",
         [](test::DetailRig& r) {
             r.samplers.network = {0,
                                   0,
                                   1'200'000,
                                   800'000,
                                   QStringLiteral("enp0s31f6"),
                                   true,
                                   ConnectionType::ethernet};
         }},
        {"no-sockets",
         [](test::DetailRig& r) {
             r.samplers.network = {0,
                                   0,
                                   1'200'000,
                                   800'000,
                                   QStringLiteral("enp0s31f6"),
                                   false,
                                   ConnectionType::offline};
             // Processes without sockets bring up the activity card with its empty text, unlike
             // the state before, where the missing list hides the card.
             r.samplers.processes = test::DetailRig::someProcesses(5);
             for (auto& p : r.samplers.processes)
                 p.openSockets = 0;
         }},
    };
    for (const State& state : states) {
        for (int width : {1100, 680}) {
            test::DetailRig rig;
            state.set(rig);
            auto view = std::make_unique<NetworkDetailView>(rig.services());
            view->setAttribute(Qt::WA_DontShowOnScreen);
            view->resize(width, 1000);
            view->show();
            if (state.sample) {
                rig.start();
                for (int i = 0; i < 30; ++i) {
                    // The sine keeps wave between 0.05 and 0.95, so download moves between 240'000
                    // and 4'560'000 bytes per second. Upload uses 1 - wave and runs the opposite
                    // way, between 29'000 and 191'000. At 0.55 radians a step, 30 samples hold
                    // about two and a half periods.
                    const double wave = 0.5 + 0.45 * std::sin(i * 0.55);
                    rig.samplers.network.downloadBytesPerSec = 4'800'000 * wave;
                    rig.samplers.network.uploadBytesPerSec = 180'000 * (1 - wave) + 20'000;
                    rig.advance(1s);
                }
            }
            // The view is not sampled again between the themes, so both images show the same
            // curves.
            for (bool dark : {false, true}) {
                const QImage image = test::renderWidget(*view, QSize(width, 1000), dark);
                // An empty result counts as a failed save. State, theme and width are all in the
                // name, which keeps the images from overwriting one another.
                EXPECT_FALSE(
                    test::saveScreenshot(image, QStringLiteral("detail-network-%1-%2-%3")
                                                    .arg(state.name, dark ? "dark" : "light")
                                                    .arg(width))
                        .isEmpty());
            }
        }
    }
}

}  // namespace
