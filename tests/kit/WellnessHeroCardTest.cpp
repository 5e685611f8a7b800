// The wellness card over a real sampling hub and insight service on virtual time: layouts by
// width, rings, rows and badges by grade, the wellness note, and its screenshots
// ("screenshots/gallery-wellness-*.png").

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <numbers>

#include "engine/SystemMonitor.h"
#include "insights/GeneratedForms.h"
#include "insights/IntelligenceService.h"
#include "kit/HeroCard.h"
#include "kit/KitColors.h"
#include "kit/MeterRing.h"
#include "kit/SoftTile.h"
#include "kit/Spring.h"
#include "kit/WellnessHeroCard.h"
#include "support/FakeLanguageModel.h"
#include "support/PaintedClasses.h"
#include "support/Screenshot.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/ThemePalette.h"

using namespace velnor;
using namespace std::chrono_literals;
using theme::ColorPair;
using ui::WellnessHeroCard;
using Reply = test::FakeLanguageModel::Reply;

namespace {

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

engine::MemoryStats memoryUsed(double fraction,
                               engine::MemoryPressure pressure = engine::MemoryPressure::normal) {
    engine::MemoryStats m;
    m.totalBytes = 16 * kGiB;
    m.appBytes = uint64_t(std::llround(fraction * double(m.totalBytes)));
    m.freeBytes = m.totalBytes - m.appBytes;
    m.pressure = pressure;
    return m;
}

engine::DiskStats volumeUsed(uint64_t usedOfThousand) {
    return engine::DiskStats{
        {engine::DiskVolume{QStringLiteral("Root"), QStringLiteral("/"), 1000, usedOfThousand,
                            1000 - usedOfThousand, false, false}}};
}

QJsonObject modelWellness(const char* verdict, const char* summary) {
    return insights::GeneratedWellness{QString::fromLatin1(verdict), QString::fromLatin1(summary)}
        .toContent();
}

// One machine: scripted samplers behind a real hub, the insight service over a scripted model,
// all on virtual time.
struct Machine {
    Machine() {
        samplers.memory = memoryUsed(0.45);
        samplers.disk = volumeUsed(500);
        samplers.battery.healthPercent = 0.93;
        hub = std::make_unique<engine::SystemMonitor>(samplers.make(), time, time, time);
        intelligence = std::make_unique<insights::IntelligenceService>(nullptr, model, time, time);
    }

    // Lets the insight loop reach its wellness request, which the model leaves hanging.
    void startPendingReading() {
        model.script = {Reply::answer(insights::GeneratedInsight{
                            QStringLiteral("good"), QStringLiteral("Fine."), {}, {}}
                                          .toContent()),
                        Reply::hang()};
        intelligence->checkAvailability();
        intelligence->run(*hub);
        time.advance(5s);
        QApplication::processEvents();
    }

    test::VirtualTime time;
    test::StaticSamplers samplers;
    test::FakeLanguageModel model;
    std::unique_ptr<engine::SystemMonitor> hub;
    std::unique_ptr<insights::IntelligenceService> intelligence;
};

class WellnessCardTest : public ::testing::Test {
protected:
    // Starts sampling and builds the card on the first pass.
    WellnessHeroCard& makeCard() {
        m.hub->start();
        card = std::make_unique<WellnessHeroCard>(*m.hub, *m.intelligence, nullptr, m.time);
        return *card;
    }

    // One more sampling pass with the samplers' current figures, applied to the card.
    void pass() {
        m.time.advance(1s);
        QApplication::processEvents();
    }

    Machine m;
    test::StaticSamplers& samplers = m.samplers;
    test::FakeLanguageModel& model = m.model;
    std::unique_ptr<WellnessHeroCard> card;
};

}  // namespace

TEST_F(WellnessCardTest, LayoutFollowsTheMeasuredWidth) {
    WellnessHeroCard& c = makeCard();
    // Not measured yet: wide.
    EXPECT_EQ(c.measuredWidth(), 0);
    EXPECT_FALSE(c.isCompact());
    EXPECT_EQ(c.ringGroupSize(), QSize(124, 124));

    struct Case {
        int width;
        bool compact;
        int ringFrame;
    };
    const Case cases[] = {{619, true, 130},
                          {620, false, 124},
                          {400, true, 130},
                          {1200, false, 124},
                          {621, false, 124}};
    c.setAttribute(Qt::WA_DontShowOnScreen);
    c.show();
    for (const Case& k : cases) {
        c.resize(k.width, 300);
        QApplication::processEvents();
        EXPECT_EQ(c.measuredWidth(), k.width);
        EXPECT_EQ(c.isCompact(), k.compact) << k.width;
        EXPECT_EQ(c.ringGroupSize(), QSize(k.ringFrame, k.ringFrame)) << k.width;
    }
}

