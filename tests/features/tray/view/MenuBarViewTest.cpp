#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <map>
#include <set>

#include "app/AppHarness.h"
#include "app/MenuBarExtra.h"
#include "features/tray/model/MenuBarItem.h"
#include "features/tray/model/MenuBarNavigation.h"
#include "features/tray/view/LiveMenuBarLogo.h"
#include "features/tray/view/MenuBarPanel.h"
#include "features/tray/view/MenuBarRowButton.h"
#include "features/tray/view/MenuBarView.h"
#include "insights/IntelligenceService.h"
#include "kit/HealthBadge.h"
#include "platform/gui/Appearance.h"
#include "support/FigureInk.h"
#include "support/InkContrast.h"
#include "support/Screenshot.h"
#include "theme/HealthGrading.h"

using namespace std::chrono_literals;
using velnor::engine::BatteryState;
using velnor::engine::ConnectionType;
using velnor::engine::MemoryPressure;
using velnor::test::AppHarness;
using namespace velnor::ui;
namespace keys = velnor::ui::menubarkeys;

namespace {

// A panel view over the harness's services, not shown in any window.
struct ViewRig {
    AppHarness h;
    std::unique_ptr<MenuBarView> view;
    int opens = 0;

    explicit ViewRig(const std::function<void(velnor::platform::MemoryUserDefaults&)>& prep = {})
        : h(prep) {
        h.sampleOnce();
        AppServices& s = h.services();
        view = std::make_unique<MenuBarView>(MenuBarEnvironment{s.monitor,
                                                                s.theme,
                                                                s.intelligence,
                                                                s.menuBarNav,
                                                                s.defaults,
                                                                s.clock,
                                                                {},
                                                                [this] { ++opens; },
                                                                {}});
    }
    QString shown() const { return MenuBarItem::orderString(view->shownItems()); }
};

}  // namespace

// While live a pass updates the rows in place; rows are rebuilt only when the list of rows
// changes. While not live nothing is followed.
TEST(MenuBarView, FollowsPassesOnlyWhileLive) {
    ViewRig rig;
    MenuBarView& view = *rig.view;
    EXPECT_EQ(rig.shown(), QStringLiteral("wellness,cpu,memory,gpu,disk,network,energy,thermal"));
    EXPECT_EQ(view.rebuildCount(), 1);
    MenuBarRow* cpu = view.rows()[1];
    EXPECT_EQ(cpu->content().value, QStringLiteral("15%"));

    // Not live: a pass changes nothing.
    rig.h.machine->cpu.user = 0.5;
    rig.h.time.advance(1s);
    EXPECT_EQ(cpu->content().value, QStringLiteral("15%"));

    view.setLive(true);
    EXPECT_EQ(cpu->content().value, QStringLiteral("55%"));
    rig.h.machine->cpu.user = 0.9;
    rig.h.time.advance(1s);
    EXPECT_EQ(view.rows()[1], cpu);  // the same row widget
    EXPECT_EQ(cpu->content().value, QStringLiteral("95%"));
    EXPECT_EQ(view.badge()->status(), velnor::theme::HealthStatus::watch);
    EXPECT_EQ(view.rebuildCount(), 1);

    // The graphics reading goes: its row leaves at the next pass.
    rig.h.machine->gpu.utilization.reset();
    rig.h.time.advance(1s);
    EXPECT_EQ(rig.shown(), QStringLiteral("wellness,cpu,memory,disk,network,energy,thermal"));
    EXPECT_EQ(view.rebuildCount(), 2);

    // The settings sheet changes a string: rebuilt at once; repeats give rows of their own.
    rig.h.defaults.setValue(keys::itemOrder, QStringLiteral("thermal,thermal"));
    EXPECT_EQ(rig.shown(),
              QStringLiteral("thermal,thermal,wellness,cpu,memory,disk,network,energy"));
    EXPECT_NE(view.rows()[0], view.rows()[1]);
    EXPECT_EQ(view.rebuildCount(), 3);
    // The panel never writes either string.
    EXPECT_FALSE(rig.h.defaults.contains(keys::hiddenItems));

    view.setLive(false);
    rig.h.defaults.setValue(keys::itemOrder, QString());
    rig.h.time.advance(1s);
    EXPECT_EQ(view.rebuildCount(), 3);
}

