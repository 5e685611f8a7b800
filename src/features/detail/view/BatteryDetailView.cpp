/*
 * Builds the battery screen once and afterwards only rewrites its widgets. The constructor stacks
 * the no-battery page, the status hero, the health card and the insight panel in one column, and
 * arrange decides which of them show. The monitor's signals request the refresh of the card
 * concerned, and each refresh reads the current record, has the battery rules turn it into figures
 * and writes these into the widgets. A theme change requests all the refreshes, because colours
 * are looked up anew on each run.
 */
#include "features/detail/view/BatteryDetailView.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "engine/SystemMonitor.h"
#include "features/detail/view/InsightSection.h"
#include "kit/CardStackLayout.h"
#include "kit/HeroCard.h"
#include "kit/KitColors.h"
#include "kit/MeterRing.h"
#include "kit/ScreenBar.h"
#include "kit/Sparkline.h"
#include "kit/SymbolView.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/Formatters.h"
#include "theme/ThemeService.h"

namespace velnor::ui::detail {

namespace {

// The page's cards stand 16 points apart and 16 points from its edges, counted from the tiles.
constexpr int kGap = 16;

}  // namespace

// ---- No-battery page -------------------------------------------------------------------------

NoBatteryPage::NoBatteryPage(QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 40, 16, 16);
    col->setSpacing(10);
    auto* symbol = new SymbolView(QStringLiteral("battery.0"), 44, secondaryLabelColor());
    col->addWidget(symbol, 0, Qt::AlignHCenter);
    title_ =
        label(QStringLiteral("No Battery"), font::system(20, QFont::Bold), primaryLabelColor());
    col->addWidget(title_, 0, Qt::AlignHCenter);
    description_ = detailText(QStringLiteral("This device does not have an installed battery."),
                              font::subheadline(), secondaryLabelColor());
    col->addWidget(description_, 0, Qt::AlignHCenter);
}

QString NoBatteryPage::title() const {
    return title_->text();
}
QString NoBatteryPage::description() const {
    return description_->text();
}

// ---- Screen ----------------------------------------------------------------------------------

BatteryDetailView::BatteryDetailView(const DetailServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    const ScrollPage page = buildScrollPage(this, QStringLiteral("Battery"), kGap);
    bar_ = page.bar;
    scroll_ = page.scroll;
    content_ = page.content;
    column_ = page.column;

    // The order of the addCard calls from here on is the order of the cards down the page. The
    // no-battery page is always built too, since arrange can switch to it at any battery signal.
    noBattery_ = new NoBatteryPage;
    column_->addCard(noBattery_);
    buildHero();
    buildHealth();
    insight_ = new InsightSection(services_.intelligence, services_.theme, services_.clock,
                                  services_.scheduler, green(), batteryInsightFilter);
    column_->addCard(insight_);

    auto& monitor = services_.monitor;
    // A new record can change which cards belong on the page as well as their figures, for
    // instance when a health value first arrives, so the cards are arranged along with the
    // refreshes.
    connect(&monitor, &engine::SystemMonitor::batteryChanged, this, [this] {
        arrange();
        heroRefresh_->request();
        healthRefresh_->request();
    });
    connect(&monitor, &engine::SystemMonitor::batteryHistoryChanged, this,
            [this] { historyRefresh_->request(); });
    connect(&services_.theme, &theme::ThemeService::activePresetIDChanged, this,
            &BatteryDetailView::refreshAll);
    connect(&services_.theme, &theme::ThemeService::customThemesChanged, this,
            &BatteryDetailView::refreshAll);
    // Comes last because arrange touches the hero, the health card and the insight panel, which
    // all have to exist by then.
    arrange();
}

BatteryDetailView::~BatteryDetailView() {
    // The members are destroyed before the base class drops this object's connections. A monitor
    // signal in between would reach heroRefresh_ and its siblings, plain pointers into refreshes_,
    // after their objects are gone. The theme's slot needs no such step: refreshAll walks
    // refreshes_, which is empty after the clear.
    disconnect(&services_.monitor, nullptr, this, nullptr);
    refreshes_.clear();
}

DetailColors BatteryDetailView::colors() const {
    return DetailColors::from(&services_.theme);
}

QWidget* BatteryDetailView::insightSection() const {
    return insight_;
}

bool BatteryDetailView::batteryRead() const {
    return services_.monitor.isRead(engine::SystemMonitor::Record::battery);
}

