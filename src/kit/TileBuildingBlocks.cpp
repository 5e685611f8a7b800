/*
 * Provides the small widgets a tile is built from and the functions that put them together in
 * rows, columns and rings. Colours are kept as light and dark pairs and resolved while painting,
 * so a widget holds no colour fixed to one appearance. A TileText draws its own string until
 * setFigure is first called; from then on a RollingText draws it and both must hold the same text
 * and font. A LevelBar passes a new fraction to a spring, whose callback asks for repaints of the
 * columns that changed, and keeps its last picture so a paint redraws little. The add functions
 * place new widgets in the given layout and return plain pointers for later updates; most of the
 * texts they leave empty are filled by the caller.
 */
#include "kit/TileBuildingBlocks.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/CapsuleText.h"
#include "kit/FigureText.h"
#include "kit/HardwareWidgets.h"
#include "kit/KitColors.h"
#include "kit/MeterRing.h"
#include "kit/OnScreen.h"
#include "kit/RollingFigure.h"
#include "kit/SoftRaster.h"
#include "kit/Sparkline.h"
#include "kit/Spring.h"
#include "kit/TextColors.h"
#include "platform/gui/Symbols.h"
#include "theme/Formatters.h"
#include "zones/TileRules.h"

namespace velnor::ui {

namespace tilefont {
QFont make(double px, QFont::Weight weight, bool monoDigits) {
    const QFont f = hw::font::make(px, weight);
    return monoDigits ? figureFont(f) : f;
}
QFont mono(double px, QFont::Weight weight) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFont takes whole pixel sizes above 0 only, so the size is rounded and held at 1 or more:
    // 9.5 gives 10, 0.3 gives 1.
    f.setPixelSize(std::max(1, int(std::lround(px))));
    f.setWeight(weight);
    return f;
}
// The list is written out by hand: changing a size or weight where a widget sets its font does not
// change it here. The menu font is read at the time of the call, so it is the one in force then.
QList<QFont> firstScreenFonts() {
    // The wellness card sets a size between whole pixels in points (at 96 dpi).
    QFont ringFigures;
    // 9.5 pixels come to 7.125 points; setPixelSize takes an int and could not hold the half.
    ringFigures.setPointSizeF(9.5 * 72.0 / 96.0);
    ringFigures.setWeight(QFont::Bold);
    return {make(13), ringFigures, make(22, QFont::Bold), make(13, QFont::Medium),
            make(11, QFont::DemiBold), make(18, QFont::DemiBold), make(11), make(11, QFont::Medium),
            make(13, QFont::DemiBold), make(30, QFont::Bold), make(12, QFont::DemiBold),
            make(14, QFont::DemiBold), make(28, QFont::Bold), make(12), make(12, QFont::Medium),
            make(10), make(10, QFont::DemiBold), make(11, QFont::Bold), mono(11),
            // The sidebar's group headings.
            make(10, QFont::Bold),
            // The dashboard's edit menu works out its red entry as it is built.
            QApplication::font("QMenu")};
}
}  // namespace tilefont

// ---------------------------------------------------------------------------------------------

TileText::TileText(const QString& text, const QFont& font, const theme::ColorPair& color,
                   QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
    setFont(font);
    // Across, the text may be squeezed below its hint, down to minimumSizeHint, and is then
    // elided; its height stays that of the font.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TileText::setText(const QString& text) {
    // The roll gets the text before text_ does, so for a moment the two differ and sizeHint takes
    // the wider of both. A text that grows can therefore give the same hint before and after; a
    // change of the roll's own width is reported through reservedWidthChanged instead.
    if (roll_)
        roll_->setText(text);
    if (text_ == text)
        return;
    const QSize before = sizeHint();
    text_ = text;
    // No widget is -1 wide, so the next paint works out the elided text again.
    shownWidth_ = -1;
    // Figures change every pass but mostly keep their width (digits share one advance): only a
    // new size re-lays the screen out.
    if (sizeHint() != before)
        updateGeometry();
    update();
}