TEST(MenuBarView, ListHeightEmptyAndScrolling) {
    ViewRig rig;
    MenuBarView& view = *rig.view;
    view.setLive(true);
    rig.h.defaults.setValue(keys::hiddenItems,
                            MenuBarItem::hiddenString(QSet<MenuBarItem>(
                                MenuBarItem::allCases().begin(), MenuBarItem::allCases().end())));
    EXPECT_TRUE(view.rows().empty());
    EXPECT_EQ(view.scrollArea()->height(), 0);

    QStringList many;
    for (int i = 0; i < 20; ++i)
        many << QStringLiteral("cpu");
    rig.h.defaults.setValue(keys::hiddenItems, QString());
    rig.h.defaults.setValue(keys::itemOrder, many.join(u','));
    EXPECT_EQ(view.rows().size(), 28u);
    EXPECT_EQ(view.scrollArea()->height(), MenuBarView::kMaxListHeight);
}

// Each row asks for its own section; the rows of one item are each clickable.
TEST(MenuBarView, RowsAskForTheirSections) {
    ViewRig rig;
    MenuBarView& view = *rig.view;
    view.rows().back()->click();  // thermal
    EXPECT_EQ(rig.h.services().menuBarNav.pendingSection(), Section::cpu);
    EXPECT_EQ(rig.opens, 1);
    view.rows().front()->click();  // wellness
    EXPECT_EQ(rig.h.services().menuBarNav.pendingSection(), Section::dashboard);
    EXPECT_EQ(rig.opens, 2);
}

// The wellness card: the summary only with a reading; the rings move with a spring while
// shown and jump while hidden or under reduce motion.
TEST(MenuBarView, WellnessCard) {
    ViewRig rig;
    MenuBarView& view = *rig.view;
    view.setLive(true);
    MenuBarRow* card = view.rows().front();
    EXPECT_TRUE(card->wellness().summary.isEmpty());
    EXPECT_EQ(card->wellness().headline, QStringLiteral("All clear."));
    rig.h.app().startUp();
    rig.h.time.advance(6s);
    ASSERT_TRUE(rig.h.services().intelligence.wellness());
    EXPECT_EQ(card->wellness().summary, rig.h.services().intelligence.wellness()->summary);

    rig.h.machine->memory.pressure = MemoryPressure::critical;
    rig.h.time.advance(1s);
    EXPECT_EQ(card->wellness().headline, QStringLiteral("Memory is under pressure."));
    EXPECT_EQ(view.badge()->status(), velnor::theme::HealthStatus::issue);
    // Hidden: the rings are at their values at once.
    EXPECT_EQ(card->displayedRings(), card->wellness().values);
}

// Until the processor's figures cover an interval there is nothing to judge: the headline says
// so and the header shows no status, so neither says "All clear." or "Healthy" about the zeros
// of a first reading. The first measured pass brings both.
TEST(MenuBarView, WaitsForMeasuredFiguresBeforeJudging) {
    ViewRig rig;
    MenuBarView& view = *rig.view;
    view.setLive(true);
    MenuBarRow* card = view.rows().front();
    rig.h.machine->cpu.coversInterval = false;
    rig.h.time.advance(1s);
    EXPECT_EQ(card->wellness().headline, velnor::theme::HealthGrading::waitingHeadline());
    EXPECT_FALSE(view.badge()->isVisibleTo(&view));
    const int headerHeight = view.badge()->parentWidget()->sizeHint().height();

    rig.h.machine->cpu.coversInterval = true;
    rig.h.time.advance(1s);
    EXPECT_EQ(card->wellness().headline, QStringLiteral("All clear."));
    EXPECT_TRUE(view.badge()->isVisibleTo(&view));
    EXPECT_EQ(view.badge()->status(), velnor::theme::HealthStatus::healthy);
    EXPECT_EQ(view.badge()->parentWidget()->sizeHint().height(), headerHeight);
}

