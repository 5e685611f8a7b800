/*
 * Builds the repeated pieces of the remote tiles: header, large values, power and throughput
 * figures, thermal reading, usage ring, history chart, rows and fill bar. An add function creates
 * the widgets, places them in the caller's layout and returns pointers to them; a matching set or
 * colour function later pours new readings into the same widgets, so a refresh builds nothing.
 * Most texts start empty and many colours start as defaults, so the pieces need that second call
 * before they show a reading. The usage ring is a widget with its own state: a new fraction moves
 * a spring, whose callback asks for a repaint, and painting records the arc it drew so that the
 * callback can skip frames that would look the same.
 */
#include "features/remote/view/RemoteTileBlocks.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "features/remote/model/RemoteTileRules.h"
#include "kit/KitColors.h"
#include "kit/OnScreen.h"
#include "kit/Sparkline.h"
#include "kit/Spring.h"
#include "kit/StatusPill.h"
#include "kit/SymbolView.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/Formatters.h"
#include "zones/TileRules.h"

namespace velnor::ui::remotetiles {

namespace {

QFont blockFont(double px, QFont::Weight weight = QFont::Normal, bool mono = false) {
    return tilefont::make(px, weight, mono);
}

// Gives the label a fixed height, so spare vertical space in a column goes elsewhere. The label
// has no parent yet; the layout it is added to takes care of that. Callers that need a long text
// to give way replace the horizontal policy afterwards.
TileText* text(const QString& s, const QFont& f, const theme::ColorPair& c) {
    auto* t = new TileText(s, f, c);
    t->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return t;
}

SymbolView* symbol(const QString& name, double px, const theme::ColorPair& color,
                   double opacity = 1) {
    auto* view = new SymbolView(name, px, color, opacity);
    return view;
}

}  // namespace

// ---- Header -----------------------------------------------------------------------------------

void TileHeader::set(const theme::ColorPair& color,
                     const std::optional<theme::ColorPair>& badgeColor,
                     const QString& badgeText) const {
    // The opacity is passed again with each new colour, matching the one given in addTileHeader,
    // so a refresh does not change the symbol's strength.
    symbol->setColor(color, 0.85);
    // The badge colour alone decides whether the pill shows. Without one, badgeText is ignored and
    // the hidden pill keeps its former text.
    pill->setVisible(badgeColor.has_value());
    if (badgeColor) {
        pill->setColor(*badgeColor);
        pill->setText(badgeText);
    }
}

// The key fixes the symbol and title for good; set changes only the colour and the badge. The
// stretch between title and pill holds the pill at the far end of the row.
TileHeader addTileHeader(QHBoxLayout* row, remote::RTileKey key) {
    row->setSpacing(6);
    TileHeader h;
    h.symbol = symbol(remote::tileSymbol(key), kCaption, theme::ColorPair(), 0.85);
    QFont titleFont = blockFont(kCaption2, QFont::DemiBold);
    // Absolute spacing adds 0.8 pixels after each letter, whatever the font size.
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    h.title = text(remote::tileTitle(key), titleFont, secondaryLabelColor());
    h.pill = statusPill(QString(), theme::ColorPair());
    row->addWidget(h.symbol, 0, Qt::AlignVCenter);
    row->addWidget(h.title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(h.pill, 0, Qt::AlignVCenter);
    return h;
}

// ---- Values -----------------------------------------------------------------------------------

TileText* addLargeValue(QBoxLayout* parent) {
    TileText* t = text(QString(), blockFont(38, QFont::Bold, true), primaryLabelColor());
    parent->addWidget(t);
    return t;
}

TileText* addMediumValue(QBoxLayout* parent) {
    TileText* t = text(QString(), blockFont(28, QFont::Bold, true), primaryLabelColor());
    parent->addWidget(t);
    return t;
}

// ---- Power figure -----------------------------------------------------------------------------

void PowerFigure::set(const std::optional<double>& watts, const theme::ColorPair& color,
                      bool isCharging, double batteryLevel) const {
    // Worked out even when watts are known, because the caption below needs it too.
    const bool battery = remote::hasBattery(batteryLevel, isCharging);
    figure->setColor(color);
    // A known wattage wins over the battery level, and the dash is left for when neither exists.
    // The number given with the text loses its sign: -12.5 W is passed as 12.5, while wattsText
    // still receives -12.5. The dash goes with NaN, since no number stands behind it.
    if (watts)
        figure->setFigure(std::abs(*watts), remote::wattsText(*watts));
    else if (battery)
        figure->setFigure(batteryLevel, remote::percentText(batteryLevel));
    else
        figure->setFigure(std::numeric_limits<double>::quiet_NaN(), QStringLiteral("\u2014"));
    // The separate "W" belongs only to a wattage; it would be wrong beside a percentage or the
    // dash.
    unit->setVisible(watts.has_value());
    caption->setText(remote::powerCaption(watts.has_value(), isCharging, battery));
}

// Figure and unit sit in a widget of their own, so that the large number and the small "W" can
// share a baseline. That widget carries the fixed height, which is why the two texts are made
// directly and not through text().
PowerFigure addPowerFigure(QBoxLayout* column) {
    PowerFigure f;
    auto* line = new QWidget;
    auto* baseline = new BaselineRowLayout(line);
    f.figure = new TileText(QString(), blockFont(26, QFont::DemiBold, true), primaryLabelColor());
    f.unit = new TileText(QStringLiteral("W"), blockFont(kCallout, QFont::Medium),
                          secondaryLabelColor());
    baseline->addText(f.figure, 0);
    baseline->addText(f.unit, 3);
    line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(line);
    f.caption = text(QString(), blockFont(kCaption2), secondaryLabelColor());
    column->addWidget(f.caption);
    return f;
}

// ---- Throughput pair --------------------------------------------------------------------------

void ThroughputPair::set(const theme::ColorPair& color, double download, double upload) const {
    // Only the download arrow follows the tile's colour. The upload arrow keeps the orange it was
    // built with, so the pair holds no pointer to it.
    downSymbol->setColor(color);
    down->setFigure(download, theme::formatRate(download, byteUnits(*down)));
    up->setFigure(upload, theme::formatRate(upload, byteUnits(*up)));
}

ThroughputPair addThroughputPair(QHBoxLayout* row) {
    ThroughputPair p;
    // Builds one direction's column and hands its widgets back through the out pointers. symbolOut
    // may be null when the caller will not recolour the arrow; rateOut is written unconditionally
    // and must not be null.
    auto column = [&](const QString& sym, const theme::ColorPair& tint, const QString& word,
                      SymbolView** symbolOut, TileText** rateOut) {
        auto* col = new QVBoxLayout;
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(3);
        auto* head = new QHBoxLayout;
        head->setContentsMargins(0, 0, 0, 0);
        head->setSpacing(4);
        SymbolView* s = symbol(sym, kCaption2, tint);
        head->addWidget(s, 0, Qt::AlignVCenter);
        head->addWidget(text(word, blockFont(kCaption2), secondaryLabelColor()), 0,
                        Qt::AlignVCenter);
        head->addStretch(1);
        col->addLayout(head);
        TileText* rate = text(QString(), blockFont(18, QFont::DemiBold, true), primaryLabelColor());
        col->addWidget(rate);
        // The row takes ownership of the column here, and the widgets already inside it come under
        // the row's parent widget.
        row->addLayout(col);
        if (symbolOut)
            *symbolOut = s;
        *rateOut = rate;
    };
    column(QStringLiteral("arrow.down"), theme::ColorPair(), QStringLiteral("Down"), &p.downSymbol,
           &p.down);
    column(QStringLiteral("arrow.up"), tiles::systemOrange(), QStringLiteral("Up"), nullptr, &p.up);
    // Takes the spare width, so both columns stay together at the start of the row.
    row->addStretch(1);
    return p;
}

// ---- Thermal reading --------------------------------------------------------------------------

void ThermalReading::set(const theme::ColorPair& color, const QString& stateText) const {
    symbol->setColor(color);
    state->setColor(color);
    state->setText(stateText);
}

ThermalReading addThermalReading(QHBoxLayout* row) {
    ThermalReading r;
    r.symbol = symbol(QStringLiteral("thermometer.medium"), 28, theme::ColorPair());
    r.state = text(QString(), blockFont(kTitle3, QFont::DemiBold), theme::ColorPair());
    // The label is stretched wider than its text, so the text itself must be aligned to keep it at
    // the right edge.
    r.state->setAlignment(Qt::AlignRight);
    row->addWidget(r.symbol, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The state text may be long (it comes from another device): it gives way, elided.
    r.state->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // With its size hint ignored, the label gets width only through its stretch factor. Against
    // the spacer's 1 it takes nearly everything: of 202 free pixels, 200 go to the text and 2 to
    // the spacer.
    row->addWidget(r.state, 100, Qt::AlignVCenter);
    return r;
}

// ---- Usage ring -------------------------------------------------------------------------------

UsageRing::UsageRing(QWidget* parent)
    : QWidget(parent),
      spring_(new SpringAnimation(
          SpringParams{0.4, 1.0},
          [this](double v) {
              // Stored on every step, even when no repaint follows, so that a later paint for any
              // other reason draws the current position.
              shown_ = v;
              // Frames that move the arc's end by less than a quarter pixel draw nothing new;
              // off screen nothing is drawn (whoever shows the ring again repaints it).
              const double drawn = drawnArc(v);
              // The comparison is with the arc last painted, not with the previous step. Small
              // steps that are skipped therefore add up until they cross a quarter pixel and cause
              // a repaint.
              if (drawn != paintedArc_ && spring_->isOwnerOnScreen())
                  update();
              // Drawn where it settles: the rest of the way would draw the same picture.
              if (spring_->isMoving() && drawn == drawnArc(spring_->target()))
                  spring_->finishNow();
          },
          this)) {
    setFixedSize(88, 88);
    // Starts the spring at the value the ring already shows, so the first animation sets out from
    // there.
    spring_->jumpTo(shown_);
    // On the frames the gauges move on.
    spring_->setLiveFrames(true);
    auto* centre = new QVBoxLayout(this);
    // The side margins keep the labels two pixels clear of the stroke, which fills the outer
    // kLineWidth of the widget.
    centre->setContentsMargins(int(kLineWidth) + 2, 0, int(kLineWidth) + 2, 0);
    centre->setSpacing(1);
    centre->addStretch(1);
    percent_ = text(remote::wholePercentText(0), blockFont(18, QFont::DemiBold, true),
                    primaryLabelColor());
    percent_->setAlignment(Qt::AlignHCenter);
    caption_ = text(QStringLiteral("in use"), blockFont(kCaption2), secondaryLabelColor());
    caption_->setAlignment(Qt::AlignHCenter);
    centre->addWidget(percent_);
    centre->addWidget(caption_);
    centre->addStretch(1);
}

double UsageRing::arcTarget() const {
    return remote::ringArcFraction(fraction_);
}

// Both the spring's callback and paintEvent use this, so "nothing new to draw" means the same in
// each. On a circle 200 device pixels long there are 800 steps, and 0.5003 becomes 400 / 800 =
// 0.5.
double UsageRing::drawnArc(double shown) const {
    // The arc as drawn: its end rounded to a quarter pixel along the circle.
    const double length =
        std::numbers::pi * (std::min(width(), height()) - kLineWidth) * devicePixelRatioF();
    const double t = std::clamp(shown, 0.001, 1.0);
    // Also covers a widget no larger than its stroke, where the length is zero or negative and
    // would give no usable step count.
    if (!(length > 1))
        return t;
    // Rounded up to a whole number of steps so that a full ring maps to exactly 1 and closes. The
    // lower limit is applied again after rounding: with 400 steps, 0.001 would round to 0.
    const double steps = std::ceil(length * 4);
    return std::max(0.001, std::round(t * steps) / steps);
}

void UsageRing::setFraction(double fraction) {
    // Comes before the early return, so the label is refreshed on every call; an unchanged
    // fraction skips only the spring.
    percent_->setFigure(fraction, remote::wholePercentText(fraction));
    if (fraction == fraction_)
        return;
    fraction_ = fraction;
    const double target = arcTarget();
    // Under a pixel of travel along the circle is not worth a spring.
    const double travel = std::abs(target - spring_->value()) * std::numbers::pi *
                          (std::min(width(), height()) - kLineWidth) * devicePixelRatioF();
    // Travel is measured from where the spring is now, so a change in mid-animation counts only
    // the distance left. On a circle 200 device pixels long, a change of 0.004 is 0.8 pixels and
    // jumps, while 0.01 is 2 pixels and animates. The negated test also sends a NaN travel to the
    // jump.
    if (reduceMotion(*this) || !isOnScreen(this) || !(travel >= 1))
        spring_->jumpTo(target);
    else
        spring_->animateTo(target);
}

void UsageRing::setColor(const theme::ColorPair& color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void UsageRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    // A pen is centred on its outline, so the circle is inset by half the stroke to keep the outer
    // edge inside the widget. With a side of 88 and a stroke of 8, the circle would be 80 across
    // and start at 4.
    const QRectF circle((width() - side) / 2 + kLineWidth / 2,
                        (height() - side) / 2 + kLineWidth / 2, side - kLineWidth,
                        side - kLineWidth);
    QPen track(resolveColor(*this, color_, 0.18), kLineWidth, Qt::SolidLine, Qt::FlatCap);
    p.setPen(track);
    p.drawEllipse(circle);
    QPen arc(resolveColor(*this, color_), kLineWidth, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    // Rounded exactly as in the spring's callback, then recorded for its next comparison. A value
    // of 0.25 gives a span of -1440 sixteenths, a quarter turn clockwise.
    const double t = drawnArc(shown_);
    paintedArc_ = t;
    // From the top, clockwise (Qt's angles run counter-clockwise, in sixteenths of a degree).
    p.drawArc(circle, 90 * 16, -int(std::lround(t * 360 * 16)));
    if (t * 360 * 16 < 1) {
        // Less than the smallest arc Qt draws: the round dot at the top.
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(*this, color_));
        p.drawEllipse(QPointF(circle.center().x(), circle.top()), kLineWidth / 2, kLineWidth / 2);
    }
}

// ---- History chart ----------------------------------------------------------------------------

void plotSeries(Sparkline* chart, const std::vector<double>& values,
                const theme::ColorPair& color) {
    // An empty history has no storage to copy from.
    chart->setValues(values.empty() ? QList<double>()
                                    : QList<double>(values.begin(), values.end()));
    chart->setColor(color);
}

// No caption hides the label, and the layout closes up its space. An empty string is still a
// caption: the label stays visible and keeps its line.
void HistoryChart::set(const std::vector<double>& values, const theme::ColorPair& color,
                       const std::optional<QString>& captionText) const {
    plotSeries(chart, values, color);
    caption->setVisible(captionText.has_value());
    if (captionText)
        caption->setText(*captionText);
}

HistoryChart addHistoryChart(QBoxLayout* column) {
    HistoryChart h;
    h.chart = tileblocks::addSpark(column, 40, ValueRange{0, 1});
    h.caption = text(QString(), blockFont(kCaption2), secondaryLabelColor());
    // Replaces the policy set by text(), so a long caption cannot force the column wider.
    h.caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(h.caption);
    return h;
}

// ---- Rows -------------------------------------------------------------------------------------

void UsedRow::set(double fraction) const {
    percent->setFigure(fraction, remote::wholePercentText(fraction));
}

UsedRow addUsedRow(QHBoxLayout* row) {
    UsedRow u;
    u.label =
        text(QStringLiteral("Used"), blockFont(kCaption2, QFont::Medium), secondaryLabelColor());
    u.percent = text(QString(), blockFont(kCaption2, QFont::DemiBold, true), primaryLabelColor());
    row->addWidget(u.label);
    row->addStretch(1);
    row->addWidget(u.percent);
    return u;
}

// Only the symbol takes the colour; the rate keeps the primary label colour.
void RateRow::set(const theme::ColorPair& color, double bytesPerSecond) const {
    symbol->setColor(color);
    rate->setFigure(bytesPerSecond, theme::formatRate(bytesPerSecond, byteUnits(*rate)));
}

RateRow addRateRow(QHBoxLayout* row, const QString& symbolName, const QString& label) {
    RateRow r;
    r.symbol = symbol(symbolName, kCaption2, theme::ColorPair());
    r.label = text(label, blockFont(kCaption2), secondaryLabelColor());
    r.rate = text(QString(), blockFont(kCaption, QFont::DemiBold, true), primaryLabelColor());
    row->addWidget(r.symbol, 0, Qt::AlignVCenter);
    row->addWidget(r.label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(r.rate, 0, Qt::AlignVCenter);
    return r;
}

void RateLabel::setColor(const theme::ColorPair& color) const {
    symbol->setColor(color);
}

// The caller adds the value itself: the stretch is already in place, so whatever is appended to
// the row next lands at its far end.
RateLabel addRateLabel(QHBoxLayout* row, const QString& symbolName, const QString& label) {
    RateLabel r;
    r.symbol = symbol(symbolName, kCaption2, theme::ColorPair());
    r.label = text(label, blockFont(kCaption2, QFont::Medium), secondaryLabelColor());
    row->addWidget(r.symbol, 0, Qt::AlignVCenter);
    row->addWidget(r.label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return r;
}

LevelBar* addFillBar(QBoxLayout* parent, double height) {
    auto* bar = new LevelBar(0, theme::ColorPair(), height);
    parent->addWidget(bar);
    return bar;
}

// The bar's length comes from fillBarFraction, not from the raw fraction, so callers pass the
// reading as it is.
void setFillBar(LevelBar* bar, const theme::ColorPair& color, double fraction) {
    bar->setColor(color);
    bar->setFraction(remote::fillBarFraction(fraction));
}

}  // namespace velnor::ui::remotetiles