// The first call turns this into a rolling text for good: the roll is never taken away, and later
// calls of setText go through it as well.
void TileText::setFigure(double value, const QString& text) {
    if (!roll_) {
        roll_ = new RollingText(this, font());
        // The roll starts from the text now on show, so the first figure has something to move
        // from. The signal is connected only after this, as filling in the old text needs no new
        // layout.
        roll_->setText(text_);
        connect(roll_, &RollingText::reservedWidthChanged, this, [this] { updateGeometry(); });
    }
    roll_->setFigure(value, text);
    if (text_ == roll_->text())
        return;
    const QSize before = sizeHint();
    // Taken from the roll and not from the argument, because sizeHint trusts the roll's reserved
    // width alone only while both texts are equal.
    text_ = roll_->text();
    shownWidth_ = -1;
    if (sizeHint() != before)
        updateGeometry();
    // The roll repaints what it changes (the whole text when it shows it at once).
}

void TileText::setColor(const theme::ColorPair& color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

// The roll must follow the font, or sizeHint would go on comparing two different ones. The elided
// text needs no reset here: paintEvent sees that shownFont_ no longer matches.
void TileText::setTextFont(const QFont& font) {
    setFont(font);
    if (roll_)
        roll_->setFont(font);
    updateGeometry();
    update();
}

void TileText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QSize TileText::sizeHint() const {
    const QFontMetricsF fm(font());
    // A rolling figure keeps the room of the wider end of its roll (which holds the width of the
    // text it shows).
    const double width =
        roll_ ? (text_ == roll_->text() && roll_->font() == drawnFont()
                     ? roll_->reservedWidth()
                     : std::max(roll_->reservedWidth(), figureTextWidth(text_, drawnFont())))
              : figureTextWidth(text_, font());
    // Rounded up, so that a text 41.2 wide gets 42 pixels and is not elided for a fraction.
    return QSize(int(std::ceil(width)), int(std::ceil(fm.height())));
}

// With an average character of 6 pixels, a text 80 wide may shrink to 24, while one that is 15
// wide keeps its 15.
QSize TileText::minimumSizeHint() const {
    const QFontMetricsF fm(font());
    // Long texts may be elided down to a few characters.
    return QSize(int(std::ceil(std::min(fm.horizontalAdvance(text_), fm.averageCharWidth() * 4))),
                 int(std::ceil(fm.height())));
}

QFont TileText::drawnFont() const {
    // A figure that rolls is always set in figures, settled or not.
    return roll_ ? figureFont(font()) : font();
}

// Measured from the widget's top, for BaselineRowLayout. A font 15.4 high with an ascent of 12 is
// drawn in 16 pixels, so its baseline lies at 0.3 + 12 = 12.3. This holds only while the widget
// has the height of its hint.
double TileText::baseline() const {
    const QFontMetricsF fm(font());
    // Drawn centred in its height, which is the font's height rounded up.
    return (std::ceil(fm.height()) - fm.height()) / 2 + fm.ascent();
}

void TileText::setBackdrop(std::optional<theme::ColorPair> backdrop) {
    setPaintedBackdrop(*this, backdrop_, std::move(backdrop));
}

void TileText::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (backdrop_)
        p.fillRect(event->rect(), resolveColor(*this, *backdrop_));
    p.setRenderHint(QPainter::TextAntialiasing);
    // Status and accent colours are drawn in their readable text form.
    p.setPen(textColor(*this, color_, font()));
    // The roll draws with the pen set above and looks after its own text; the elision below is for
    // plain text alone.
    if (roll_) {
        roll_->paint(p, QRectF(rect()), alignment_);
        return;
    }
    const QFont drawn = drawnFont();
    p.setFont(drawn);
    // Eliding measures the text, so the result is kept until the width or font changes; a new text
    // resets shownWidth_. The half pixel of slack lets a text 40.4 wide be drawn whole in 40
    // pixels.
    if (shownWidth_ != width() || shownFont_ != drawn) {
        shown_ =
            figureTextWidth(text_, drawn) <= double(width()) + 0.5
                ? text_
                : QFontMetricsF(drawn).elidedText(text_, Qt::ElideRight, double(width()) + 0.5);
        shownWidth_ = width();
        shownFont_ = drawn;
    }
    drawFigureText(p, QRectF(rect()), alignment_ | Qt::AlignVCenter, shown_);
}