namespace {

// Records the region of every paint event of the widgets it watches.
class PaintLog final : public QObject {
public:
    std::map<QObject*, QRegion> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted[watched] += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

}  // namespace

// A pass repaints, after it returns, only the rows whose figures changed: the processor row and
// the rings (not the headline).
TEST(MenuBarView, APassRepaintsOnlyWhatChanged) {
    velnor::test::AppearanceScope still(false, true);
    ViewRig rig;
    MenuBarView& view = *rig.view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    view.setLive(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    PaintLog log;
    for (MenuBarRow* row : view.rows())
        row->installEventFilter(&log);
    MenuBarRow* wellness = view.rows()[0];
    MenuBarRow* cpu = view.rows()[1];
    const auto loadBefore = wellness->wellness().values[0];

    rig.h.machine->cpu.user = 0.5;
    rig.h.time.advance(1s);
    EXPECT_TRUE(log.painted.empty());  // nothing painted inside the pass
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);

    ASSERT_EQ(cpu->content().value, QStringLiteral("55%"));
    ASSERT_NE(wellness->wellness().values[0], loadBefore);
    std::set<QObject*> paintedRows;
    for (const auto& [row, region] : log.painted)
        paintedRows.insert(row);
    EXPECT_EQ(paintedRows, (std::set<QObject*>{wellness, cpu}));
    // Only the rings' square: the headline is unchanged.
    const QRect ringPainted = log.painted[wellness].boundingRect();
    EXPECT_LE(ringPainted.right(), MenuBarRowButtonStyle::kPadX + 64 + 1);
}

// The panel window: toggled by the icon, placed by it inside the screen, hidden (not deleted)
// between openings, and silent while hidden.
TEST(MenuBarView, PanelPlacement) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize panel(322, 500);
    // Icon at the top right: below it, pushed inside the right edge.
    EXPECT_EQ(menuBarPanelPosition(QRect(1900, 0, 22, 24), panel, screen), QPoint(1598, 28));
    // Icon at the bottom: above it.
    EXPECT_EQ(menuBarPanelPosition(QRect(800, 1050, 22, 30), panel, screen), QPoint(649, 546));
    // Pointer at the top left corner.
    EXPECT_EQ(menuBarPanelPosition(QRect(3, 3, 1, 1), panel, screen), QPoint(0, 8));
    // A panel taller than the screen starts at its top.
    EXPECT_EQ(menuBarPanelPosition(QRect(500, 1000, 1, 1), QSize(322, 2000), screen).y(), 0);

    AppHarness h([](auto& d) { d.setValue(VelnorApp::kMenuBarEnabledKey, true); });
    MenuBarExtra& extra = h.app().menuBarExtra();
    extra.togglePanel(QRect(100, 0, 22, 22));
    QPointer<MenuBarPanel> first = extra.panel();
    ASSERT_TRUE(first && first->isVisible());
    EXPECT_EQ(first->view()->width(), MenuBarView::popoverWidth);
    EXPECT_TRUE(first->view()->isLive());
    extra.togglePanel(QRect(100, 0, 22, 22));
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(first->view()->isLive());
    extra.togglePanel();
    EXPECT_EQ(extra.panel(), first.data());
    // Turning the item off closes the panel.
    h.defaults.setValue(VelnorApp::kMenuBarEnabledKey, false);
    EXPECT_FALSE(first->isVisible());
}