// Compact: caption and headline are one stack, 8 apart, centred beside the rings, at any width
// of the compact range and with a one- or two-line headline.
TEST_F(WellnessCardTest, CompactCaptionAndHeadlineAreOneCentredStack) {
    WellnessHeroCard& c = makeCard();
    c.setAttribute(Qt::WA_DontShowOnScreen);
    c.show();
    for (int width : {330, 480, 619}) {
        c.resize(width, c.heightForWidth(width));
        QApplication::processEvents();
        ASSERT_TRUE(c.isCompact());
        const QRect caption = c.captionRect();
        const QRect headline = c.headlineRect();
        EXPECT_EQ(headline.top() - (caption.bottom() + 1), 8) << width;
        const double stackCentre = (caption.top() + headline.bottom() + 1) / 2.0;
        const double ringCentre = (c.ringGroupRect().top() + c.ringGroupRect().bottom() + 1) / 2.0;
        EXPECT_NEAR(stackCentre, ringCentre, 1.0) << width;
    }
}

// WCAG contrast of the badge text on the badge's fill laid over the card in the dark appearance.
TEST(WellnessBadgeColours, DarkTextsReadAtFourAndAHalfToOne) {
    auto luminance = [](const theme::Color& c) {
        auto lin = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.red) + 0.7152 * lin(c.green) + 0.0722 * lin(c.blue);
    };
    auto over = [](const theme::Color& top, const theme::Color& under) {
        const double a = top.alpha;
        return theme::Color{under.red + (top.red - under.red) * a,
                            under.green + (top.green - under.green) * a,
                            under.blue + (top.blue - under.blue) * a, 1};
    };
    const theme::Color card = ui::softTileStyle(true).fill;
    for (auto level : {theme::HealthLevel::watch, theme::HealthLevel::warn}) {
        const theme::Color fill = over(ui::wellnessBadgeFill(level).dark, card);
        const theme::Color ink = ui::wellnessBadgeInk(level).dark;
        const double a = luminance(ink) + 0.05;
        const double b = luminance(fill) + 0.05;
        EXPECT_GE(std::max(a, b) / std::min(a, b), 4.5) << int(level);
    }
    // The light appearance keeps its own texts.
    EXPECT_EQ(ui::wellnessBadgeInk(theme::HealthLevel::warn).light,
              theme::Color::fromRgb255(160, 52, 76));
    EXPECT_EQ(ui::wellnessBadgeInk(theme::HealthLevel::watch).light,
              theme::Color::fromRgb255(204, 111, 0));
}

// A parent that sizes the card by its hints must not make it flip between its layouts: the
// layouts differ in height only, and neither needs 620 points to fit.
TEST_F(WellnessCardTest, ResizingAcrossTheThresholdSettles) {
    WellnessHeroCard& c = makeCard();
    samplers.memory = memoryUsed(0.97);  // badges and a longer headline in play
    pass();
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card.release());
    layout->addStretch(1);
    host.resize(700, 500);
    host.show();
    QApplication::processEvents();
    ASSERT_FALSE(c.isCompact());

    const int widths[] = {619, 620, 619, 621, 618, 620, 500, 640};
    int expectedSwitches = c.layoutSwitches();
    bool wasCompact = c.isCompact();
    for (int w : widths) {
        host.resize(w, 500);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const bool compact = w < WellnessHeroCard::kCompactBelow;
        if (compact != wasCompact)
            ++expectedSwitches;
        wasCompact = compact;
        EXPECT_EQ(c.width(), w);
        EXPECT_EQ(c.isCompact(), compact) << w;
        EXPECT_EQ(c.layoutSwitches(), expectedSwitches) << "extra layout switches at " << w;
        EXPECT_LT(c.minimumSizeHint().width(), WellnessHeroCard::kCompactBelow);
        // Settled: the host gives the card the height its layout asks for, and nothing moves
        // any more.
        EXPECT_GE(c.height(), c.heightForWidth(w) - 1) << w;
    }
    delete layout->itemAt(0)->widget();
}