// ---------------------------------------------------------------------------------------------

BaselineRowLayout::BaselineRowLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items but not the widgets in them: deleting a QWidgetItem leaves the widget
// to its parent.
BaselineRowLayout::~BaselineRowLayout() {
    for (const Entry& e : items_)
        delete e.item;
}

// addChildWidget gives the text the layout's parent widget, which a layout must do for itself when
// it makes its own items. The spacing is the gap before this text and is dropped when no visible
// item comes ahead of it.
void BaselineRowLayout::addText(TileText* text, int spacing) {
    addChildWidget(text);
    items_.append({new QWidgetItem(text), text, spacing});
    invalidate();
}

void BaselineRowLayout::addItem(QLayoutItem* item) {
    // Items that come through Qt's own addWidget are taken in here, without a gap. The cast finds
    // a TileText and gives null for other widgets and for items that hold no widget.
    items_.append({item, qobject_cast<TileText*>(item->widget()), 0});
    invalidate();
}

// Qt walks a layout by counting up until it gets null, so an index past the end is an ordinary
// call.
QLayoutItem* BaselineRowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index].item : nullptr;
}

// Ownership of the item passes to the caller; the destructor no longer sees it.
QLayoutItem* BaselineRowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    invalidate();
    return items_.takeAt(index).item;
}

// The lowest baseline among the visible items is the one they share. An item that is no TileText
// counts as 0, so its top edge is laid on that line. Hidden widgets make their items empty and
// take no part.
double BaselineRowLayout::baseline() const {
    double ascent = 0;
    for (const Entry& e : items_)
        if (!e.item->isEmpty())
            ascent = std::max(ascent, e.text ? e.text->baseline() : 0.0);
    return ascent;
}

// Each item hangs from the shared baseline, so the height is not just that of the tallest. With
// baselines at 24 and 10 and heights of 30 and 22, the second starts at 14 and ends at 36, and the
// row is 36 high.
QSize BaselineRowLayout::sizeHint() const {
    const double base = baseline();
    double width = 0;
    double bottom = 0;
    bool first = true;
    for (const Entry& e : items_) {
        if (e.item->isEmpty())
            continue;
        const QSize hint = e.item->sizeHint();
        width += hint.width() + (first ? 0 : e.spacing);
        first = false;
        const double top = base - (e.text ? e.text->baseline() : 0.0);
        bottom = std::max(bottom, top + hint.height());
    }
    return {int(std::ceil(width)), int(std::ceil(bottom))};
}

// A width of 0 lets the row be squeezed below its texts; setGeometry then shortens the items that
// no longer fit.
QSize BaselineRowLayout::minimumSize() const {
    return {0, sizeHint().height()};
}

void BaselineRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const double base = baseline();
    int x = rect.left();
    bool first = true;
    for (const Entry& e : items_) {
        if (e.item->isEmpty())
            continue;
        if (!first)
            x += e.spacing;
        first = false;
        const QSize hint = e.item->sizeHint();
        // Items get their wanted width from left to right until the room runs out, the later ones
        // down to 0. QRect::right() is the last pixel inside, hence the 1. In a row 100 wide, a
        // text of 70 and a gap of 4 leave 26 for the next, and a TileText elides itself to that.
        const int width = std::max(0, std::min(hint.width(), rect.right() + 1 - x));
        const double top = base - (e.text ? e.text->baseline() : 0.0);
        // Widgets sit on whole pixels, so a baseline may be up to half a pixel off the shared one.
        e.item->setGeometry(QRect(x, rect.top() + int(std::lround(top)), width, hint.height()));
        x += width;
    }
}

// ---------------------------------------------------------------------------------------------

