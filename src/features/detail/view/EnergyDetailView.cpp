/*
 * Builds the five cards of the energy screen once and from then on mainly updates the widgets
 * already standing. The constructor runs the build methods, and each registers its card's refresh
 * method and keeps the returned handle. Signals from the monitor and the user defaults request
 * refreshes through those handles. A refresh reads the monitor, the theme and the settings anew,
 * lets the rule functions turn them into texts and rows, and writes these into the widgets. The
 * steppers write only to the user defaults, so a changed setting comes back by the same signal
 * path as any other.
 */
#include "features/detail/view/EnergyDetailView.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "engine/SystemMonitor.h"
#include "kit/CardStackLayout.h"
#include "kit/ControlAccent.h"
#include "kit/KitColors.h"
#include "kit/LiveFrames.h"
#include "kit/MiniBar.h"
#include "kit/OnScreen.h"
#include "kit/Spring.h"
#include "kit/SymbolView.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/gui/Appearance.h"

namespace velnor::ui::detail {

namespace {

// Text styles of this screen beyond the shared ones.
QFont headline() {
    return tilefont::make(14, QFont::DemiBold);
}
QFont callout(QFont::Weight weight) {
    return tilefont::make(13, weight);
}
QFont title2(QFont::Weight weight) {
    return tilefont::make(19, weight);
}
// The font is taken by value, so the caller's copy keeps its own spacing. AbsoluteSpacing adds the
// same width between letters at every font size, where a percentage would grow with the font.
QFont spaced(QFont f, double spacing) {
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// Cards stand 14 points apart, counted from the tiles: their shadows' room is taken back.
int gapAcross() {
    // The result can be negative. With shadow margins of, say, 10 on either side it is 14 - 10 -
    // 10 = -6: neighbouring widgets overlap in their shadow room while the painted tiles still
    // stand 14 apart.
    const QMargins shadow = SoftTile::shadowMargins();
    return 14 - shadow.left() - shadow.right();
}
int gapDown() {
    const QMargins shadow = SoftTile::shadowMargins();
    return 14 - shadow.top() - shadow.bottom();
}

// A card of this screen: inset 14, corner radius 14.
DetailCard* card(int spacing) {
    return new DetailCard(spacing, 14, 14);
}

// A card header: symbol, title in the headline style, flexible space, an optional trailing text.
QWidget* header(SymbolView* symbol, const QString& title, QWidget* trailing = nullptr) {
    auto* row = new QWidget;
    auto* layout = hbox(row, 6);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    layout->addWidget(label(title, headline(), primaryLabelColor()), 0, Qt::AlignVCenter);
    // The stretch takes all spare width, so the title stays at the left edge with or without a
    // trailing text, and a trailing text ends at the right edge.
    layout->addStretch(1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

// A one-line text centred across the card, 8 points clear above and below.
QWidget* centredNote(const QString& text) {
    auto* box = new QWidget;
    auto* layout = vbox(box, 0);
    layout->setContentsMargins(0, 8, 0, 8);
    auto* note = label(text, font::caption(), secondaryLabelColor());
    layout->addWidget(note, 0, Qt::AlignHCenter);
    return box;
}

// A one-line text that shrinks its font down to `minimumScale` to fit the width it is given.
class FittedText final : public TileText {
public:
    FittedText(const QFont& font, const ColorPair& color, double minimumScale)
        : TileText({}, font, color), base_(font), minimumScale_(minimumScale) {
        // The horizontal policy is Ignored so that the layout alone decides the width. The font is
        // fitted to width(); if the text's own width counted in the layout, a longer value could
        // widen the card instead of shrinking its font.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void setValue(const QString& value) {
        // The same text is skipped only if it was also set as plain text. If it last came in as a
        // figure, the call goes on, so that figure_ is cleared and the text no longer counts as a
        // number.
        if (value == value_ && !figure_)
            return;
        value_ = value;
        figure_.reset();
        refit();
    }
    // A figure: `value` is `figure` written out, and rolls to it.
    void setFigure(double figure, const QString& value) {
        // Compares the written text, not the number: a change too small to alter the text, say
        // 12.31 to 12.34 shown as "12.3", starts no new fit. The stored figure then stays at 12.31
        // until the text changes.
        if (value == value_ && figure_)
            return;
        value_ = value;
        figure_ = figure;
        refit();
    }
    // Measured with base_, the full-size font, and not with the shrunk one in use. The height
    // therefore stays the same at every fit, and rows do not jump when a long value makes the font
    // smaller.
    QSize sizeHint() const override {
        return QSize(int(std::ceil(QFontMetricsF(base_).horizontalAdvance(value_))),
                     int(std::ceil(QFontMetricsF(base_).height())));
    }
    // A minimum width of 0 lets a narrow window squeeze the text, which then shrinks through
    // resizeEvent and does not hold the card open.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent*) override { refit(); }

private:
    // Runs after a new value and after each resize, and starts from base_ every time. Without
    // that, a text once shrunk would have no full size to grow back to when the room returns.
    void refit() { fitText(this, value_, base_, width(), minimumScale_, figure_); }

    QFont base_;
    double minimumScale_;
    QString value_;
    std::optional<double> figure_;
};

// A clear filler where a bar would stand, so rows stay aligned.
QWidget* barFiller() {
    auto* w = new QWidget;
    // The height of 5 and the expanding width repeat those of rowBar. Both must change together,
    // or the columns of rows with a bar and rows with a filler no longer line up.
    w->setFixedHeight(5);
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return w;
}

// The bar starts empty and without a colour; refreshPorts and refreshProcesses set its fraction
// and colour whenever they show the row.
MiniBar* rowBar() {
    auto* bar = new MiniBar(0, {});
    bar->setFixedHeight(5);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return bar;
}

}  // namespace

EnergyDetailView::EnergyDetailView(const DetailServices& services, platform::UserDefaults& defaults,
                                   QWidget* parent)
    : DetailScreen(QStringLiteral("Energy"), services, ColumnRule::singleColumn, parent),
      defaults_(defaults) {
    // The build methods come before the connections because they create the refresh handles that
    // the signal handlers below dereference.
    buildHero();
    buildEfficiency();
    buildPorts();
    buildProcesses();
    buildCostSettings();

    // The constructor's parameter hides the inherited services() method, hence the explicit this.
    auto& monitor = this->services().monitor;
    // The power figure follows the processor, the graphics processor and the battery.
    auto power = [this] {
        // One new power reading touches three cards: the hero figures, the efficiency rating,
        // which is given the watts, and the cost card, whose wattage title shows them too.
        heroRefresh_->request();
        efficiencyRefresh_->request();
        costRefresh_->request();
    };
    connect(&monitor, &engine::SystemMonitor::cpuChanged, this, power);
    connect(&monitor, &engine::SystemMonitor::gpuChanged, this, power);
    connect(&monitor, &engine::SystemMonitor::batteryChanged, this, power);
    connect(&monitor, &engine::SystemMonitor::portsChanged, this,
            [this] { portRefresh_->request(); });
    connect(&monitor, &engine::SystemMonitor::processesChanged, this,
            [this] { processRefresh_->request(); });
    connect(&defaults_, &platform::UserDefaults::valueChanged, this, [power](const QString& key) {
        // Other keys of the shared defaults are ignored, so a setting of some other screen does
        // not refresh these cards. An energy key takes the same route as a new power reading.
        if (isEnergySettingKey(key))
            power();
    });
    // Last, because narrowArrangement hands out the card pointers, and these are null until the
    // build methods have run.
    arrange();
}

EnergyDetailView::~EnergyDetailView() {
    // Cuts the connection while the members its handler uses still exist. It also reaches into
    // defaults_, which is held by reference, so the defaults object must outlive this view.
    disconnect(&defaults_, nullptr, this, nullptr);
}

EnergySettings EnergyDetailView::settings() const {
    // Read afresh at each call and not cached, so step and the refresh methods work from what the
    // defaults hold at that moment.
    return EnergySettings::read(defaults_);
}

double EnergyDetailView::effectiveWatts() const {
    // The detail:: prefix is needed: inside the class the plain name finds this method, not the
    // free function with the rule.
    return detail::effectiveWatts(services().monitor.estimatedPowerWatts(), settings());
}

ColorPair EnergyDetailView::energyColor() const {
    return themeColor(&services().theme, QStringLiteral("energy"));
}

engine::BatteryStats EnergyDetailView::battery() const {
    return services().monitor.battery();
}

DetailScreen::Wide EnergyDetailView::wideArrangement() const {
    // All cards go into the first part and the other two stay empty, so the wide arrangement is
    // the same single column as the narrow one.
    return {narrowArrangement(), {}, {}};
}

QList<QWidget*> EnergyDetailView::narrowArrangement() const {
    return {heroRow_, efficiencyCard_, portCard_, processCard_, costCard_};
}

bool EnergyDetailView::eventFilter(QObject* watched, QEvent* event) {
    // The room for the power figure depends on the row's width, so every resize of the row fits it
    // again. The event is still passed to the base class, which may watch other objects through
    // the same filter.
    if (watched == powerRow_ && event->type() == QEvent::Resize)
        fitPowerValue();
    return DetailScreen::eventFilter(watched, event);
}

// ---- Hero row ----

void EnergyDetailView::buildHero() {
    const ColorPair energy = energyColor();
    heroRow_ = new QWidget;
    auto* rowLayout = new CardStackLayout(Qt::Horizontal, gapAcross(), {}, heroRow_);
    adoptCard(heroRow_);

    // The power card.
    auto* power = new DetailCard(12, 18, 14);
    powerCard_ = power;
    auto* head = new QWidget;
    auto* headLayout = hbox(head, 6);
    powerSymbol_ = new SymbolView(QStringLiteral("bolt.fill"), 12, energy);
    headLayout->addWidget(powerSymbol_, 0, Qt::AlignVCenter);
    headLayout->addWidget(label(QStringLiteral("POWER DRAW"),
                                spaced(font::system(11, QFont::Bold), 0.6), secondaryLabelColor()),
                          0, Qt::AlignVCenter);
    headLayout->addStretch(1);
    pulse_ = new LivePulse(energy, services().clock, services().scheduler);
    // The dot repaints itself many times a second: it paints the card's fill under itself so
    // that the card and the screen beneath are never repainted for it.
    pulse_->setBackdrop(softTileFill());
    headLayout->addWidget(pulse_, 0, Qt::AlignVCenter);
    power->addContent(head);

    powerRow_ = new QWidget;
    auto* valueRow = new BaselineRowLayout(powerRow_);
    powerValue_ = label({}, font::system(56, QFont::Bold), energy);
    powerUnit_ = label(QStringLiteral("W"), title2(QFont::Medium), secondaryLabelColor());
    estimate_ = label(kEstimateMarker, font::caption(QFont::Medium), tertiary());
    valueRow->addText(powerValue_, 0);
    valueRow->addText(powerUnit_, 6);
    // The gap of 6 + 4 before the estimate marker, like the 6 before the unit, is subtracted again
    // in fitPowerValue. Change both places together, or the figure is fitted to the wrong width.
    valueRow->addText(estimate_, 6 + 4);
    powerRow_->installEventFilter(this);
    power->addContent(powerRow_);

    powerCaption_ = detailText({}, font::subheadline(), secondaryLabelColor());
    power->addContent(powerCaption_);
    rowLayout->addCard(power);

    // The key figures: two by two.
    auto* grid = new QWidget;
    auto* gridLayout = new CardStackLayout(Qt::Vertical, gapDown(), {}, grid);
    QWidget* gridRow = nullptr;
    CardStackLayout* gridRowLayout = nullptr;
    for (int i = 0; i < 4; ++i) {
        // Opens a new row at i = 0 and i = 2, so tiles 0 and 1 share the first row and tiles 2 and
        // 3 the second.
        if (i % 2 == 0) {
            gridRow = new QWidget;
            gridRowLayout = new CardStackLayout(Qt::Horizontal, gapAcross(), {}, gridRow);
            gridLayout->addCard(gridRow);
        }
        KPIView v;
        auto* tile = card(6);
        v.card = tile;
        auto* top = new QWidget;
        auto* topLayout = hbox(top, 6);
        // This symbol is only a starting value; refreshHero sets the icon, label, value and
        // subtitle of each tile.
        v.icon = new SymbolView(QStringLiteral("bolt.fill"), 11, secondaryLabelColor());
        // In a narrow window the caption shrinks a little before it is cut.
        v.label = new FittedText(font::system(12, QFont::Medium), secondaryLabelColor(), 0.8);
        topLayout->addWidget(v.icon, 0, Qt::AlignVCenter);
        topLayout->addWidget(v.label, 1, Qt::AlignVCenter);
        tile->addContent(top);
        // The scale bounds the shrinking: 26 * 0.6 = 15.6 is the smallest size of the value, and
        // 12 * 0.8 = 9.6 that of the label above it.
        v.value = new FittedText(font::system(26, QFont::Bold), energy, 0.6);
        tile->addContent(v.value);
        v.subtitle = new FittedText(font::caption2(), tertiary(), 0.8);
        tile->addContent(v.subtitle);
        gridRowLayout->addCard(tile);
        kpis_.push_back(v);
    }
    rowLayout->addCard(grid);
    heroRefresh_ = addCardRefresh(heroRow_, [this] { refreshHero(); });
}

bool EnergyDetailView::powerRead() const {
    using R = engine::SystemMonitor::Record;
    // The power figure draws on all three records, so one that is still missing keeps the whole
    // figure unread. If the processor and battery are read but the graphics processor is not, the
    // hero still shows the grey state.
    return isRead(R::cpu) && isRead(R::gpu) && isRead(R::battery);
}

void EnergyDetailView::refreshHero() {
    const auto& monitor = services().monitor;
    const engine::BatteryStats b = battery();
    const EnergySettings s = settings();
    const bool read = powerRead();
    const double watts = shownWatts(detail::effectiveWatts(monitor.estimatedPowerWatts(), s), read);
    const bool measured = monitor.isPowerMeasured();
    const ColorPair energy = energyColor();

    // A figure not read yet is a grey dash, not a bar in the energy colour.
    const ColorPair valueColor = read ? energy : secondaryLabelColor();
    powerSymbol_->setColor(energy);
    pulse_->setTint(energy);
    powerValue_->setColor(valueColor);
    // The text and the number are kept in members so that fitPowerValue can run again on a resize
    // without asking the monitor.
    powerText_ = powerValueText(watts, b.state);
    powerWatts_ = watts;
    // Must come before fitPowerValue, which leaves room for the marker only if it is not hidden.
    // In the other order the figure would be fitted for the previous state of the marker.
    estimate_->setVisible(read && !measured);
    fitPowerValue();
    powerCaption_->setText(powerSourceCaption(b, read));

    const std::array<KPI, 4> figures = energyKPIs(watts, measured, read, s, energy);
    // Tiles and figures are matched by position, so the order in which energyKPIs returns them is
    // their order on screen: left to right, then down. The loop stops at the shorter of the two
    // lists.
    for (size_t i = 0; i < kpis_.size() && i < figures.size(); ++i) {
        const KPIView& v = kpis_[i];
        v.icon->setSymbol(figures[i].icon);
        // KPIView stores plain TileText pointers because FittedText is local to this source file.
        // The casts hold as long as buildHero puts FittedText objects into these three fields.
        static_cast<FittedText*>(v.label)->setValue(figures[i].label);
        // Every figure of the row grows and shrinks with the draw.
        static_cast<FittedText*>(v.value)->setFigure(watts, figures[i].value);
        v.value->setColor(read ? figures[i].tone : valueColor);
        static_cast<FittedText*>(v.subtitle)->setValue(figures[i].subtitle);
    }
}

void EnergyDetailView::fitPowerValue() {
    const QFont base = font::system(56, QFont::Bold);
    // What is left for the figure once the unit and the gaps are taken off. With a row of 300, a
    // unit of 20 and a marker of 30, the room is 300 - 20 - 6 = 274, and with the marker shown 274
    // - (30 + 6 + 4) = 234.
    double room = powerRow_->width() - powerUnit_->sizeHint().width() - 6;
    // isHidden tells whether the marker itself was hidden. isVisible would also be false while the
    // screen around it is not shown, and the marker's room would then be forgotten.
    if (!estimate_->isHidden())
        room -= estimate_->sizeHint().width() + 6 + 4;
    // Before the first layout there is no width to fit: take the full size.
    if (powerRow_->width() <= 0)
        room = 1e6;
    // The room is held at 1 or more, since a very narrow row can make the subtraction negative.
    // The 0.5 lets the font shrink from 56 to 28 at the least.
    fitText(powerValue_, powerText_, base, std::max(1.0, room), 0.5, powerWatts_);
}

// ---- Efficiency ----

void EnergyDetailView::buildEfficiency() {
    efficiencyCard_ = card(12);
    adoptCard(efficiencyCard_);
    leaf_ = new SymbolView(QStringLiteral("leaf.fill"), tilefont::kCaption, {});
    // The letter, like the leaf and the rating, gets its colour in refreshEfficiency, because the
    // colour depends on the grade.
    gradeLetter_ = label({}, font::system(22, QFont::Black), {});
    efficiencyCard_->addContent(header(leaf_, QStringLiteral("Efficiency Rating"), gradeLetter_));

    auto* verdict = new QWidget;
    auto* verdictLayout = vbox(verdict, 6);
    rating_ = label({}, callout(QFont::DemiBold), {});
    sentence_ = detailText({}, font::caption(), secondaryLabelColor());
    verdictLayout->addWidget(rating_);
    verdictLayout->addWidget(sentence_);
    efficiencyCard_->addContent(verdict);

    tipsDivider_ = new TileDivider(Qt::Horizontal);
    efficiencyCard_->addContent(tipsDivider_);
    tipsBox_ = new QWidget;
    auto* tipsLayout = vbox(tipsBox_, 6);
    tipsLayout->addWidget(label(QStringLiteral("Tips"),
                                spaced(font::caption2(QFont::DemiBold), 0.5),
                                secondaryLabelColor()));
    // All tip rows are built here, up to the maximum, and later only shown or hidden, so a refresh
    // creates no widgets.
    for (int i = 0; i < kMaxEnergyTips; ++i) {
        TipView t;
        t.box = new QWidget;
        auto* line = hbox(t.box, 6);
        auto* symbol = new SymbolView(QStringLiteral("checkmark.circle"), tilefont::kCaption,
                                      secondaryLabelColor());
        line->addWidget(symbol, 0, Qt::AlignTop);
        t.text = detailText({}, font::caption(), secondaryLabelColor());
        line->addWidget(t.text, 1);
        tipsLayout->addWidget(t.box);
        tips_.push_back(t);
    }
    efficiencyCard_->addContent(tipsBox_);
    efficiencyRefresh_ = addCardRefresh(efficiencyCard_, [this] { refreshEfficiency(); });
}

void EnergyDetailView::refreshEfficiency() {
    const EfficiencyFigures f =
        efficiencyFigures(services().monitor.cpu(), battery(), effectiveWatts(), powerRead(),
                          themeColor(&services().theme, QStringLiteral("battery")));
    const ColorPair color = tintColor(f.tint);
    leaf_->setColor(color);
    gradeLetter_->setText(f.letter);
    gradeLetter_->setColor(color);
    rating_->setText(f.rating);
    rating_->setColor(color);
    sentence_->setText(f.sentence);

    const QStringList& tips = f.tips;
    // The divider and the box go together: with no tips, neither a lone line nor an empty "Tips"
    // heading is left on the card.
    tipsDivider_->setVisible(!tips.isEmpty());
    tipsBox_->setVisible(!tips.isEmpty());
    for (size_t i = 0; i < tips_.size(); ++i) {
        // Row i shows tip i, and rows past the last tip are hidden. With two tips, rows 0 and 1
        // are filled and the rest disappear; their old text stays in them unseen. The cast is
        // there because Qt's list sizes are signed and i is not.
        const bool shown = qsizetype(i) < tips.size();
        tips_[i].box->setVisible(shown);
        if (shown)
            tips_[i].text->setText(tips[qsizetype(i)]);
    }
}

// ---- Port power ----

void EnergyDetailView::buildPorts() {
    portCard_ = card(12);
    adoptCard(portCard_);
    plug_ = new SymbolView(QStringLiteral("powerplug.fill"), tilefont::kCaption, energyColor());
    portBudget_ = label({}, font::caption2(QFont::Medium), tertiary());
    portCard_->addContent(header(plug_, QStringLiteral("Allocated Port Power"), portBudget_));

    portReading_ = centredNote(QStringLiteral("Reading ports\u2026"));
    portCard_->addContent(portReading_);

    portNone_ = new QWidget;
    auto* none = vbox(portNone_, 4);
    none->setContentsMargins(0, 4, 0, 4);
    none->addWidget(label(QStringLiteral("No external devices attached"), callout(QFont::Medium),
                          secondaryLabelColor()));
    none->addWidget(detailText(
        QStringLiteral("Plug in a USB or Thunderbolt device to see its allocated power."),
        font::caption(), tertiary()));
    portCard_->addContent(portNone_);

    // Starts without rows. The number of attached devices is not known here, so refreshPorts adds
    // rows through makePortRow when it needs them.
    portRowsBox_ = new QWidget;
    portRowsLayout_ = vbox(portRowsBox_, 8);
    portCard_->addContent(portRowsBox_);

    portDivider_ = new TileDivider(Qt::Horizontal);
    portCard_->addContent(portDivider_);
    portFootnote_ = detailText(
        QStringLiteral(
            "Allocated = power the OS budgeted via the USB descriptor at 5 V. USB-PD devices "
            "(phones, power banks, fast chargers) negotiate their charging current outside the "
            "descriptor \u2014 Linux doesn't report that figure for the device, so they're marked "
            "\u201CPD-negotiated\u201D instead of a watt value."),
        font::caption2(), tertiary());
    portCard_->addContent(portFootnote_);
    portRefresh_ = addCardRefresh(portCard_, [this] { refreshPorts(); });
}

EnergyDetailView::PortRowView EnergyDetailView::makePortRow() {
    PortRowView v;
    v.box = new QWidget;
    auto* line = hbox(v.box, 10);
    v.dot = new ColorDot(6, {});
    line->addWidget(v.dot, 0, Qt::AlignVCenter);
    auto* names = new QWidget;
    names->setMaximumWidth(220);
    names->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* namesLayout = vbox(names, 1);
    v.name = label({}, font::caption(QFont::Medium), primaryLabelColor());
    // With the Ignored policy a long device name does not ask for its full width, so it cannot
    // push the bar and the value column aside.
    v.name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    v.vendor = label({}, font::caption2(), tertiary());
    v.vendor->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    namesLayout->addWidget(v.name);
    namesLayout->addWidget(v.vendor);
    line->addWidget(names, 1);
    v.bar = rowBar();
    line->addWidget(v.bar, 1, Qt::AlignVCenter);
    // The bar and the filler take the same place in the line. refreshPorts shows exactly one of
    // them, so the value stays in its column either way.
    v.filler = barFiller();
    line->addWidget(v.filler, 1, Qt::AlignVCenter);
    v.value = label({}, font::caption2(QFont::DemiBold), primaryLabelColor());
    // One fixed width for every row, so that the bars beside the values all end at the same line.
    v.value->setFixedWidth(90);
    v.value->setAlignment(Qt::AlignRight);
    line->addWidget(v.value, 0, Qt::AlignVCenter);
    portRowsLayout_->addWidget(v.box);
    return v;
}

void EnergyDetailView::refreshPorts() {
    const engine::PortPowerStats& ports = services().monitor.ports();
    const ColorPair energy = energyColor();
    plug_->setColor(energy);
    const auto budget = portBudgetText(ports);
    portBudget_->setVisible(budget.has_value());
    portBudget_->setText(budget.value_or(QString()));

    // Before the first sample the list is forced empty. The flags below then give three states:
    // not sampled shows the reading note, sampled without rows shows the "no devices" text, and
    // otherwise the rows stand with divider and footnote.
    const auto rows = ports.hasSampled ? portPowerRows(ports) : std::vector<PortPowerRow>{};
    portReading_->setVisible(!ports.hasSampled);
    portNone_->setVisible(ports.hasSampled && rows.empty());
    portRowsBox_->setVisible(!rows.empty());
    portDivider_->setVisible(!rows.empty());
    portFootnote_->setVisible(!rows.empty());
    // The pool of rows grows but does not shrink. After three devices and then one, portRows_
    // still holds three entries, of which the last two are hidden and ready for the next device.
    while (portRows_.size() < rows.size())
        portRows_.push_back(makePortRow());
    for (size_t i = 0; i < portRows_.size(); ++i) {
        PortRowView& v = portRows_[i];
        const bool shown = i < rows.size();
        v.box->setVisible(shown);
        if (!shown)
            continue;
        const PortPowerRow& r = rows[i];
        v.dot->setColor(r.allocated ? energy : secondary(0.5));
        v.name->setText(r.name);
        v.vendor->setVisible(r.vendor.has_value());
        v.vendor->setText(r.vendor.value_or(QString()));
        v.bar->setVisible(r.allocated);
        v.filler->setVisible(!r.allocated);
        v.bar->setFraction(r.barFraction);
        v.bar->setColor(energy);
        v.value->setText(r.valueText);
        const QFont valueFont =
            r.allocated ? font::caption2(QFont::DemiBold) : font::caption2(QFont::Medium);
        // The font is set only when the row changes between allocated and not allocated; an
        // ordinary refresh with the same state leaves it alone.
        if (v.value->font() != valueFont)
            v.value->setTextFont(valueFont);
        v.value->setColor(r.allocated ? primaryLabelColor() : secondaryLabelColor());
    }
    // Kept so that portRowsShown can return the rows this refresh worked from.
    portRowData_ = rows;
}

// ---- Processes ----

void EnergyDetailView::buildProcesses() {
    processCard_ = card(10);
    adoptCard(processCard_);
    flame_ = new SymbolView(QStringLiteral("flame.fill"), tilefont::kCaption, energyColor());
    processCard_->addContent(
        header(flame_, QStringLiteral("Energy Impact by Process"),
               label(QStringLiteral("Estimated from CPU share"), font::caption2(), tertiary())));
    processPlaceholder_ = centredNote(QStringLiteral("Sampling processes\u2026"));
    processCard_->addContent(processPlaceholder_);
    auto* rowsBox = new QWidget;
    auto* rows = vbox(rowsBox, 8);
    // The number of process rows is fixed, so they are built once; refreshProcesses hides those
    // that have no process.
    for (size_t i = 0; i < kEnergyProcessCount; ++i) {
        ProcessRowView v;
        v.box = new QWidget;
        auto* line = hbox(v.box, 10);
        v.dot = new ColorDot(6, {});
        line->addWidget(v.dot, 0, Qt::AlignVCenter);
        v.name = label({}, font::caption(QFont::Medium), {});
        v.name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        v.name->setMaximumWidth(200);
        line->addWidget(v.name, 1, Qt::AlignVCenter);
        v.bar = rowBar();
        line->addWidget(v.bar, 1, Qt::AlignVCenter);
        v.level = label({}, font::caption2(QFont::Medium), {});
        v.level->setFixedWidth(56);
        v.level->setAlignment(Qt::AlignRight);
        line->addWidget(v.level, 0, Qt::AlignVCenter);
        rows->addWidget(v.box);
        processRows_.push_back(v);
    }
    processCard_->addContent(rowsBox);
    processRefresh_ = addCardRefresh(processCard_, [this] { refreshProcesses(); });
}

void EnergyDetailView::refreshProcesses() {
    const ColorPair energy = energyColor();
    flame_->setColor(energy);
    const auto rows = processEnergyRows(processes(), colors(), energy);
    // An empty list brings the placeholder back at any time, not only before the first sample.
    processPlaceholder_->setVisible(rows.empty());
    for (size_t i = 0; i < processRows_.size(); ++i) {
        ProcessRowView& v = processRows_[i];
        const bool shown = i < rows.size();
        v.box->setVisible(shown);
        if (!shown)
            continue;
        const ProcessEnergyRow& r = rows[i];
        // The dot, name, bar and level of a row share the process's colour, while the flame in the
        // header keeps the energy colour.
        v.dot->setColor(r.color);
        v.name->setText(r.name);
        v.name->setColor(r.color);
        v.bar->setFraction(r.barFraction);
        v.bar->setColor(r.color);
        v.level->setText(r.level);
        v.level->setColor(r.color);
    }
}

// ---- Cost settings ----

void EnergyDetailView::buildCostSettings() {
    costCard_ = card(12);
    adoptCard(costCard_);
    costCard_->addContent(header(new SymbolView(QStringLiteral("slider.horizontal.3"),
                                                tilefont::kCaption, secondaryLabelColor()),
                                 QStringLiteral("Cost Estimator Settings")));
    auto* rowsBox = new QWidget;
    auto* rows = vbox(rowsBox, 10);
    auto addRow = [&](const QString& name, const StepperRange& range) {
        auto* row = new QWidget;
        auto* line = hbox(row, 6);
        line->addWidget(label(name, font::caption(), secondaryLabelColor()), 0, Qt::AlignVCenter);
        line->addStretch(1);
        auto* stepper = new ValueStepper;
        // The range is captured by value because this handler lives as long as the stepper, while
        // the reference passed to addRow ends with the call.
        connect(stepper, &ValueStepper::stepped, this, [this, range](bool up) { step(range, up); });
        line->addWidget(stepper, 0, Qt::AlignVCenter);
        rows->addWidget(row);
        return std::pair{row, stepper};
    };
    // Here too detail:: is needed, since the class has a method of the same name that returns the
    // stepper widget and not its range.
    rateStepper_ = addRow(QStringLiteral("Rate ($/kWh)"), detail::rateStepper()).second;
    hoursStepper_ = addRow(QStringLiteral("Usage (hrs/day)"), detail::hoursStepper()).second;
    // Only this call keeps the row as well, because refreshCostSettings hides the whole line and
    // not just the stepper.
    std::tie(wattRow_, wattStepper_) =
        addRow(QStringLiteral("Device Wattage"), detail::wattageStepper());
    costCard_->addContent(rowsBox);
    costCard_->addContent(new TileDivider(Qt::Horizontal));
    costCard_->addContent(detailText(
        QStringLiteral("Costs shown are estimates. Actual electricity costs depend on local rates, "
                       "usage patterns, and device configuration."),
        font::caption2(), tertiary()));
    costRefresh_ = addCardRefresh(costCard_, [this] { refreshCostSettings(); });
}

void EnergyDetailView::step(const StepperRange& range, bool up) {
    const EnergySettings s = settings();
    // The range's key selects the setting, and any key other than the rate or the hours counts as
    // the wattage. A negative override is raised to 0 first, so a stored -5 steps on from 0.
    const double current = range.key == kRateKey         ? s.kwhRate
                           : range.key == kDailyHoursKey ? s.dailyHours
                                                         : std::max(0.0, s.wattOverride);
    // Only the defaults are written. The titles and limits follow when valueChanged requests the
    // cost refresh, so they show what was stored.
    defaults_.setValue(range.key, steppedValue(current, range, up));
}

void EnergyDetailView::refreshCostSettings() {
    const EnergySettings s = settings();
    const auto& monitor = services().monitor;
    auto limits = [](ValueStepper* stepper, double value, const StepperRange& range) {
        // The first flag is true above the minimum, the second below the maximum. In a range of 0
        // to 24, a value of 24 gives true and false. The negated form also yields true twice for a
        // NaN, since every comparison with it is false.
        stepper->setLimits(!(value <= range.minimum), !(value >= range.maximum));
    };
    rateStepper_->setTitle(rateStepperTitle(s.kwhRate));
    limits(rateStepper_, s.kwhRate, detail::rateStepper());
    hoursStepper_->setTitle(hoursStepperTitle(s.dailyHours));
    limits(hoursStepper_, s.dailyHours, detail::hoursStepper());
    // The wattage setting is offered only while the power is an estimate; once it is measured, the
    // row disappears.
    wattRow_->setVisible(!monitor.isPowerMeasured());
    wattStepper_->setTitle(wattageStepperTitle(
        s.wattOverride, shownWatts(monitor.estimatedPowerWatts(), powerRead())));
    // The same raising to 0 as in step, so the limits are judged on the value a click would start
    // from.
    limits(wattStepper_, std::max(0.0, s.wattOverride), detail::wattageStepper());
}

// ---- Test views ----

QString EnergyDetailView::powerValueShown() const {
    return powerValue_->text();
}
bool EnergyDetailView::showsEstimateMarker() const {
    // The test views ask isHidden because it answers for the widget's own state, even when the
    // screen was never shown in a window.
    return !estimate_->isHidden();
}
QString EnergyDetailView::powerCaptionShown() const {
    return powerCaption_->text();
}
std::vector<KPI> EnergyDetailView::kpisShown() const {
    std::vector<KPI> list;
    // Read back from the widgets and not computed again, so a test sees what refreshHero actually
    // wrote, colour included.
    for (const KPIView& v : kpis_)
        list.push_back({v.icon->name(), v.label->text(), v.value->text(), v.subtitle->text(),
                        v.value->color()});
    return list;
}
QString EnergyDetailView::gradeLetterShown() const {
    return gradeLetter_->text();
}
QString EnergyDetailView::ratingShown() const {
    return rating_->text();
}
QStringList EnergyDetailView::tipsShown() const {
    QStringList list;
    if (tipsBox_->isHidden())
        return list;
    for (const TipView& t : tips_)
        if (!t.box->isHidden())
            list << t.text->text();
    return list;
}
QString EnergyDetailView::portStateShown() const {
    // The notes are tested in turn, and "devices" is the answer when neither stands. This relies
    // on refreshPorts showing at most one of the two.
    if (!portReading_->isHidden())
        return QStringLiteral("reading");
    if (!portNone_->isHidden())
        return QStringLiteral("none");
    return QStringLiteral("devices");
}
std::optional<QString> EnergyDetailView::portBudgetShown() const {
    if (portBudget_->isHidden())
        return std::nullopt;
    return portBudget_->text();
}
bool EnergyDetailView::showsPortFootnote() const {
    return !portFootnote_->isHidden();
}
std::vector<PortPowerRow> EnergyDetailView::portRowsShown() const {
    return portRowData_;
}
bool EnergyDetailView::showsProcessPlaceholder() const {
    return !processPlaceholder_->isHidden();
}
int EnergyDetailView::processRowCount() const {
    // Counts the rows not hidden, since processRows_ itself has the same size whatever the number
    // of processes.
    return int(std::count_if(processRows_.begin(), processRows_.end(),
                             [](const ProcessRowView& v) { return !v.box->isHidden(); }));
}
bool EnergyDetailView::showsWattageRow() const {
    return !wattRow_->isHidden();
}

}  // namespace velnor::ui::detail
