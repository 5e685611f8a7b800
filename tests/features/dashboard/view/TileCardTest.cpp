// The tile card (band, header, status pill, geometry) and the shared tile building blocks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <cmath>
#include <limits>

#include "DashboardScreenSupport.h"
#include "kit/KitColors.h"
#include "kit/SlotRowLayout.h"
#include "kit/SoftTile.h"
#include "kit/Spring.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/TileCard.h"
#include "platform/gui/Symbols.h"
#include "support/Screenshot.h"
#include "theme/Formatters.h"
#include "zones/ZoneStatus.h"

using namespace velnor;
using dashboard::DashboardTile;
using dashboard::DashboardZone;
using ui::CardGeometry;
using ui::TileCard;

namespace {

// A content of fixed height that may ask for the compact geometry and its own band colour.
class StubContent : public ui::TileContent {
public:
    StubContent(const ui::TileEnvironment& env, CardGeometry geometry,
                std::optional<theme::ColorPair> band = std::nullopt)
        : TileContent(env), geometry_(geometry), band_(band) {
        setFixedHeight(20);
    }
    void refresh() override { ++refreshes; }
    CardGeometry geometry() const override { return geometry_; }
    std::optional<theme::ColorPair> bandColor() const override { return band_; }
    int refreshes = 0;

private:
    CardGeometry geometry_;
    std::optional<theme::ColorPair> band_;
};

// A figure whose refresh takes the text it is given, and a line below it that a refresh shows
// when asked: the one changes the content's width, the other its height.
class FigureContent : public ui::TileContent {
public:
    explicit FigureContent(const ui::TileEnvironment& env) : TileContent(env) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        figure = new ui::TileText(QStringLiteral("5%"), ui::tilefont::make(22, QFont::Bold),
                                  ui::primaryLabelColor(), this);
        line = new ui::TileText(QStringLiteral("Load average"), ui::tilefont::make(12),
                                ui::secondaryLabelColor(), this);
        line->hide();
        column->addWidget(figure, 0, Qt::AlignLeft);
        column->addWidget(line);
    }
    void refresh() override {
        figure->setText(text);
        line->setVisible(showLine);
    }
    QString text = QStringLiteral("5%");
    bool showLine = false;
    ui::TileText* figure;
    ui::TileText* line;
};

// The layout requests a widget receives while it lives.
class LayoutRequests : public QObject {
public:
    explicit LayoutRequests(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::LayoutRequest ? 1 : 0;
        return false;
    }
};

class TileCardTest : public ::testing::Test {
protected:
    void SetUp() override { rig.start(); }
    ui::TileEnvironment env() { return {rig.hub.get(), nullptr, rig.theme.get()}; }
    test::DashboardRig rig;
};

}  // namespace

TEST_F(TileCardTest, HeaderShowsZoneTitleSymbolAndStatus) {
    struct Case {
        DashboardZone zone;
        const char* title;
        const char* symbol;
    };
    const Case cases[] = {
        {DashboardZone::cpu, "CPU", "cpu"},
        {DashboardZone::memory, "MEMORY", "memorychip"},
        {DashboardZone::thermal, "THERMAL", "thermometer.medium"},
        {DashboardZone::processes, "TOP PROCESSES", "list.bullet.rectangle"},
    };
    for (const Case& c : cases) {
        TileCard card(DashboardTile{QStringLiteral("AAAAAAAA"), c.zone}, nullptr, env());
        EXPECT_EQ(card.title(), c.title);
        EXPECT_EQ(card.symbolName(), c.symbol);
        EXPECT_TRUE(platform::Symbols::isKnown(card.symbolName())) << c.symbol;
        EXPECT_EQ(card.statusWord(), dashboard::zoneStatus(c.zone, *rig.hub).word);
    }
}

TEST_F(TileCardTest, GeometryInsetsTheHeaderAndContent) {
    for (CardGeometry g : {CardGeometry::standard, CardGeometry::compact}) {
        auto* content = new StubContent(env(), g);
        TileCard card(DashboardTile{QStringLiteral("A"), DashboardZone::disk}, content, env());
        card.resize(300, 200);
        card.setAttribute(Qt::WA_DontShowOnScreen);
        card.show();
        QApplication::processEvents();
        const int inset = int(ui::cardInset(g));
        const QRect box = card.cardRect();
        const QRect header = card.headerRect();
        EXPECT_EQ(header.left() - box.left(), inset);
        EXPECT_EQ(header.top() - box.top(), 3 + inset);  // below the band
        EXPECT_EQ(box.right() - header.right(), inset);
        // The content sits 10 points under the header, and the spare height collects below it.
        EXPECT_EQ(card.contentRect().top() - header.bottom() - 1, 10);
        EXPECT_EQ(card.contentRect().height(), 20);
        EXPECT_GT(box.bottom() - card.contentRect().bottom(), 50);
        EXPECT_EQ(ui::cardRadius(g), g == CardGeometry::compact ? 12 : 14);
    }
    EXPECT_EQ(ui::cardInset(CardGeometry::compact), 14);
    EXPECT_EQ(ui::cardInset(CardGeometry::standard), 13);
}