// Shows either the no-battery page or the hero and the insight panel, never both. The health card
// has a second condition: an installed battery that reports nothing about its health leaves it
// out.
void BatteryDetailView::arrange() {
    const engine::BatteryStats& battery = shownRecord(services_.monitor.battery(), batteryRead());
    const bool installed = battery.state != engine::BatteryState::notInstalled;
    noBattery_->setVisible(!installed);
    hero_->setVisible(installed);
    health_->setVisible(installed && hasHealthInfo(battery));
    insight_->setVisible(installed);
}

void BatteryDetailView::refreshAll() {
    for (const auto& r : refreshes_)
        r->request();
}

// ---- Status hero ----

void BatteryDetailView::buildHero() {
    hero_ = new HeroCard(green());
    column_->addCard(hero_);
    badge_ = new CapsuleBadge(font::caption2(QFont::DemiBold), 8, 3, 0.14);
    heroHeader_ =
        new CardHeader(QStringLiteral("battery.75"), QStringLiteral("Status"), green(), badge_);
    heroHeader_->setHeroHeight();
    hero_->addContent(heroHeader_);

    auto* row = new QWidget;
    row->setMinimumHeight(140);
    auto* rowLayout = hbox(24);
    row->setLayout(rowLayout);
    // The factory also stores the ring in ring_, which refreshHero writes to later.
    const HeroGauge gauge = buildHeroGauge(
        [this](QWidget* in) { return ring_ = new MeterRing(0, 13, green(), nullptr, in); },
        primaryLabelColor(), {});
    percent_ = gauge.percent;
    stateWord_ = gauge.caption;
    rowLayout->addWidget(gauge.gauge, 0, Qt::AlignTop);

    auto* stats = new QVBoxLayout;
    stats->setContentsMargins(0, 0, 0, 0);
    stats->setSpacing(14);
    // Three rows are made up front and refreshHero fills as many as the figures supply. Their
    // texts stay empty until then. Three is also the limit: a fourth row in the figures would not
    // be shown.
    for (int i = 0; i < 3; ++i) {
        StatRowView v;
        v.box = new QWidget;
        auto* col = new QVBoxLayout(v.box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(1);
        v.label = label({}, font::caption2(QFont::Medium), secondaryLabelColor());
        v.value = label({}, font::system(14, QFont::DemiBold), primaryLabelColor());
        col->addWidget(v.label);
        col->addWidget(v.value);
        stats->addWidget(v.box);
        statRows_.push_back(v);
    }
    stats->addStretch(1);
    rowLayout->addLayout(stats, 1);
    hero_->addContent(row);

    // The range is given as 0 to 1 and refreshHistory passes the values on unscaled, so the
    // history must be in that same unit.
    sparkline_ = new Sparkline({}, green(), ValueRange{0, 1});
    sparkline_->setFixedHeight(56);
    hero_->addContent(sparkline_);

    // Figures and history get separate refreshes on the same card, so a new history point does not
    // rewrite the figures. refreshes_ owns both objects; the raw pointers stay valid when the
    // vector grows, because only the unique_ptrs move.
    refreshes_.push_back(std::make_unique<CardRefresh>(hero_, [this] { refreshHero(); }));
    heroRefresh_ = refreshes_.back().get();
    refreshes_.push_back(std::make_unique<CardRefresh>(hero_, [this] { refreshHistory(); }));
    historyRefresh_ = refreshes_.back().get();
}

void BatteryDetailView::refreshHero() {
    const BatteryHeroFigures f = batteryHero(services_.monitor.battery(), batteryRead(), colors());
    const ColorPair color = f.color;
    hero_->setAccent(color);
    heroHeader_->setColor(color);
    badge_->set(f.badge.word, tintColor(f.badge.tint));
    ring_->setColor(color);
    ring_->setValue(f.ring);
    percent_->setFigure(f.level, f.percentText);
    stateWord_->setText(f.stateWord);
    const auto& rows = f.rows;
    // Walks the widgets, not the figures, so that rows left over from an earlier record are
    // hidden. With two figures, the third box is hidden and its old text stays unread.
    for (size_t i = 0; i < statRows_.size(); ++i) {
        StatRowView& v = statRows_[i];
        const bool shown = i < rows.size();
        v.box->setVisible(shown);
        if (!shown)
            continue;
        v.label->setText(rows[i].label);
        v.value->setText(rows[i].value);
    }
    sparkline_->setColor(color);
}

void BatteryDetailView::refreshHistory() {
    const auto values = services_.monitor.batteryHistory().values();
    sparkline_->setValues(QList<double>(values.begin(), values.end()));
}

// ---- Health card ----

void BatteryDetailView::buildHealth() {
    health_ = new DetailCard(14);
    column_->addCard(health_);
    health_->addContent(label(QStringLiteral("Battery Health"), font::subheadline(QFont::DemiBold),
                              primaryLabelColor()));
    // Adds the row to the card at once, so the order of the calls below is the order on screen:
    // capacity, its bar, then the cycle count. The returned struct only points at widgets that
    // belong to the card.
    auto makeRow = [this](const QString& name) {
        HealthRowView v;
        v.box = new QWidget;
        auto* row = hbox(8);
        v.box->setLayout(row);
        v.label = label(name, font::system(14, QFont::Normal), secondaryLabelColor());
        v.value = label({}, font::system(14, QFont::Normal), primaryLabelColor());
        v.value->setAlignment(Qt::AlignRight);
        row->addWidget(v.label);
        row->addStretch(1);
        row->addWidget(v.value);
        health_->addContent(v.box);
        return v;
    };
    capacityRow_ = makeRow(QStringLiteral("Maximum Capacity"));
    healthBar_ = new CapsuleBar(5, 0.1);
    health_->addContent(healthBar_);
    cycleRow_ = makeRow(QStringLiteral("Cycle Count"));
    refreshes_.push_back(std::make_unique<CardRefresh>(health_, [this] { refreshHealth(); }));
    healthRefresh_ = refreshes_.back().get();
}

// Capacity and cycle count are independent: a battery may report one without the other, and each
// row follows its own value. The bar goes with the capacity.
void BatteryDetailView::refreshHealth() {
    const engine::BatteryStats& battery = shownRecord(services_.monitor.battery(), batteryRead());
    const auto health = batteryHealth(battery);
    capacityRow_.box->setVisible(health.has_value());
    healthBar_->setVisible(health.has_value());
    if (health) {
        capacityRow_.value->setText(theme::formatPercent(*health, 0));
        // The qualifier is needed: inside the class the plain name finds the member function
        // without parameters, which hides the rule's function.
        healthFraction_ = detail::healthBarFraction(*health);
        healthColor_ = batteryHealthColor(*health);
        const double fraction = healthFraction_;
        // The fraction is captured by value, so the fill keeps working after this call returns and
        // can be evaluated for whatever width the bar has. At 0.8 and a width of 200 it fills 160.
        healthBar_->setFill([fraction](double w) { return w * fraction; }, healthColor_);
    }
    cycleRow_.box->setVisible(battery.cycleCount.has_value());
    if (battery.cycleCount)
        cycleRow_.value->setText(QString::number(*battery.cycleCount));
}

void BatteryDetailView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), resolveColor(*this, windowBackground()));
}