// The tray mark: drawn once per run whatever the appearance, as a picture that carries its own
// contrast, since a host that draws the item's pictures may lay them on any panel. On every grey
// from black to white, at each size the host may pick, every column of the mark's line holds a
// pixel standing out from the panel by 3:1 or more: the line's, or its edge's. Its symbolic icon
// is the same line, filled in a mid grey as the theme's text colour for hosts that colour it.
TEST(MenuBarView, TrayMark) {
    LiveMenuBarLogo logo;
    EXPECT_FALSE(logo.renderedImage().isNull());
    logo.renderedImage();
    EXPECT_EQ(logo.renderCount(), 1);

    const QImage mark = LiveMenuBarLogo::render(2);
    EXPECT_EQ(mark.size(), QSize(44, 32));
    EXPECT_DOUBLE_EQ(mark.devicePixelRatio(), 2);
    EXPECT_EQ(mark.pixelColor(0, 0).alpha(), 0) << "the corners stay clear";

    const auto shownOn = [](const QImage& picture, const QColor& panel) {
        QImage shown(picture.size(), QImage::Format_ARGB32);
        shown.fill(panel);
        QPainter p(&shown);
        p.drawImage(QRect(QPoint(0, 0), picture.size()), picture);
        return shown;
    };
    // Whether a column of a picture on a panel holds a pixel that stands out from it by 3:1.
    const auto columnReads = [](const QImage& shown, int x, const QColor& panel) {
        for (int y = 0; y < shown.height(); ++y)
            if (velnor::theme::contrastRatio(velnor::theme::rgbaComponents(shown.pixelColor(x, y)),
                                             velnor::theme::rgbaComponents(panel)) >= 3)
                return true;
        return false;
    };
    for (const double scale : {1.0, 2.0, 3.0}) {
        const QImage picture = LiveMenuBarLogo::render(scale);
        // The line's columns: where it stands out on black (its edge does not).
        const QImage onBlack = shownOn(picture, Qt::black);
        QList<int> columns;
        for (int x = 0; x < picture.width(); ++x)
            if (columnReads(onBlack, x, Qt::black))
                columns << x;
        EXPECT_GE(columns.size(), picture.width() * 3 / 4) << "x" << scale;
        int greysShort = 0;
        for (int grey = 0; grey < 256; ++grey) {
            const QColor panel(grey, grey, grey);
            const QImage shown = shownOn(picture, panel);
            QList<int> faint;
            for (const int x : columns)
                if (!columnReads(shown, x, panel))
                    faint << x;
            greysShort += !faint.isEmpty();
            EXPECT_TRUE(faint.isEmpty())
                << "x" << scale << " on " << panel.name().toStdString() << ": " << faint.size()
                << " of " << columns.size() << " columns under 3:1";
            if (greysShort > 3)
                break;
        }
        // The pictures on the panels a host may have: black, the greys of dark and of light
        // panels, white.
        const QList<QRgb> panels{0x000000, 0x303030, 0x31363B, 0x3D3D3D,
                                 0x808080, 0xD0D0D0, 0xFFFFFF};
        QImage strip(picture.width() * panels.size(), picture.height(), QImage::Format_ARGB32);
        QPainter p(&strip);
        for (int i = 0; i < panels.size(); ++i)
            p.drawImage(i * picture.width(), 0, shownOn(picture, QColor::fromRgb(panels[i])));
        p.end();
        velnor::test::saveScreenshot(
            strip.scaled(strip.size() * 4, Qt::KeepAspectRatio, Qt::FastTransformation),
            QStringLiteral("menubar-logo-x%1-on-panels").arg(int(scale)));
    }

    // The symbolic icon, drawn by a renderer that does not colour it: the mark's grey where the
    // picture has its line (how far a pixel of the picture on black comes from the edge's grey
    // toward the line's white), on a square canvas with the mark centred.
    QSvgRenderer svg(LiveMenuBarLogo::symbolicSvg());
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBoxF(), QRectF(0, 0, 22, 22));
    QImage drawn(44, 44, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p);
    p.end();
    const QImage markOnBlack = shownOn(mark, Qt::black);
    const int edge = qRed(LiveMenuBarLogo::kEdgeColor);
    const int line = qRed(LiveMenuBarLogo::kLineColor);
    int ink = 0, differing = 0, solid = 0;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x) {
            const QColor c = drawn.pixelColor(x, y);
            const int grey = y >= 6 && y < 38 ? qRed(markOnBlack.pixel(x, y - 6)) : 0;
            const int pictured = std::max(0, grey - edge) * 255 / (line - edge);
            ink += pictured > 128;
            differing += std::abs(c.alpha() - pictured) > 96;
            if (c.alpha() == 255) {
                ++solid;
                EXPECT_EQ(drawn.pixel(x, y), LiveMenuBarLogo::kMarkColor) << x << "," << y;
            }
        }
    EXPECT_GT(solid, 40);
    EXPECT_GT(ink, 40);
    EXPECT_LT(differing, ink / 20) << "the outline covers what the line does";
    velnor::test::saveScreenshot(
        drawn.scaled(176, 176, Qt::KeepAspectRatio, Qt::FastTransformation),
        QStringLiteral("menubar-logo-symbolic"));
}