// A card's row is placed again only when a refresh changes the card's height: a figure that grows
// wider is placed again inside the card, and the row hears nothing; a line that comes tells the
// row at once, before any turn of the event loop.
TEST_F(TileCardTest, OnlyARefreshThatChangesTheCardsHeightPlacesItsRowAgain) {
    QWidget row;
    auto* rowLayout = new dashboard::SlotRowLayout(&row);
    rowLayout->setSlots({1}, 1);
    auto* content = new FigureContent(env());
    auto* card =
        new TileCard(DashboardTile{QStringLiteral("A"), DashboardZone::cpu}, content, env());
    rowLayout->addWidget(card);
    row.setAttribute(Qt::WA_DontShowOnScreen);
    row.resize(360, row.heightForWidth(360));
    row.show();
    QApplication::processEvents();
    const int height = row.heightForWidth(360);
    const int narrow = content->figure->width();

    const LayoutRequests requests(row);
    content->text = QStringLiteral("100%");
    card->refresh();
    QApplication::processEvents();
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(row.heightForWidth(360), height);
    // The card's insides were placed: the figure has the width of its new text.
    EXPECT_GT(content->figure->width(), narrow);
    EXPECT_EQ(content->figure->width(), content->figure->sizeHint().width());

    content->showLine = true;
    card->refresh();
    EXPECT_GT(row.heightForWidth(360), height);
    QApplication::processEvents();
    EXPECT_GE(requests.count, 1);
}

TEST_F(TileCardTest, StatusChangeRecoloursBandIconAndPillTogether) {
    auto* content = new StubContent(env(), CardGeometry::standard);
    TileCard card(DashboardTile{QStringLiteral("A"), DashboardZone::cpu}, content, env());
    // Cards refresh after a pass only while on screen.
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.show();
    EXPECT_EQ(card.statusWord(), "Normal");
    EXPECT_EQ(card.statusLevel(), 0);
    EXPECT_EQ(card.bandColor(), dashboard::paletteAccent(*rig.theme));

    rig.samplers.cpu = test::StaticSamplers::busyCPU(0.99);
    rig.pass();
    EXPECT_EQ(card.statusWord(), "Critical");
    EXPECT_EQ(card.statusLevel(), 3);
    EXPECT_EQ(card.statusColor(), dashboard::redStatusColor());
    EXPECT_EQ(card.bandColor(), dashboard::redStatusColor());
    EXPECT_GE(content->refreshes, 1);
}

TEST_F(TileCardTest, ContentMayColourTheBandButNotThePill) {
    const theme::ColorPair own(0x123456, 0x654321);
    auto* content = new StubContent(env(), CardGeometry::compact, own);
    TileCard card(DashboardTile{QStringLiteral("A"), DashboardZone::battery}, content, env());
    EXPECT_EQ(card.bandColor(), own);
    EXPECT_EQ(card.statusColor(),
              dashboard::statusColor(card.statusLevel(), DashboardZone::battery, *rig.theme));

    // The band is really painted in that colour, along the card's top edge.
    const QImage image = test::renderWidget(card, QSize(240, 120), false);
    const QRect box = card.cardRect();
    EXPECT_TRUE(
        test::colorsClose(image.pixelColor(box.center().x(), box.top() + 1), own.toQColor(false)));
}