TEST_F(WellnessCardTest, AllClearDrawsNoBadgesAndCalmColours) {
    WellnessHeroCard& c = makeCard();
    EXPECT_EQ(c.headlineText(), QStringLiteral("All clear."));
    const QString labels[] = {"System Load", "Memory Load", "Battery Health"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.rowLabel(i), labels[i]);
        EXPECT_TRUE(c.rowBadge(i).isEmpty()) << i;
    }
    EXPECT_EQ(c.rowValue(1), QStringLiteral("45%"));
    EXPECT_EQ(c.rowValue(2), QStringLiteral("93%"));
    const theme::ThemePalette& palette = theme::ThemePalette::tide();
    EXPECT_EQ(c.ringColor(0), palette.loadColor(c.ringValue(0)));
    EXPECT_EQ(c.ringColor(1), palette.loadColor(0.45));
    EXPECT_EQ(c.ringColor(2), theme::batteryGreenColor());
    EXPECT_EQ(c.note(), WellnessHeroCard::Note::none);
}

// From the first frame: before the first pass, and while the processor's figures cover no
// interval, the headline waits instead of calling the machine clear, and the System Load row
// shows no figure (not the idle 0 % of the first reading) while the memory's is read; a measured
// pass judges.
TEST_F(WellnessCardTest, TheHeadlineWaitsForMeasuredFigures) {
    card = std::make_unique<WellnessHeroCard>(*m.hub, *m.intelligence, nullptr, m.time);
    EXPECT_EQ(card->headlineText(), theme::HealthGrading::waitingHeadline());  // no pass yet
    samplers.cpu = engine::CPUStats::empty();
    m.hub->start();
    QApplication::processEvents();
    EXPECT_EQ(card->headlineText(), theme::HealthGrading::waitingHeadline());
    EXPECT_EQ(card->note(), WellnessHeroCard::Note::none);
    EXPECT_EQ(card->rowValue(0), QStringLiteral("—"));
    EXPECT_TRUE(card->rowBadge(0).isEmpty());
    EXPECT_EQ(card->ringColor(0), theme::ColorPair(theme::Color::fromRgb255(142, 142, 147),
                                                   theme::Color::fromRgb255(142, 142, 147)));
    EXPECT_EQ(card->rowValue(1), QStringLiteral("45%"));
    samplers.cpu = test::StaticSamplers::busyCPU(0.5);
    pass();
    EXPECT_EQ(card->headlineText(), QStringLiteral("All clear."));
    EXPECT_EQ(card->rowValue(0), QStringLiteral("15%"));  // the smoothed load's first step
}