// Pictures of the panel in its states, light and dark.
TEST(MenuBarView, Screenshots) {
    struct Shot {
        const char* name;
        std::function<void(AppHarness&)> set;
        bool reading = false;
        bool sampled = true;
    };
    const Shot shots[] = {
        {"all-clear", [](AppHarness&) {}},
        {"warns",
         [](AppHarness& h) {
             h.machine->memory.pressure = MemoryPressure::critical;
             h.machine->cpu.user = 0.9;
             h.machine->disk.volumes.front().usedBytes = 490'000'000'000;
             h.machine->disk.volumes.front().freeBytes = 10'000'000'000;
             h.machine->gpu.utilization = 0.93;
             h.defaults.setValue(keys::hiddenItems, QString());
             h.machine->battery.level = 0.08;
             h.machine->battery.timeToEmptyMinutes = 12;
         }},
        {"offline",
         [](AppHarness& h) {
             h.machine->network.isConnected = false;
             h.machine->network.connectionType = ConnectionType::offline;
             h.machine->network.downloadBytesPerSec = 0;
             h.machine->network.uploadBytesPerSec = 0;
         }},
        {"desktop",
         [](AppHarness& h) {
             h.machine->battery = {};
             h.machine->battery.state = BatteryState::notInstalled;
             h.machine->gpu.utilization.reset();
             h.defaults.setValue(keys::hiddenItems, QString());
         }},
        {"charging",
         [](AppHarness& h) {
             h.machine->battery.state = BatteryState::charging;
             h.machine->battery.timeToEmptyMinutes.reset();
             h.machine->battery.timeToFullMinutes.reset();
             h.machine->battery.adapterWatts = 96;
             h.defaults.setValue(keys::hiddenItems, QStringLiteral("gpu"));
         }},
        {"reading", [](AppHarness&) {}, true},
        {"before-first-sample",
         [](AppHarness& h) { h.defaults.setValue(keys::hiddenItems, QString()); }, false, false},
        {"scrolling",
         [](AppHarness& h) {
             h.defaults.setValue(keys::itemOrder,
                                 QStringLiteral("cpu,memory,cpu,memory,cpu,memory,cpu,memory,"
                                                "cpu,memory,disk,disk,energy,energy"));
         }},
        {"all-hidden",
         [](AppHarness& h) {
             h.defaults.setValue(keys::hiddenItems, MenuBarItem::hiddenString(QSet<MenuBarItem>(
                                                        MenuBarItem::allCases().begin(),
                                                        MenuBarItem::allCases().end())));
         }},
    };
    for (const Shot& s : shots) {
        for (bool dark : {false, true}) {
            velnor::test::AppearanceScope motion(dark, true);
            AppHarness h([](auto& d) { d.setValue(VelnorApp::kMenuBarEnabledKey, true); });
            s.set(h);
            if (s.sampled)
                h.sampleOnce();
            if (s.reading) {
                h.app().startUp();
                h.time.advance(6s);
            }
            AppServices& sv = h.services();
            MenuBarView view(MenuBarEnvironment{sv.monitor,
                                                sv.theme,
                                                sv.intelligence,
                                                sv.menuBarNav,
                                                sv.defaults,
                                                sv.clock,
                                                {},
                                                {},
                                                {}});
            view.setLive(true);
            view.adjustSize();
            const QSize size(MenuBarView::popoverWidth, view.sizeHint().height());
            const QImage image = velnor::test::renderWidget(view, size, dark);
            EXPECT_FALSE(
                velnor::test::saveScreenshot(
                    image, QStringLiteral("menubar-%1-%2").arg(s.name).arg(dark ? "dark" : "light"))
                    .isEmpty());
            if (QLatin1String(s.name) == QLatin1String("scrolling")) {
                EXPECT_EQ(view.scrollArea()->height(), MenuBarView::kMaxListHeight);
            }
        }
    }
}

// The detail line under a row's bar sets its digits at one advance: "1"s take the room "8"s
// take, so the line keeps its length as the figures in it change.
TEST(MenuBarView, DetailLineSetsItsDigitsAtOneAdvance) {
    velnor::test::ProportionalDigitsScope fonts;
    if (!fonts.active())
        GTEST_SKIP() << "no installed font with digits of different widths";
    const auto detailInk = [](QChar digit) {
        MenuBarRow row{MenuBarItem(MenuBarItem::memory)};
        MenuBarRowContent content;
        content.symbol = QStringLiteral("memorychip");
        content.title = QStringLiteral("Memory");
        content.value = QStringLiteral("61%");
        content.figure = 61;
        content.bar = 0.61;
        content.detail = velnor::test::markedDigits(digit) + QStringLiteral(" of 16 GB");
        content.tint = {0x1A71C4, 0x4EA1F3};
        row.setContent(content);
        row.resize(MenuBarRow::kRowWidth, row.heightForWidth(MenuBarRow::kRowWidth));
        const QRect line(0, MenuBarRowButtonStyle::kPadY + 28, row.width(), 13);
        return velnor::test::inkColumns(velnor::test::paintedClear(row), line);
    };
    const velnor::test::InkColumns ones = detailInk(u'1');
    ASSERT_GE(ones.left, 0) << "no detail drawn";
    EXPECT_EQ(ones, detailInk(u'8'));
}