TEST_F(TileCardTest, StyleBuilderIsUsedAndFallsBackToSimpleContent) {
    const DashboardTile tile{QStringLiteral("A"), DashboardZone::gpu};
    int calls = 0;
    const ui::TileContentBuilder builder =
        [&](const DashboardTile& t, dashboard::TileStyleVariant style, dashboard::TileSize,
            const ui::TileEnvironment& e) -> ui::TileContent* {
        ++calls;
        EXPECT_EQ(t, tile);
        // A builder may decline a style; the simplest content stands in.
        return style == dashboard::TileStyleVariant::ring
                   ? new StubContent(e, CardGeometry::compact)
                   : nullptr;
    };
    std::unique_ptr<ui::TileContent> ring(ui::buildTileContent(
        builder, tile, dashboard::TileStyleVariant::ring, dashboard::TileSize::third, env()));
    std::unique_ptr<ui::TileContent> other(ui::buildTileContent(
        builder, tile, dashboard::TileStyleVariant::dual, dashboard::TileSize::third, env()));
    // Without a builder every tile gets the simplest content.
    std::unique_ptr<ui::TileContent> none(ui::buildTileContent(
        {}, tile, dashboard::TileStyleVariant::ring, dashboard::TileSize::third, env()));
    EXPECT_EQ(calls, 2);
    EXPECT_NE(dynamic_cast<StubContent*>(ring.get()), nullptr);
    EXPECT_EQ(dynamic_cast<StubContent*>(other.get()), nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(dynamic_cast<StubContent*>(none.get()), nullptr);
}

TEST(TileBuildingBlocks, LevelBarClampsOnlyTheDrawing) {
    struct Case {
        double fraction;
        double fill;  // on a 200-point bar
    };
    const Case cases[] = {{0, 0},     {0.25, 50}, {1, 200},
                          {1.3, 200}, {-0.2, 0},  {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ui::LevelBar::fillWidth(c.fraction, 200), c.fill) << c.fraction;

    ui::LevelBar thin(0.5, theme::ColorPair(0xFF0000, 0xFF0000), 4);
    ui::LevelBar thick(0.5, theme::ColorPair(0xFF0000, 0xFF0000), 12);
    EXPECT_EQ(thin.cornerRadius(), 2);
    EXPECT_EQ(thick.cornerRadius(), 6);
    EXPECT_EQ(thick.height(), 12);

    // The texts show the fraction unclamped.
    EXPECT_EQ(ui::blockPercentText(0.004), theme::formatPercent(0.004, 1));
    EXPECT_EQ(ui::blockPercentText(1.25), theme::formatPercent(1.25, 1));
    EXPECT_TRUE(ui::blockPercentText(1.25).startsWith(QStringLiteral("125")));
}

TEST(TileBuildingBlocks, LevelBarPaintsTrackAndFill) {
    const theme::ColorPair red(0xFF0000, 0xFF0000);
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new ui::LevelBar(1.3, red, 10);
    column->addWidget(bar);
    const QImage full = test::renderWidget(host, QSize(200, 10), false);
    EXPECT_TRUE(test::colorsClose(full.pixelColor(190, 5), QColor(255, 0, 0)));

    host.hide();
    bar->setFraction(-0.2);
    EXPECT_EQ(bar->shownFraction(), 0);  // nothing to animate while hidden
    const QImage empty = test::renderWidget(host, QSize(200, 10), false);
    EXPECT_FALSE(test::colorsClose(empty.pixelColor(100, 5), QColor(255, 0, 0), 60));

    // Changes while shown animate towards the target.
    bar->setFraction(0.8);
    EXPECT_LT(bar->shownFraction(), 0.8);
    host.hide();
}

TEST(TileBuildingBlocks, LineAndLegendRowsShowTheirTexts) {
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    ui::LabelPercentLine line = ui::addLabelPercentLine(row, QStringLiteral("User"), 0.004);
    EXPECT_EQ(line.label->text(), "User");
    EXPECT_EQ(line.percent->text(), theme::formatPercent(0.004, 1));
    EXPECT_EQ(row->count(), 3);
    line.setFraction(0.5);
    EXPECT_EQ(line.percent->text(), theme::formatPercent(0.5, 1));

    QWidget host2;
    auto* row2 = new QHBoxLayout(&host2);
    ui::LegendRow legend = ui::addLegendRow(row2, theme::ColorPair(0x00FF00, 0x00FF00),
                                            QStringLiteral("System"), 48, 1.25);
    EXPECT_EQ(row2->count(), 3);
    EXPECT_EQ(legend.label->width(), 48);
    EXPECT_EQ(legend.dot->size(), QSize(5, 5));
    EXPECT_EQ(legend.percent->text(), theme::formatPercent(1.25, 1));
}

TEST(TileBuildingBlocks, LevelBarFramesDrawWhatAFreshBarDraws) {
    // Each frame of a moving fill redraws only the columns around its end; the picture must be
    // the one a bar showing that fraction from the start draws, growing and shrinking, across a
    // fill shorter than its height, and after the appearance changes.
    struct Move {
        const char* what;
        double from, to;
    };
    const Move moves[] = {{"growing", 0.2, 0.9},
                          {"shrinking", 0.8, 0.3},
                          {"down to a sliver", 0.5, 0.004},
                          {"up from a sliver", 0.01, 0.6}};
    const theme::ColorPair green(0x2E9E4F, 0x4CD964);
    auto grab = [](QWidget& w) {
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        w.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    for (const Move& m : moves) {
        for (bool dark : {false, true}) {
            SCOPED_TRACE(testing::Message() << m.what << (dark ? ", dark" : ", light"));
            test::AppearanceScope appearance(false, false);
            QWidget host;
            auto* column = new QVBoxLayout(&host);
            column->setContentsMargins(0, 0, 0, 0);
            auto* bar = new ui::LevelBar(m.from, green, 10);
            column->addWidget(bar);
            host.resize(200, 10);
            host.show();
            QApplication::processEvents();
            grab(*bar);  // the first picture, drawn in full
            auto* spring = bar->findChild<ui::SpringAnimation*>();
            ASSERT_NE(spring, nullptr);
            bar->setFraction(m.to);
            ASSERT_TRUE(spring->isMoving());
            std::optional<test::AppearanceScope> switched;
            for (int t : {16, 50, 120, 260, 2000}) {
                if (t == 260 && dark) {
                    switched.emplace(true);
                    QApplication::processEvents();
                }
                spring->setCurrentTime(t);
                const QImage framed = grab(*bar);
                ui::LevelBar fresh(bar->shownFraction(), green, 10);
                fresh.resize(bar->size());
                EXPECT_TRUE(framed == grab(fresh)) << "at " << t << " ms";
            }
        }
    }
}