// The first frame, before the first pass: no row shows a figure or a grade that was not read
// (not "Battery Health 0% Warn" in red): each value is "—", no badge, the rings grey. The pass
// brings the figures.
TEST_F(WellnessCardTest, BeforeTheFirstSampleRowsShowNoFigureAndNoGrade) {
    card = std::make_unique<WellnessHeroCard>(*m.hub, *m.intelligence, nullptr, m.time);
    const theme::ColorPair grey(theme::Color::fromRgb255(142, 142, 147),
                                theme::Color::fromRgb255(142, 142, 147));
    EXPECT_EQ(card->rowLabel(2), QStringLiteral("Battery Health"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(card->rowValue(i), QStringLiteral("—")) << i;
        EXPECT_TRUE(card->rowBadge(i).isEmpty()) << i;
        EXPECT_EQ(card->ringColor(i), grey) << i;
    }
    m.hub->start();
    QApplication::processEvents();
    EXPECT_EQ(card->rowValue(1), QStringLiteral("45%"));
    EXPECT_EQ(card->rowValue(2), QStringLiteral("93%"));
    EXPECT_EQ(card->ringColor(2), theme::batteryGreenColor());
}

TEST_F(WellnessCardTest, GradesChangeRingsRowsAndHeadline) {
    WellnessHeroCard& c = makeCard();
    samplers.memory = memoryUsed(0.97);
    pass();
    EXPECT_EQ(c.headlineText(), QStringLiteral("Memory is under pressure."));
    EXPECT_EQ(c.ringColor(1), theme::redColor());
    EXPECT_EQ(c.rowBadge(1), QStringLiteral("Warn"));
    EXPECT_EQ(c.rowValue(1), QStringLiteral("97%"));
    EXPECT_TRUE(c.rowBadge(0).isEmpty());

    // A worn battery adds a watch; one warn still names the memory.
    samplers.battery.healthPercent = 0.7;
    pass();
    EXPECT_EQ(c.rowBadge(2), QStringLiteral("Watch"));
    EXPECT_EQ(c.ringColor(2), theme::amberColor());
    EXPECT_EQ(c.headlineText(), QStringLiteral("Memory is under pressure."));

    // Calm again.
    samplers.memory = memoryUsed(0.4);
    samplers.battery.healthPercent = 0.95;
    pass();
    EXPECT_EQ(c.headlineText(), QStringLiteral("All clear."));
    EXPECT_TRUE(c.rowBadge(1).isEmpty());
    EXPECT_EQ(c.ringColor(2), theme::batteryGreenColor());
}

// A new value moves each ring with a critically damped spring of 0.55 s, a little slower than the
// shared gauges' 0.5 s.
TEST_F(WellnessCardTest, RingsMoveWithTheirOwnSpring) {
    WellnessHeroCard& c = makeCard();
    c.setAttribute(Qt::WA_DontShowOnScreen);
    c.resize(700, 260);
    c.show();
    QApplication::processEvents();
    const double before = c.ringValue(1);
    ASSERT_NEAR(before, 0.45, 1e-6);
    samplers.memory = memoryUsed(0.85);
    pass();
    const QList<ui::MeterRing*> rings = c.findChildren<ui::MeterRing*>();
    ASSERT_EQ(rings.size(), 3);
    ui::MeterRing* memory = nullptr;
    for (ui::MeterRing* ring : rings)
        if (std::abs(ring->fraction() - 0.85) < 1e-6)
            memory = ring;
    ASSERT_NE(memory, nullptr);
    auto* spring = memory->findChild<ui::SpringAnimation*>();
    ASSERT_NE(spring, nullptr);
    ASSERT_TRUE(spring->isMoving());
    spring->setCurrentTime(200);
    const double travel = memory->fraction() - before;
    const double expected = before + travel * ui::springProgress({0.55, 1.0}, 0.2);
    EXPECT_NEAR(memory->displayedFraction(), expected, 1e-9);
    // Where the shared gauges' spring would be by then: visibly further on.
    EXPECT_GT(before + travel * ui::springProgress({0.5, 1.0}, 0.2) - expected, 0.005);
}

TEST_F(WellnessCardTest, DotFadeFramesOnAPlainFillRepaintTheDotAlone) {
    test::AppearanceScope scope(false, false);
    WellnessHeroCard& c = makeCard();
    ui::SoftTile* tile = ui::softTile(card.release(), 16);
    std::unique_ptr<ui::SoftTile> owner(tile);
    c.setBackdrop(ui::softTileFill());
    tile->resize(700, 260);
    tile->show();
    QApplication::processEvents();

    // The memory grade changes: its row's dot fades to the new colour.
    samplers.memory = memoryUsed(0.97);
    pass();
    QList<ui::SpringAnimation*> dots;
    for (QWidget* w : c.findChildren<QWidget*>())
        if (w->size() == QSize(7, 7))
            for (ui::SpringAnimation* spring : w->findChildren<ui::SpringAnimation*>())
                if (spring->isMoving())
                    dots.append(spring);
    ASSERT_EQ(dots.size(), 1);
    // Whatever else moves (rings, figures) is brought to its end first.
    for (ui::SpringAnimation* spring : tile->findChildren<ui::SpringAnimation*>())
        if (!dots.contains(spring))
            spring->finishNow();
    QApplication::processEvents();

    test::PaintedClasses log;
    for (int t : {60, 120}) {
        dots.front()->setCurrentTime(t);
        QApplication::processEvents();
    }
    ASSERT_FALSE(log.painted.isEmpty());
    for (const char* beneath : {"velnor::ui::WellnessHeroCard", "velnor::ui::SoftTile"})
        EXPECT_FALSE(log.painted.contains(QLatin1String(beneath))) << beneath;

    // Mid-fade, the card looks as it does with a see-through dot.
    for (bool dark : {false, true}) {
        test::AppearanceScope appearance(dark, false);
        const QImage withBackdrop = tile->grab().toImage();
        c.setBackdrop(std::nullopt);
        EXPECT_TRUE(withBackdrop == tile->grab().toImage()) << dark;
        c.setBackdrop(ui::softTileFill());
    }
}

TEST_F(WellnessCardTest, ColourFadesThatDrawTheSamePixelsEndAtOnceAndRepaintNothing) {
    test::AppearanceScope scope(false, false);
    samplers.memory = memoryUsed(0.70);
    WellnessHeroCard& c = makeCard();
    c.resize(700, 260);
    c.show();
    QApplication::processEvents();
    auto colourFades = [&c] {
        // The colour springs are the ones whose owner is no widget of their own.
        QList<ui::SpringAnimation*> fades;
        for (ui::SpringAnimation* spring : c.findChildren<ui::SpringAnimation*>())
            if (spring->parent() && !spring->parent()->isWidgetType() && spring->isMoving())
                fades.append(spring);
        return fades;
    };
    for (ui::SpringAnimation* spring : c.findChildren<ui::SpringAnimation*>())
        spring->finishNow();
    QApplication::processEvents();

    // The memory ring's colour follows its value: a hair more memory is a new colour that
    // draws the same pixels.
    const ColorPair before = c.ringColor(1);
    samplers.memory = memoryUsed(0.7001);
    pass();
    ASSERT_NE(c.ringColor(1), before);
    ASSERT_EQ(ui::resolveColor(c, c.ringColor(1)).rgba(), ui::resolveColor(c, before).rgba());
    const QList<ui::SpringAnimation*> fades = colourFades();
    ASSERT_FALSE(fades.isEmpty());

    test::PaintedClasses log;
    for (ui::SpringAnimation* fade : fades)
        fade->setCurrentTime(ui::kLiveFrameMs);
    QApplication::processEvents();
    EXPECT_TRUE(colourFades().isEmpty());
    EXPECT_FALSE(log.painted.contains(QLatin1String("velnor::ui::MeterRing")));

    // A change that shows still fades over the card's spring, repainting the ring.
    samplers.memory = memoryUsed(0.85);
    pass();
    const QList<ui::SpringAnimation*> shown = colourFades();
    ASSERT_FALSE(shown.isEmpty());
    for (ui::SpringAnimation* fade : shown)
        fade->setCurrentTime(ui::kLiveFrameMs);
    QApplication::processEvents();
    EXPECT_FALSE(colourFades().isEmpty());
    EXPECT_TRUE(log.painted.contains(QLatin1String("velnor::ui::MeterRing")));
}

TEST_F(WellnessCardTest, WithoutABatteryTheThirdRingIsStorage) {
    samplers.battery = {};
    samplers.battery.state = engine::BatteryState::notInstalled;
    samplers.disk = volumeUsed(900);
    WellnessHeroCard& c = makeCard();
    EXPECT_EQ(c.rowLabel(2), QStringLiteral("Storage"));
    EXPECT_EQ(c.rowValue(2), QStringLiteral("90%"));
    EXPECT_DOUBLE_EQ(c.ringValue(2), 0.9);
    EXPECT_EQ(c.rowBadge(2), QStringLiteral("Watch"));
    EXPECT_EQ(c.headlineText(), QStringLiteral("Storage is filling up."));
}

TEST_F(WellnessCardTest, WellnessNoteFollowsTheReading) {
    WellnessHeroCard& c = makeCard();
    EXPECT_EQ(c.note(), WellnessHeroCard::Note::none);
    m.startPendingReading();
    ASSERT_TRUE(m.intelligence->isThinkingWellness());
    EXPECT_EQ(c.note(), WellnessHeroCard::Note::progress);
    EXPECT_EQ(c.noteText(), QStringLiteral("Reading your device's wellness\u2026"));

    model.answer(1, modelWellness("good", "Plenty of headroom for the day."));
    QApplication::processEvents();
    EXPECT_EQ(c.note(), WellnessHeroCard::Note::reading);
    EXPECT_EQ(c.noteText(), QStringLiteral("Plenty of headroom for the day."));
}

// The card in each state, both layouts and both appearances, inside the hero card the dashboard
// puts it in. Each render is checked at the top of the outer ring, where the load arc starts.
TEST(WellnessCardGallery, StatesLayoutsAndAppearances) {
    enum class Reading { none, pending, present };
    struct GalleryState {
        const char* name;
        std::function<void(test::StaticSamplers&)> figures;
        Reading reading = Reading::none;
    };
    const GalleryState states[] = {
        {"all-clear", [](test::StaticSamplers&) {}},
        {"one-watch",
         [](test::StaticSamplers& s) {
             s.memory = memoryUsed(0.6, engine::MemoryPressure::warning);
         }},
        {"several-warns",
         [](test::StaticSamplers& s) {
             s.memory = memoryUsed(0.97);
             s.disk = volumeUsed(980);
             s.battery.healthPercent = 0.55;
         }},
        {"no-battery",
         [](test::StaticSamplers& s) {
             s.battery = {};
             s.battery.state = engine::BatteryState::notInstalled;
             s.disk = volumeUsed(720);
         }},
        {"reading-pending", [](test::StaticSamplers&) {}, Reading::pending},
        {"reading-present", [](test::StaticSamplers&) {}, Reading::present},
    };
    const std::pair<const char*, int> layouts[] = {{"compact", 440}, {"wide", 720}};

    for (const GalleryState& s : states) {
        Machine fixture;
        s.figures(fixture.samplers);
        fixture.hub->start();
        if (s.reading != Reading::none)
            fixture.startPendingReading();
        if (s.reading == Reading::present)
            fixture.model.answer(1,
                                 modelWellness("good",
                                               "Your device has plenty of headroom: memory is "
                                               "comfortable and the battery is in good health."));
        for (const auto& [layoutName, width] : layouts) {
            for (bool dark : {false, true}) {
                auto* inner = new WellnessHeroCard(*fixture.hub, *fixture.intelligence, nullptr,
                                                   fixture.time);
                // In a screen, as the dashboard holds it: a child card given the height it
                // asks for at its width (a window would be held to its layout's minimum).
                QWidget host;
                auto* card = new ui::HeroCard(theme::ThemePalette::tide().accent(), &host);
                ui::HeroCard& frame = *card;
                frame.addContent(inner);
                // Measure once at the target width, then render at the height it asks for.
                host.resize(width, 400);
                frame.setGeometry(0, 0, width, 400);
                host.setAttribute(Qt::WA_DontShowOnScreen);
                host.show();
                QApplication::processEvents();
                const int height = frame.hasHeightForWidth() ? frame.heightForWidth(width)
                                                             : frame.sizeHint().height();
                frame.setGeometry(0, 0, width, height);
                const QImage img = test::renderWidget(host, QSize(width, height), dark);
                const QString file = QStringLiteral("gallery-wellness-%1-%2-%3")
                                         .arg(QLatin1String(s.name), QLatin1String(layoutName),
                                              dark ? "dark" : "light");
                EXPECT_FALSE(test::saveScreenshot(img, file).isEmpty()) << file.toStdString();
                // The picture holds the whole card with its shadows: the card is as tall as it
                // asked to be, and its shadow shows beside its left edge and under its bottom.
                EXPECT_EQ(frame.height(), height) << file.toStdString();
                const QMargins room = ui::SoftTile::shadowMargins();
                const QColor window = ui::appPalette(dark).color(QPalette::Window);
                const int midX = width / 2;
                const int midY = height / 2;
                EXPECT_LT(img.pixelColor(midX, height - room.bottom() + 3).lightness(),
                          window.lightness())
                    << file.toStdString();
                EXPECT_LT(img.pixelColor(room.left() - 3, midY).lightness(), window.lightness())
                    << file.toStdString();
                EXPECT_TRUE(test::colorsClose(img.pixelColor(midX, height - 1), window, 3))
                    << file.toStdString() << " shadow cut at the bottom";
                EXPECT_EQ(inner->isCompact(), width < WellnessHeroCard::kCompactBelow);

                // The load arc starts at 12 o'clock on the 60-point circle around the ring
                // group's centre.
                const QRect ringFrame(inner->mapTo(&frame, QPoint(0, 0)), inner->size());
                const QWidget* group = nullptr;
                for (QWidget* child : inner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    if (child->size() == inner->ringGroupSize()) {
                        group = child;
                        break;
                    }
                }
                ASSERT_NE(group, nullptr);
                const QPointF centre =
                    QRectF(group->geometry()).center() + QPointF(ringFrame.topLeft());
                const QColor top = img.pixelColor(int(centre.x()), int(centre.y() - 60));
                const ColorPair expected = inner->ringColor(0);
                EXPECT_TRUE(test::colorsClose(top, expected.toQColor(dark), 24))
                    << file.toStdString() << " " << top.name().toStdString() << " vs "
                    << expected.toQColor(dark).name().toStdString();
            }
        }
    }
}
