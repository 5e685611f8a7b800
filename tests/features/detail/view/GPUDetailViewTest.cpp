/*
 * Tests the graphics detail screen at two levels: first the plain rule functions that turn a
 * reading, a thermal level, device facts and a process list into colours, rows, tiles and bar
 * widths, then the real widget showing them. The widget tests share a rig of fake samplers, fake
 * device facts and a clock stepped by hand. A test changes the fakes first and then advances the
 * clock or gathers the facts, because the view is checked against what those steps deliver. The
 * last test draws the screen in a range of states and saves the images.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <cmath>

#include "engine/DeviceInfoService.h"
#include "features/detail/view/DetailScreenRig.h"
#include "features/detail/view/GPUDetailView.h"
#include "kit/HeroCard.h"
#include "kit/ScreenBar.h"
#include "kit/Spring.h"
#include "support/FakeDeviceFacts.h"
#include "support/Screenshot.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::ui;
using namespace velnor::ui::detail;
using engine::GPUKind;
using engine::GPUStats;
using engine::ThermalLevel;

namespace {

// The expected colours are read from this object as c.load and c.accent rather than written as hex
// values, so the tables check which role is chosen and not its shade.
DetailColors tide() {
    return DetailColors::from(nullptr);
}

// Figures left out stay unset, which the rules treat differently from 0: an unset total removes
// the rows, while a total of 0 is a known figure.
GPUStats stats(std::optional<double> total, std::optional<double> renderer = std::nullopt,
               std::optional<double> tiler = std::nullopt) {
    GPUStats g;
    g.utilization = total;
    g.rendererUtilization = renderer;
    g.tilerUtilization = tiler;
    return g;
}

// Utilisation is tried first: above 0.9 red, above 0.7 amber, above 0.4 the load colour. At or
// below 0.4, or with no usable figure, the thermal level decides: critical red, serious amber,
// fair the load colour, nominal the accent. So 0.5 at critical heat still gives the load colour,
// while 0.3 gives red. NaN fails each comparison and therefore ends at the thermal colour like an
// unset figure.
TEST(GPURules, ColourStepsAreStrictAndFallBackToTheThermalColour) {
    const DetailColors c = tide();
    struct Case {
        std::optional<double> utilization;
        ThermalLevel thermal;
        ColorPair expected;
    };
    const Case cases[] = {
        {0.95, ThermalLevel::nominal, red()},
        {0.9, ThermalLevel::nominal, amber()},
        {0.71, ThermalLevel::nominal, amber()},
        {0.7, ThermalLevel::nominal, c.load},
        {0.41, ThermalLevel::nominal, c.load},
        {0.4, ThermalLevel::nominal, c.accent},
        {0.5, ThermalLevel::critical, c.load},
        {0.3, ThermalLevel::critical, red()},
        {0.3, ThermalLevel::serious, amber()},
        {0.3, ThermalLevel::fair, c.load},
        {std::nullopt, ThermalLevel::nominal, c.accent},
        {std::nullopt, ThermalLevel::critical, red()},
        {NAN, ThermalLevel::serious, amber()},
    };
    // An unset utilisation prints as -1 in the failure message, a value no case uses.
    for (const Case& k : cases)
        EXPECT_EQ(gpu::gpuColor(stats(k.utilization), k.thermal, c), k.expected)
            << k.utilization.value_or(-1) << " " << engine::toRaw(k.thermal).toStdString();
}

TEST(GPURules, ImpactWordsAndColoursShareTheirSteps) {
    const DetailColors c = tide();
    struct Case {
        double share;
        const char* word;
        ColorPair color;
    };
    const Case cases[] = {
        {0.31, "High", red()},    {0.3, "Medium", amber()},   {0.11, "Medium", amber()},
        {0.1, "Low", c.load},     {0.05, "Low", c.load},      {0.02, "Minimal", c.accent},
        {0, "Minimal", c.accent}, {NAN, "Minimal", c.accent},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(impactWord(k.share), k.word) << k.share;
        EXPECT_EQ(impactColor(k.share, c, c.accent), k.color) << k.share;
    }
}

// The total is the gate: without it there are no rows and no tiles, even when renderer and tiler
// are known. With it, each known part adds one row and one tile, and a NaN part is dropped as if
// unset.
TEST(GPURules, RowsAndTilesFollowTheKnownFigures) {
    const ColorPair color(0x112233, 0x445566);
    struct Case {
        const char* name;
        // This member hides the helper function of the same name inside the struct alone, so the
        // table below can still call stats().
        GPUStats stats;
        QStringList rows;
        QStringList tiles;
    };
    const Case cases[] = {
        {"unknown", stats(std::nullopt, 0.2, 0.1), {}, {}},
        {"total only", stats(0.4), {"GPU Total"}, {}},
        {"renderer only", stats(0.4, 0.3), {"GPU Total", "Renderer"}, {"Renderer"}},
        {"tiler only", stats(0.4, std::nullopt, 0.2), {"GPU Total", "Tiler"}, {"Tiler"}},
        {"both", stats(0.4, 0.3, 0.2), {"GPU Total", "Renderer", "Tiler"}, {"Renderer", "Tiler"}},
        {"NaN renderer", stats(0.4, NAN, 0.2), {"GPU Total", "Tiler"}, {"Tiler"}},
    };
    for (const Case& k : cases) {
        QStringList rows, tiles;
        for (const auto& r : gpu::utilizationRows(k.stats, color))
            rows.append(r.label);
        for (const auto& t : gpu::workloadTiles(k.stats, color))
            tiles.append(t.label);
        EXPECT_EQ(rows, k.rows) << k.name;
        EXPECT_EQ(tiles, k.tiles) << k.name;
        // The flag that shows the split must agree with the tile list, or the card would appear
        // empty or hide tiles that exist.
        EXPECT_EQ(gpu::showsWorkloadSplit(k.stats), !k.tiles.isEmpty()) << k.name;
    }
    // Row 0 is the total, so 1 is the renderer and 2 the tiler, each in a weaker tint of the same
    // colour. The tiles have no total, so there index 1 is the tiler.
    const auto rows = gpu::utilizationRows(stats(0.4, 0.3, 0.2), color);
    EXPECT_EQ(rows[1].tint, tiles::Tint::of(color, 0.7));
    EXPECT_EQ(rows[2].tint, tiles::Tint::of(color, 0.5));
    EXPECT_EQ(gpu::workloadTiles(stats(0.4, 0.3, 0.2), color)[1].tint,
              tiles::Tint::of(color, 0.65));
    // Renderer and tiler figures are passed on unlimited.
    EXPECT_EQ(gpu::utilizationText(1.25), "125.0%");
    // A value of 0 still draws a 4-point fill; a full bar never overflows.
    EXPECT_DOUBLE_EQ(gpu::utilizationBarWidth(0, 200), 4);
    // 1.25 of 200 would be 250, so the fill is held to the track's 200.
    EXPECT_DOUBLE_EQ(gpu::utilizationBarWidth(1.25, 200), 200);
    // NaN is drawn like 0, at the minimum fill, and never reaches the layout as a width.
    EXPECT_DOUBLE_EQ(gpu::utilizationBarWidth(NAN, 200), 4);
}

TEST(GPURules, HardwareStatesOnlyWhatTheFactsKnow) {
    const QString dash = QStringLiteral("\u2014");
    // No names: one row named by the facts' graphics label, with no kind and no memory line
    // (nothing is known of its kind, on Apple silicon or elsewhere).
    engine::DeviceInfo empty;
    const std::vector<gpu::HardwareRow> unknown{{"Unknown", std::nullopt, std::nullopt}};
    EXPECT_EQ(gpu::hardwareRows(empty), unknown);
    // A known memory size alone adds no memory line: with no GPU name there is no integrated GPU
    // to attach it to.
    engine::DeviceInfo silicon;
    silicon.isAppleSilicon = true;
    silicon.memoryGB = 16;
    EXPECT_EQ(gpu::hardwareRows(silicon), unknown);
    EXPECT_EQ(gpu::hardwareCells(empty),
              std::vector<gpu::HardwareCell>({{"Architecture", dash},
                                              {"Memory", dash},
                                              {"CPU Cores", dash},
                                              {"P-cores / E-cores", dash}}));

    engine::DeviceInfo info;
    info.cpuArchitecture = QStringLiteral("AMD (x86_64)");
    info.memoryGB = 31.4;
    // In decimal units these bytes would round to 34 GB, so the expected 31 GB shows that the
    // label comes from memoryGB.
    info.memoryBytes = 33'715'000'000;
    info.physicalCores = 8;
    info.performanceCores = 8;
    info.efficiencyCores = 0;
    // Names and kinds are matched by position, and the kinds may be fewer: the third GPU gets no
    // kind. Equal names stay separate rows, and markup in a name is passed on as plain characters.
    // Only the integrated GPU gets the memory line.
    info.gpuNames = {"Radeon 780M", "Radeon 780M", "<b>GeForce</b>"};
    info.gpuKinds = {GPUKind::integrated, GPUKind::discrete};
    // The memory figure is the facts' memory label, not a decimal byte total.
    EXPECT_EQ(gpu::hardwareRows(info),
              std::vector<gpu::HardwareRow>(
                  {{"Radeon 780M", gpu::kIntegratedKind, QString("31 GB unified memory")},
                   {"Radeon 780M", gpu::kDiscreteKind, std::nullopt},
                   {"<b>GeForce</b>", std::nullopt, std::nullopt}}));
    EXPECT_EQ(gpu::hardwareCells(info),
              std::vector<gpu::HardwareCell>({{"Architecture", "AMD (x86_64)"},
                                              {"Memory", "31 GB"},
                                              {"CPU Cores", "8 cores"},
                                              // not a processor with two kinds of core
                                              {"P-cores / E-cores", dash}}));
    // With both counts above zero the cell joins them as given; the total of 8 physical cores is
    // not consulted.
    info.efficiencyCores = 4;
    EXPECT_EQ(gpu::hardwareCells(info)[3], (gpu::HardwareCell{"P-cores / E-cores", "8 / 4"}));
    info.physicalCores = 1;  // the count has no singular form
    EXPECT_EQ(gpu::hardwareCells(info)[2], (gpu::HardwareCell{"CPU Cores", "1 cores"}));
}

// Pids count up from 10 in the order of the shares, so a row's pid tells which input it came from.
std::vector<engine::ProcessRecord> processes(std::initializer_list<double> shares) {
    std::vector<engine::ProcessRecord> list;
    int pid = 10;
    for (double share : shares) {
        list.push_back(
            test::StaticSamplers::process(pid, QStringLiteral("p%1").arg(pid), share, 1'000'000));
        ++pid;
    }
    return list;
}

// The first process sets the scale for the bars, so the list is expected in the order the sampler
// gave it. With a first share of 0.2, the third share of 0.1 fills 0.1 / 0.2 = 0.5 of its bar.
TEST(GPURules, ImpactRowsKeepTheSampledOrder) {
    const DetailColors c = tide();
    EXPECT_TRUE(gpu::impactRows({}, c, velnor::theme::ByteUnits::decimal).empty());

    // Six processes: five rows, four dividers, the first bar full, no re-sort.
    const auto rows = gpu::impactRows(processes({0.2, 0.4, 0.1, 0.05, 0.01, 0.3}), c,
                                      velnor::theme::ByteUnits::decimal);
    // This has to stop the test on failure, because the lines below index into the rows.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].pid, 10);
    // Pid 11 has the larger share, 0.4 against 0.2, yet stays second.
    EXPECT_EQ(rows[1].pid, 11);
    EXPECT_DOUBLE_EQ(rows[0].barFraction, 1);
    EXPECT_DOUBLE_EQ(rows[2].barFraction, 0.5);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](auto& r) { return r.divider; }), 4);
    EXPECT_FALSE(rows.back().divider);

    // A first share of 0 gives the scale 0.001: empty bars, nothing divided by zero.
    for (const auto& r :
         gpu::impactRows(processes({0, 0, NAN}), c, velnor::theme::ByteUnits::decimal)) {
        // The NaN share must come out as 0 too, not as a NaN width.
        EXPECT_TRUE(std::isfinite(r.barFraction));
        EXPECT_DOUBLE_EQ(r.barFraction, 0);
    }
    // A first share equal to the smallest scale still fills its bar: 0.001 / 0.001 = 1.
    EXPECT_DOUBLE_EQ(
        gpu::impactRows(processes({0.001, 0.0005}), c, velnor::theme::ByteUnits::decimal)[0]
            .barFraction,
        1);
}

TEST(GPURules, FilterKeywords) {
    // Each issue carries "gpu" in its detail, so the rejected title at the end proves that the
    // filter reads the title and not the detail. "Slow RENDERING" shows that case does not matter.
    auto issue = [](const char* title) {
        Issue i;
        i.title = title;
        i.detail = "gpu";
        return i;
    };
    for (const char* t : {"GPU busy", "Graphics stall", "Thermal throttling", "Slow RENDERING"})
        EXPECT_TRUE(gpu::insightFilter(issue(t))) << t;
    EXPECT_FALSE(gpu::insightFilter(issue("Memory pressure")));
}

// ---- Screen ---------------------------------------------------------------------------------

struct GPURig {
    // The device info service is built from the facts and from the rig's time object, which serves
    // for both of its last arguments, so the facts follow the same clock as the samples.
    GPURig() : facts(std::make_shared<test::FakeDeviceFacts>()), info(facts, rig.time, rig.time) {}

    // The returned set points at this rig's own info member, so the rig must outlive a view built
    // from it. The tests declare the rig before the view, which destroys them in the right order.
    DetailServices services() {
        DetailServices s = rig.services();
        s.deviceInfo = &info;
        return s;
    }
    // Call this after changing the fake facts. The refresh is followed by a round of events and a
    // clock step of zero, so pending work can finish without sampled time moving on.
    void gatherFacts() {
        info.refresh();
        QApplication::processEvents();
        rig.advance(0ms);
    }

    // The order of these members matters: info is built from rig and facts, so both must be
    // declared before it, and it is destroyed before them.
    test::DetailRig rig;
    std::shared_ptr<test::FakeDeviceFacts> facts;
    engine::DeviceInfoService info;
};

std::unique_ptr<GPUDetailView> showView(GPURig& r, QSize size) {
    auto view = std::make_unique<GPUDetailView>(r.services());
    // The attribute must be set before show(), so that the widget counts as visible and is laid
    // out without a window appearing on the desktop.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(size);
    view->show();
    QApplication::processEvents();
    return view;
}

TEST(GPUDetailView, WidthAloneChoosesTheArrangementAndTheLeaseIsHeld) {
    GPURig r;
    // 700 is the narrowest wide layout; the resize to 699 below gives the narrow one.
    auto view = showView(r, QSize(700, 800));
    EXPECT_EQ(view->screenBar()->title(), "GPU");
    // No processes yet, but wide enough: the graphics screen looks at the width alone.
    EXPECT_TRUE(view->isWide());
    EXPECT_TRUE(view->processImpactCard()->isHidden());
    // The shown view counts as one consumer of process samples. Hiding it must bring the count
    // back to 0, or processes would go on being sampled for a screen nobody sees.
    EXPECT_EQ(r.rig.hub->processConsumers(), 1);
    view->resize(699, 800);
    QApplication::processEvents();
    EXPECT_FALSE(view->isWide());
    view->hide();
    QApplication::processEvents();
    EXPECT_EQ(r.rig.hub->processConsumers(), 0);
}

TEST(GPUDetailView, CardsFollowTheFigures) {
    GPURig r;
    r.rig.samplers.gpu = stats(std::nullopt, 0.5, 0.5);
    r.rig.samplers.cpu.thermalState = ThermalLevel::serious;
    // Sampling starts before the view is shown, so the view already has a reading to open with.
    r.rig.start();
    auto view = showView(r, QSize(1100, 1000));
    // Utilisation unknown: the unavailable row, no split even with renderer figures.
    EXPECT_FALSE(view->showsUtilization());
    EXPECT_TRUE(view->workloadSplitCard()->isHidden());
    // With the total unset the accent comes from the thermal level, and serious gives amber.
    EXPECT_EQ(view->utilizationHero()->accent(), amber());
    EXPECT_EQ(view->thermalWordShown(), "Serious");
    // Before the facts are gathered (and on a machine without a display controller): one row
    // named "Unknown", with no kind and no memory line.
    EXPECT_EQ(view->hardwareRowTexts(), QList<QStringList>({{"Unknown", "", ""}}));

    // 0.95 lies above the top step, so the accent turns red although the thermal level has dropped
    // to nominal.
    r.rig.samplers.gpu = stats(0.95, std::nullopt, 0.3);
    r.rig.samplers.cpu.thermalState = ThermalLevel::nominal;
    r.rig.samplers.processes = test::DetailRig::someProcesses(7);
    r.rig.advance(3s);
    EXPECT_TRUE(view->showsUtilization());
    EXPECT_EQ(view->utilizationHero()->accent(), red());
    EXPECT_EQ(view->utilizationRowLabels(), QStringList({"GPU Total", "Tiler"}));
    EXPECT_FALSE(view->workloadSplitCard()->isHidden());
    // A lone tile takes the full row.
    EXPECT_EQ(view->workloadTileLabels(), QStringList{"Tiler"});
    // Half the card's width tells a tile that fills the row from one of two side by side.
    EXPECT_GT(view->workloadTileWidth(1), view->workloadSplitCard()->width() / 2);
    EXPECT_EQ(view->thermalWordShown(), "Normal");
    EXPECT_FALSE(view->processImpactCard()->isHidden());
    // Seven processes are cut to five rows, with dividers between them but none after the last.
    EXPECT_EQ(view->impactRowCount(), 5);
    EXPECT_EQ(view->impactDividerCount(), 4);

    // Two GPUs of one name: two rows, the kinds as the facts tell them.
    r.facts->facts.gpuNames = {"Radeon 780M", "Radeon 780M"};
    r.facts->facts.gpuKinds = {GPUKind::integrated, std::nullopt};
    r.facts->facts.memoryGB = 32;
    r.gatherFacts();
    EXPECT_EQ(view->hardwareRowTexts(),
              QList<QStringList>({{"Radeon 780M", gpu::kIntegratedKind, "32 GB unified memory"},
                                  {"Radeon 780M", "", ""}}));
    // Going from two GPUs to one checks that old rows are removed, and that a discrete GPU shows
    // no memory line even though memoryGB is still 32.
    r.facts->facts.gpuNames = {"GeForce RTX 4070"};
    r.facts->facts.gpuKinds = {GPUKind::discrete};
    r.gatherFacts();
    EXPECT_EQ(view->hardwareRowTexts(),
              QList<QStringList>({{"GeForce RTX 4070", gpu::kDiscreteKind, ""}}));

    r.rig.samplers.processes = test::DetailRig::someProcesses(3);
    r.rig.advance(3s);
    EXPECT_EQ(view->impactRowCount(), 3);
    EXPECT_EQ(view->impactDividerCount(), 2);
    // An empty process list hides the whole card rather than leaving it without rows.
    r.rig.samplers.processes.clear();
    r.rig.advance(3s);
    EXPECT_TRUE(view->processImpactCard()->isHidden());
}

// Beside a taller column (the thermal card and a long process list), the hardware card keeps the
// height of its content; with the workload split below it, the split takes the spare height.
TEST(GPUDetailView, TheHardwareCardNeverStretchesWithBlankSpace) {
    GPURig r;
    // The unset total hides the workload split, which would otherwise take the spare height and
    // mask a stretched hardware card.
    r.rig.samplers.gpu = stats(std::nullopt, 0.5, 0.5);
    r.rig.samplers.processes = test::DetailRig::someProcesses(7);
    r.rig.start();
    r.facts->facts.gpuNames = {"GeForce RTX 4070"};
    r.facts->facts.gpuKinds = {GPUKind::discrete};
    r.gatherFacts();
    auto view = showView(r, QSize(1035, 900));
    r.rig.advance(3s);
    QApplication::processEvents();
    // These three conditions create the spare height: columns side by side, nothing below the
    // hardware card and a long list beside it. Without them the final check would prove nothing.
    ASSERT_TRUE(view->isWide());
    ASSERT_TRUE(view->workloadSplitCard()->isHidden());
    ASSERT_FALSE(view->processImpactCard()->isHidden());
    QWidget* hardware = view->hardwareCard();
    // A widget whose height depends on its width must be asked at its present width; the size hint
    // assumes a width of its own. The check allows one point above this height.
    const int natural = hardware->hasHeightForWidth() ? hardware->heightForWidth(hardware->width())
                                                      : hardware->sizeHint().height();
    EXPECT_LE(hardware->height(), natural + 1);
}

// A new pass: each utilisation bar's fill moves its end to the new width with a critically
// damped spring of 0.4 s, frame by frame on the live clock, and the window then holds what a
// repaint of everything draws.
TEST(GPUDetailView, UtilizationBarsSpringToTheirNewWidths) {
    // Motion must be allowed before the view exists, or the fills would jump and no spring would
    // run.
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    GPURig r;
    r.rig.samplers.gpu = stats(0.2, 0.6, 0.3);
    r.rig.start();
    GPUDetailView view(r.services());
    view.resize(1100, 900);
    view.show();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // The end of the test compares window pixels, so it stops here if the window has none to read.
    ASSERT_FALSE(test::windowPixels(view).isNull());
    CapsuleBar* total = view.utilizationBar(0);
    CapsuleBar* renderer = view.utilizationBar(1);
    CapsuleBar* tiler = view.utilizationBar(2);
    ASSERT_TRUE(total && renderer && tiler);
    const double width = total->width();
    ASSERT_GT(width, 100);
    // The first figures appear at their full width without a spring.
    EXPECT_DOUBLE_EQ(total->shownFillWidth(), 0.2 * width);

    // The total rises, the renderer falls and the tiler stays at 0.3, so two springs must start
    // and the third must rest.
    r.rig.samplers.gpu = stats(0.7, 0.1, 0.3);
    r.rig.advance(1s);
    SpringAnimation* rising = total->fillSpring();
    SpringAnimation* falling = renderer->fillSpring();
    ASSERT_TRUE(rising && falling && tiler->fillSpring());
    EXPECT_TRUE(rising->isMoving());
    EXPECT_TRUE(falling->isMoving());
    EXPECT_FALSE(tiler->fillSpring()->isMoving());
    EXPECT_DOUBLE_EQ(rising->spring().response, 0.4);
    EXPECT_DOUBLE_EQ(rising->spring().damping, 1.0);

    struct Bar {
        SpringAnimation* spring;
        double from;
        double to;
    };
    // On a bar 300 wide, the total would go from 60 to 210 and the renderer from 180 to 30.
    const Bar bars[] = {{rising, 0.2 * width, 0.7 * width}, {falling, 0.6 * width, 0.1 * width}};
    int frames = 0;
    int lastMs = 0;
    // The playback goes on until both springs rest, not just the one handed to playSpring.
    auto moving = [&] { return rising->isMoving() || falling->isMoving(); };
    ASSERT_TRUE(test::playSpring(*rising, moving, [&](int frame, int ms) {
        // Where the frame before left each fill: on its spring's path from rest.
        for (const Bar& b : bars) {
            if (!b.spring->isMoving() || lastMs == 0)
                continue;
            // The expected position is the start plus the covered part of the distance. From 60 to
            // 210, a progress of 0.5 gives 135. The first frame is skipped above because no
            // earlier time is recorded yet.
            const double expected =
                b.from + (b.to - b.from) * springProgress({0.4, 1.0}, lastMs / 1000.0);
            EXPECT_NEAR(b.spring->value(), expected, 1e-6) << "at " << lastMs << " ms";
        }
        // playSpring is given only the rising spring, so the falling one is moved to the same time
        // here, held to its duration. This comes after the check, which looks at the positions
        // left by the previous frame.
        if (falling->isMoving())
            falling->setCurrentTime(std::min(ms, falling->duration()));
        lastMs = ms;
        frames = frame;
    }));
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // A fill that jumped to its end would show too few frames to pass.
    EXPECT_GE(frames, 6);
    EXPECT_DOUBLE_EQ(total->shownFillWidth(), total->fillWidth());
    EXPECT_DOUBLE_EQ(renderer->shownFillWidth(), renderer->fillWidth());
    // A moving fill repaints only parts of the window. A strip left behind by the shrinking
    // renderer bar, for instance, would differ from a full repaint.
    const test::PixelDifference difference = test::differenceFromARepaint(view);
    EXPECT_EQ(difference.count, 0)
        << "differs at " << difference.box.x() << "," << difference.box.y();
}

// Where nobody should see a motion the fills take their new widths at once: reduce motion, a
// hidden screen, and a bar given a new width by the layout.
TEST(GPUDetailView, UtilizationBarsJumpWhereNoMotionShouldShow) {
    const struct {
        const char* name;
        bool reduceMotion;
        bool hidden;
    } cases[] = {{"reduce motion", true, false}, {"hidden", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scope is declared before the rig and the view, so the setting holds for their whole
        // life in this round.
        test::AppearanceScope scope(false, c.reduceMotion);
        GPURig r;
        r.rig.samplers.gpu = stats(0.2);
        r.rig.start();
        auto view = showView(r, QSize(1100, 900));
        // Hiding comes before the new reading, so the change arrives while nobody can see the bar.
        if (c.hidden)
            view->hide();
        r.rig.samplers.gpu = stats(0.9);
        r.rig.advance(1s);
        CapsuleBar* total = view->utilizationBar(0);
        EXPECT_FALSE(total->fillSpring()->isMoving());
        // (A hidden card catches up once it is seen.)
        if (!c.hidden) {
            EXPECT_DOUBLE_EQ(total->shownFillWidth(), total->fillWidth());
        }
        // The frame clock must be idle as well: a running one would cost frames with nothing to
        // animate.
        EXPECT_FALSE(scope.frameClock().isRunning());
    }
    // A narrower window lays the bar out anew: its fill takes the new width at once.
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    GPURig r;
    r.rig.samplers.gpu = stats(0.5);
    r.rig.start();
    auto view = showView(r, QSize(1100, 900));
    // The reading stays at 0.5 and 800 is still a wide layout, so the bar's own width is what
    // changes the fill.
    view->resize(800, 900);
    QApplication::processEvents();
    CapsuleBar* total = view->utilizationBar(0);
    EXPECT_FALSE(total->fillSpring()->isMoving());
    EXPECT_DOUBLE_EQ(total->shownFillWidth(), total->fillWidth());
}

// ---- Screenshots ----------------------------------------------------------------------------

TEST(DetailScreenshots, GPUScreen) {
    // Seven states in two widths and two appearances give 28 images. They are not compared with
    // stored pictures: the test passes when each one is saved.
    struct State {
        QString name;
        GPUStats gpu;
        ThermalLevel thermal = ThermalLevel::nominal;
        int processes = 7;
        QStringList names;
        std::vector<std::optional<GPUKind>> kinds;
    };
    // Most states leave out something the screen must cope with: the total, the renderer, the
    // tiler, the processes, the kind or the GPU name. The long board name tests a row short of
    // room.
    const std::vector<State> states{
        {"known", stats(0.62), ThermalLevel::fair, 7, {"AMD Radeon 780M"}, {GPUKind::integrated}},
        {"unknown", stats(std::nullopt), ThermalLevel::nominal, 7, {"Intel UHD Graphics 620"}, {}},
        {"renderer-only",
         stats(0.35, 0.3),
         ThermalLevel::nominal,
         4,
         {"GeForce RTX 4070"},
         {GPUKind::discrete}},
        {"tiler-only",
         stats(0.93, std::nullopt, 0.71),
         ThermalLevel::serious,
         7,
         {"AMD Radeon 780M"},
         {GPUKind::integrated}},
        {"no-processes",
         stats(0.12, 0.1, 0.04),
         ThermalLevel::nominal,
         0,
         {"AMD Radeon 780M"},
         {GPUKind::integrated}},
        {"two-gpus",
         stats(0.78),
         ThermalLevel::critical,
         7,
         {"AMD Radeon 780M", "NVIDIA GeForce RTX 4070 Laptop GPU with a long board name"},
         {GPUKind::integrated, GPUKind::discrete}},
        {"no-names", stats(0.2), ThermalLevel::nominal, 7, {}, {}},
    };
    for (const State& state : states) {
        // One width on each side of the 700 limit, so both arrangements are drawn.
        for (int width : {1100, 680}) {
            // A new rig for each picture keeps the readings of one state out of the next.
            GPURig r;
            r.rig.samplers.gpu = state.gpu;
            r.rig.samplers.cpu.thermalState = state.thermal;
            r.rig.samplers.processes = test::DetailRig::someProcesses(state.processes);
            r.facts->facts.gpuNames = state.names;
            r.facts->facts.gpuKinds = state.kinds;
            r.facts->facts.cpuVendor = QStringLiteral("AMD");
            r.facts->facts.machine = QStringLiteral("x86_64");
            r.facts->facts.physicalCores = 8;
            r.facts->facts.logicalCores = 16;
            r.facts->facts.performanceCores = 8;
            r.facts->facts.memoryGB = 32;
            r.gatherFacts();
            auto view = std::make_unique<GPUDetailView>(r.services());
            view->setAttribute(Qt::WA_DontShowOnScreen);
            view->resize(width, 1100);
            view->show();
            r.rig.start();
            for (int i = 0; i < 12; ++i) {
                // The total swings around its figure so that the samples vary. At i = 2, 0.62
                // becomes about 0.81, and 0.93 would pass 1 at i = 1 and is clamped. An unset
                // total is left alone, since reading it would be undefined.
                if (state.gpu.utilization)
                    r.rig.samplers.gpu.utilization =
                        std::clamp(*state.gpu.utilization + 0.2 * std::sin(i * 0.9), 0.0, 1.0);
                r.rig.advance(1s);
            }
            // The swing ends on an arbitrary value, so the state's exact reading is put back and
            // sampled before the picture is taken.
            r.rig.samplers.gpu = state.gpu;
            r.rig.advance(3s);
            for (bool dark : {false, true}) {
                const QImage image = test::renderWidget(*view, QSize(width, 1100), dark);
                // The name holds the state, the appearance and the width, so no image overwrites
                // another. An empty result counts as a failed save.
                EXPECT_FALSE(
                    test::saveScreenshot(image, QStringLiteral("detail-gpu-%1-%2-%3")
                                                    .arg(state.name, dark ? "dark" : "light")
                                                    .arg(width))
                        .isEmpty());
            }
        }
    }
}

}  // namespace