LevelBar::LevelBar(double fraction, const theme::ColorPair& color, double height, QWidget* parent)
    : QWidget(parent),
      fraction_(fraction),
      color_(color),
      height_(height),
      shown_(std::clamp(fraction, 0.0, 1.0)),
      spring_(new SpringAnimation(
          {0.5, 1.0},
          [this](double v) {
              // Kept up to date even when no repaint follows, so a paint that comes for another
              // reason draws the bar where the spring is now.
              shown_ = v;
              // Steps under a quarter pixel draw nothing new: the tail of each move is skipped.
              const double w = drawnWidth(v);
              // Off screen nothing is drawn; whoever shows the bar again repaints it.
              if (w != paintedWidth_ && spring_->isOwnerOnScreen()) {
                  // A width below 0 means there is no painted fill end to start from, so the whole
                  // bar is asked for.
                  if (paintedWidth_ < 0)
                      update();
                  else
                      updateBetween(paintedWidth_, w);
              }
              // Drawn where it settles: the rest of the way would draw the same picture.
              if (spring_->isMoving() && w == drawnWidth(spring_->target()))
                  spring_->finishNow();
          },
          this)) {
    // The bar starts at its first fraction without a move. This stands in the body because the
    // callback reads spring_, which is set only once the initialisers have run.
    spring_->jumpTo(shown_);
    spring_->setLiveFrames(true);
    setFixedHeight(int(std::ceil(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// A fraction of 1.3 fills the width and no more. Called with a width of 1.0, as in setFraction, it
// simply limits the fraction to 0 to 1.
double LevelBar::fillWidth(double fraction, double width) {
    if (!(fraction > 0))  // NaN and anything at or below 0 draw no fill
        return 0;
    return width * std::min(fraction, 1.0);
}

// The remembered ratio is dropped before the base class handles the event, so whatever runs from
// there already reads the new one.
bool LevelBar::event(QEvent* event) {
    if (RememberedPixelRatio::mayChange(event))
        pixelRatio_.forget();
    return QWidget::event(event);
}

// Rounds to quarters of a device pixel. At 60 wide and a ratio of 1.5, 0.333 gives 19.98, which is
// 119.88 steps of a sixth, rounded to 120, so 20. Since all widths land on the same steps, the
// spring's callback can compare them with == and !=.
double LevelBar::drawnWidth(double shown) const {
    const double dpr = pixelRatio_.of(*this);
    return std::round(fillWidth(shown, width()) * dpr * 4) / (dpr * 4);
}

// The columns that differ between a fill ending at a and one ending at b, in whichever unit the
// arguments share: updateBetween passes widget pixels, paintEvent device pixels.
std::pair<double, double> LevelBar::changedColumns(double a, double b, double radius) {
    // The fill's rounded end reaches back a corner radius; a pixel more covers edge shading. A
    // fill shorter than two radii has its left end squeezed as well, so it changes as a whole.
    const double low = std::min(a, b);
    // With a radius of 3, a move from 20 to 26 changes 16 to 27; one from 4 to 10 starts below 6
    // and so changes 0 to 11.
    const double left = low < 2 * radius ? 0.0 : low - radius - 1;
    return {left, std::max(a, b) + 1};
}

void LevelBar::updateBetween(double a, double b) {
    const auto [from, to] = changedColumns(a, b, cornerRadius());
    const int left = int(std::floor(from));
    const int right = int(std::ceil(to));
    // Widened to whole pixels and cut to the widget, as the extra pixel reaches past the right
    // edge when the bar is full.
    update(QRect(left, 0, right - left, height()) & rect());
}

void LevelBar::setFraction(double fraction) {
    // NaN is unequal to itself, so without the second test each repeated NaN would pass for a
    // change.
    if (fraction == fraction_ || (std::isnan(fraction) && std::isnan(fraction_)))
        return;
    // A bar that had no finite value has no place to move from, and one that loses its value has
    // none to move to; both jump.
    const bool wasDefined = std::isfinite(fraction_);
    fraction_ = fraction;
    const double target = fillWidth(fraction, 1.0);
    // The way to go in device pixels, from where the spring is now and not from the last target.
    // At 60 wide and a ratio of 2, going from 0.5 to 0.505 is 0.6 of a pixel, too little to
    // animate.
    const double travel = std::abs(target - spring_->value()) * width() * pixelRatio_.of(*this);
    if (reduceMotion(*this) || !wasDefined || !std::isfinite(fraction) || travel < 1 ||
        !isOnScreen(this))
        spring_->jumpTo(target);
    else {
        // The spring counts in fractions, so it is told how many device pixels a full bar has. The
        // width may have changed since the last move, so this is set before each one.
        spring_->setPixelsPerUnit(width() * pixelRatio_.of(*this));
        spring_->animateTo(target);
    }
}

void LevelBar::setColor(const theme::ColorPair& color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void LevelBar::setBackdrop(std::optional<theme::ColorPair> backdrop) {
    setPaintedBackdrop(*this, backdrop_, std::move(backdrop));
}

QSize LevelBar::sizeHint() const {
    return QSize(60, int(std::ceil(height_)));
}

void LevelBar::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (backdrop_)
        p.fillRect(event->rect(), resolveColor(*this, *backdrop_));
    const qreal dpr = devicePixelRatioF();
    // Hands the ratio of this paint to the memory that drawnWidth reads on the next line, so both
    // work with the same one.
    pixelRatio_.take(dpr);
    const double w = drawnWidth(shown_);
    // The spring's callback takes this as the old end of the fill; it must be the width that is
    // really drawn here, or a later partial update would miss columns.
    paintedWidth_ = w;
    // Holds everything the picture depends on. The colours are the resolved ones, so a change of
    // appearance makes a new key; anything else that comes to affect the drawing must be added
    // here, or an old picture would stay on show.
    const PictureKey key{(QSizeF(size()) * dpr).toSize(),
                         dpr,
                         height_,
                         resolveColor(*this, primaryLabelColor(), 0.07).rgba(),
                         resolveColor(*this, color_).rgba(),
                         w * dpr};
    if (key.pixels.isEmpty())
        return;
    if (picture_.isNull() || key != pictureKey_) {
        const double r = cornerRadius() * dpr;
        // The picture is drawn in device pixels throughout. The widget's height is rounded up, so
        // a bar 4.5 high sits in 5 pixels with its top at 0.25, before scaling.
        const QRectF track(0, (height() - height_) / 2 * dpr, width() * dpr, height_ * dpr);
        // The new key with the old fill: if it equals the old key, the fill is all that changed.
        PictureKey same = key;
        same.fillPixels = pictureKey_.fillPixels;
        QRect columns;
        if (!picture_.isNull() && same == pictureKey_) {
            // Only the fill's end moved: the columns it passed are drawn again, the rest stands.
            const auto [from, to] = changedColumns(pictureKey_.fillPixels, key.fillPixels, r);
            const int left = int(std::floor(from));
            columns =
                QRect(left, 0, int(std::ceil(to)) - left, key.pixels.height()) & picture_.rect();
        } else {
            // The previous picture's memory is reused when the size stays.
            if (picture_.size() != key.pixels)
                picture_ = QImage(key.pixels, QImage::Format_ARGB32_Premultiplied);
            columns = picture_.rect();
        }
        if (!columns.isEmpty()) {
            // A new QImage holds arbitrary memory and a reused one the previous bar, so the
            // columns are cleared to transparent before the rounded ends are drawn into them. Only
            // their bytes are touched in each line; the neighbours keep their pixels.
            const qsizetype rowBytes = qsizetype(columns.width()) * qsizetype(sizeof(QRgb));
            for (int y = columns.top(); y <= columns.bottom(); ++y)
                std::memset(picture_.scanLine(y) + columns.left() * qsizetype(sizeof(QRgb)), 0,
                            size_t(rowBytes));
            raster::drawRoundedBar(picture_, track, r, QColor::fromRgba(key.track),
                                   QColor::fromRgba(key.fill), key.fillPixels, columns);
        }
        // Set only after drawing: it makes drawImage show the device pixels at the widget's size.
        picture_.setDevicePixelRatio(dpr);
        pictureKey_ = key;
    }
    // The painter is clipped to the event's region: only that part of the picture is drawn.
    p.drawImage(QPointF(0, 0), picture_);
}

// ---------------------------------------------------------------------------------------------

QString blockPercentText(double fraction) {
    return theme::formatPercent(fraction, 1);
}

void LabelPercentLine::setFraction(double fraction) {
    if (percent)
        percent->setText(blockPercentText(fraction));
}

LabelPercentLine addLabelPercentLine(QBoxLayout* row, const QString& label, double fraction) {
    LabelPercentLine line;
    line.label = new TileText(label, tilefont::make(tilefont::kCaption2, QFont::Medium),
                              secondaryLabelColor());
    line.percent = new TileText(blockPercentText(fraction),
                                tilefont::make(tilefont::kCaption2, QFont::DemiBold, true),
                                primaryLabelColor());
    // The number keeps its full width; when the row gets tight, the label gives way and is elided.
    line.percent->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(line.label);
    row->addStretch(1);
    row->addWidget(line.percent);
    return line;
}

ColorDot::ColorDot(double size, const theme::ColorPair& color, QWidget* parent)
    : QWidget(parent), color_(color) {
    // The fraction is cut off, not rounded: a size of 5.9 gives a dot of 5 pixels.
    setFixedSize(int(size), int(size));
}

void ColorDot::setColor(const theme::ColorPair& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void ColorDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(resolveColor(*this, color_));
    p.drawEllipse(QRectF(rect()));
}

// The inset is empty room on both sides of the one-pixel line: with 4 the widget is 9 thick and
// the line lies at 4. A negative inset counts as 0.
TileDivider::TileDivider(Qt::Orientation orientation, int inset, QWidget* parent)
    : QWidget(parent), orientation_(orientation), inset_(std::max(0, inset)) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1 + 2 * inset_);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1 + 2 * inset_);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void TileDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor color = resolveColor(*this, primaryLabelColor(), 0.12);
    if (orientation_ == Qt::Horizontal)
        p.fillRect(QRect(0, inset_, width(), 1), color);
    else
        p.fillRect(QRect(inset_, 0, 1, height()), color);
}

void LegendRow::setFraction(double fraction) {
    if (percent)
        percent->setText(blockPercentText(fraction));
}

void LegendRow::setColor(const theme::ColorPair& color) {
    // The cast is not checked at run time: dot must be the ColorDot that addLegendRow made, or
    // null, which is passed over.
    if (auto* d = static_cast<ColorDot*>(dot))
        d->setColor(color);
}

// One width for the labels of several rows, so that their percentages line up when it is passed to
// addLegendRow for each. It measures in the font used there, and the two must stay the same. An
// empty list gives the minimum.
int legendLabelWidth(const QStringList& labels, double minimum) {
    const QFontMetricsF metrics(tilefont::make(tilefont::kCaption2));
    double widest = 0;
    for (const QString& label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    return int(std::ceil(std::max(minimum, widest)));
}

LegendRow addLegendRow(QBoxLayout* row, const theme::ColorPair& color, const QString& label,
                       double labelWidth, double fraction) {
    LegendRow legend;
    legend.dot = new ColorDot(5, color);
    legend.label = new TileText(label, tilefont::make(tilefont::kCaption2), secondaryLabelColor());
    legend.label->setFixedWidth(int(std::lround(std::max(0.0, labelWidth))));
    legend.percent =
        new TileText(blockPercentText(fraction),
                     tilefont::make(tilefont::kCaption2, QFont::Medium, true), primaryLabelColor());
    legend.percent->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(legend.dot, 0, Qt::AlignVCenter);
    row->addWidget(legend.label);
    row->addWidget(legend.percent);
    return legend;
}

// ---------------------------------------------------------------------------------------------

namespace tileblocks {

using theme::ColorPair;

// Multiplies the opacity a colour already has and does not replace it, so calls add up: a tertiary
// tint at 0.5 has 0.6 * 0.5 = 0.3 of the secondary label's opacity.
ColorPair scaled(const ColorPair& c, double opacity) {
    return ColorPair(c.light.withAlpha(c.light.alpha * opacity),
                     c.dark.withAlpha(c.dark.alpha * opacity));
}
ColorPair primary(double opacity) {
    return scaled(primaryLabelColor(), opacity);
}
ColorPair secondary(double opacity) {
    return scaled(secondaryLabelColor(), opacity);
}
ColorPair tertiary() {
    return scaled(secondaryLabelColor(), 0.6);
}

// For the three label roles the tint's own colour is ignored; only a fixed one uses it.
ColorPair resolveTint(const tiles::Tint& t) {
    switch (t.role) {
        case tiles::Tint::Role::primary:
            return primary(t.opacity);
        case tiles::Tint::Role::secondary:
            return secondary(t.opacity);
        case tiles::Tint::Role::tertiary:
            return scaled(tertiary(), t.opacity);
        case tiles::Tint::Role::fixed:
            // Leaves the switch for the return below, which thereby also gives a result for a
            // value outside the enum.
            break;
    }
    return scaled(t.color, t.opacity);
}

QFont cap2(QFont::Weight w, bool mono) {
    return tilefont::make(tilefont::kCaption2, w, mono);
}
QFont caption(QFont::Weight w, bool mono) {
    return tilefont::make(tilefont::kCaption, w, mono);
}
QFont sized(double px, QFont::Weight w, bool mono) {
    return tilefont::make(px, w, mono);
}
QFont heading() {
    QFont f = tilefont::make(9.5, QFont::Bold);
    // Absolute spacing is in pixels, so each letter gets 0.6 more whatever the font size.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

// The text has no parent yet: whoever calls this must put it in a layout or delete it.
TileText* text(const QString& s, const QFont& f, const ColorPair& c) {
    return new TileText(s, f, c);
}

void MemoryLegendText::setBytes(uint64_t count, theme::ByteUnits units) const {
    bytes->setText(tiles::bytesText(count, units));
}

MemoryLegendText memoryLegendText(const QString& label, uint64_t count) {
    // The byte text starts empty and is filled by setBytes, so first and later values are written
    // the same way. Both texts are still without a parent.
    MemoryLegendText texts{text(label, cap2(), secondaryLabelColor()),
                           text({}, cap2(QFont::Medium, true), primaryLabelColor())};
    texts.setBytes(count, theme::ByteUnits::decimal);
    return texts;
}

QHBoxLayout* hrow(QBoxLayout* parent, int spacing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    parent->addLayout(row);
    return row;
}
QVBoxLayout* vcol(QBoxLayout* parent, int spacing) {
    auto* col = new QVBoxLayout;
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    parent->addLayout(col);
    return col;
}
QBoxLayout* lay(QWidget* w) {
    // Right only for widgets laid out by a box layout, as the cast does not check; a widget
    // without a layout gives null.
    return static_cast<QBoxLayout*>(w->layout());
}

SymbolView::SymbolView(const QString& name, double px, const ColorPair& color, QWidget* parent)
    : QWidget(parent), name_(name), color_(color) {
    setFixedSize(int(std::ceil(px)), int(std::ceil(px)));
    // Clicks and hovering go to the widget beneath, so a symbol leaves no dead spot on something
    // that can be clicked.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::set(const QString& name, const ColorPair& color) {
    if (name == name_ && color == color_)
        return;
    name_ = name;
    color_ = color;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    platform::Symbols::paint(p, QRectF(rect()), name_, resolveColor(*this, color_));
}

ThermalBadge::ThermalBadge() {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ThermalBadge::set(const QString& word, const ColorPair& color) {
    if (word == word_ && color == color_)
        return;
    const QSize before = sizeHint();
    word_ = word;
    color_ = color;
    if (sizeHint() != before)
        updateGeometry();
    update();
}

QSize ThermalBadge::sizeHint() const {
    const QFontMetricsF fm(cap2(QFont::Medium));
    // Leaves 14 pixels beside the word and 4 above and below together: a word 30.2 wide makes a
    // badge of 45. The font must be the one paintEvent passes on, or the word would not fit its
    // capsule.
    return QSize(int(std::ceil(fm.horizontalAdvance(word_) + 14)), int(std::ceil(fm.height() + 4)));
}

void ThermalBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintTintedCapsule(p, *this, QRectF(rect()), color_, 0.12, cap2(QFont::Medium), word_);
}

CellBox::CellBox() {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 6, 0, 6);
    layout_->setSpacing(3);
    layout_->setAlignment(Qt::AlignHCenter);
}

void CellBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(resolveColor(*this, primaryLabelColor(), 0.035));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

BigValue addBigValue(QBoxLayout* parent, double px, QFont::Weight weight, const QString& label,
                     Qt::Alignment align) {
    BigValue b{text({}, sized(px, weight), primaryLabelColor()),
               text(label, cap2(), secondaryLabelColor())};
    // An align of 0 lets both texts fill the column's width; with one set they keep their own
    // width and sit at that side or in the middle.
    parent->addWidget(b.value, 0, align);
    parent->addWidget(b.label, 0, align);
    return b;
}

BigValue addRingCentre(QWidget* ring, const QString& label) {
    ring->setFixedSize(88, 88);
    // Installs the layout on the ring itself, so the ring must not have one yet: Qt does not
    // replace an existing layout. The equal stretches above and below keep the two texts in the
    // middle.
    auto* centre = new QVBoxLayout(ring);
    centre->setSpacing(1);
    centre->addStretch(1);
    const BigValue big = addBigValue(centre, 18, QFont::DemiBold, label, Qt::AlignHCenter);
    centre->addStretch(1);
    return big;
}

void BarRow::set(double fraction, const ColorPair& color) const {
    // This method is const and setFraction of the line is not, so it is called on a copy, which
    // holds the same widget pointers and so changes the same texts.
    auto l = line;
    l.setFraction(fraction);
    bar->setFraction(fraction);
    bar->setColor(color);
}

BarRow addBarRow(QBoxLayout* parent, const QString& label, double height) {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    col->addLayout(row);
    // The row starts at 0 with a default colour and needs a call of BarRow::set. The box around
    // label and bar is returned too, so the row can be handled as one widget.
    BarRow r{addLabelPercentLine(row, label, 0), new LevelBar(0, ColorPair(), height), box};
    col->addWidget(r.bar);
    parent->addWidget(box);
    return r;
}

void SmallRing::set(double fraction, const QString& text, const ColorPair& color) const {
    ring->setValue(fraction);
    ring->setColor(color);
    label->setText(text);
    label->setColor(color);
}

SmallRing addSmallRing(QBoxLayout* parent) {
    // Text and ring have a default colour until SmallRing::set gives them both the same one.
    auto* label = text({}, sized(11, QFont::Bold), ColorPair());
    auto* ring = new MeterRing(0, 9, ColorPair(), label);
    ring->setFixedSize(56, 56);
    parent->addWidget(ring);
    return {ring, label};
}

TileText* addSectionHeader(QBoxLayout* parent, const QString& title, const QFont& trailingFont,
                           const ColorPair& trailingColor) {
    auto* header = hrow(parent);
    header->addWidget(text(title, heading(), secondaryLabelColor()));
    header->addStretch(1);
    // Starts empty and is returned for the caller to fill; the stretch before it keeps it at the
    // right end as its text changes.
    auto* trailing = text({}, trailingFont, trailingColor);
    header->addWidget(trailing);
    return trailing;
}

Sparkline* addSpark(QBoxLayout* parent, int height, std::optional<ValueRange> range) {
    auto* s = new Sparkline({}, ColorPair(), range);
    s->setFixedHeight(height);
    parent->addWidget(s);
    return s;
}

void plot(Sparkline* spark, const std::vector<double>& values, const ColorPair& color) {
    // The values are copied into the list, so the caller's vector need not outlive the call.
    spark->setValues(QList<double>(values.begin(), values.end()));
    spark->setColor(color);
}

}  // namespace tileblocks

}  // namespace velnor::ui