// ---- For tests ----

QString BatteryDetailView::percentText() const {
    return percent_->text();
}
QString BatteryDetailView::stateWordShown() const {
    return stateWord_->text();
}
QString BatteryDetailView::badgeText() const {
    return badge_->text();
}
double BatteryDetailView::ringValue() const {
    return ring_->value();
}

// isHidden asks for the row's own flag. isVisible would also be false for a row that is switched
// on while the screen itself is not on display.
QStringList BatteryDetailView::statRowTexts() const {
    QStringList texts;
    for (const StatRowView& v : statRows_)
        if (!v.box->isHidden())
            texts.append(v.label->text() + QStringLiteral(": ") + v.value->text());
    return texts;
}

QStringList BatteryDetailView::healthRowTexts() const {
    QStringList texts;
    for (const HealthRowView* v : {&capacityRow_, &cycleRow_})
        if (!v->box->isHidden())
            texts.append(v->label->text() + QStringLiteral(": ") + v->value->text());
    return texts;
}

bool BatteryDetailView::showsHealthBar() const {
    return !healthBar_->isHidden();
}
// Set only by a refresh that finds a health value; while the bar is hidden it keeps the last one,
// or 0 if there was none. The same goes for the colour, so read both together with showsHealthBar.
double BatteryDetailView::healthBarFraction() const {
    return healthFraction_;
}
ColorPair BatteryDetailView::healthBarColor() const {
    return healthColor_;
}

}  // namespace velnor::ui::detail
