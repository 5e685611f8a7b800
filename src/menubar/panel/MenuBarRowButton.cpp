/*
 * Paints the rows of the menu bar panel as custom buttons and animates them with springs. The base
 * button owns the hover and press amounts, and its paintEvent applies the press scale and hover
 * fill before handing the padded area to paintContent. The row class picks a layout there by
 * item_, and heightForWidth makes the same choice to give the height that layout needs. The two
 * must stay in step, because the painters use fixed offsets that the height sums repeat. New
 * content is stored first, then triggers a repaint, and a geometry update only when the height may
 * change.
 */
#include "menubar/panel/MenuBarRowButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/gui/Symbols.h"
#include "theme/components/KitColors.h"
#include "theme/components/Spring.h"

namespace velnor::ui {

namespace {

using Style = MenuBarRowButtonStyle;

constexpr double kSymbolBox = 18;
constexpr double kColumnGap = 10;
constexpr double kRingBox = 64;
constexpr double kRingLine = 5;
// A stroke is centred on its circle, so the outer ring reaches 56 + 5 = 61 of the 64 box. Radii 28
// and 20 lie 8 apart, which leaves 3 clear between two 5-wide strokes.
constexpr std::array<double, 3> kRingDiameters{56, 40, 24};
constexpr double kWellnessGap = 14;
constexpr SpringParams kRingSpring{0.45, 1.0};

QFont rowFont(double pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont f;
    f.setPixelSize(qRound(pixelSize));
    // Pixel sizes are whole numbers in QFont, so a fractional size has to replace the one just
    // set: 9.5 was rounded to 10 and becomes 7.125 points, while 13 stays as 13 pixels.
    if (pixelSize != qRound(pixelSize))
        f.setPointSizeF(pixelSize * 0.75);  // fractional sizes: points at 96 dpi
    f.setWeight(weight);
    return f;
}

QFont captionFont() {
    QFont f = rowFont(9.5, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

// Lines of wrapped text that fit in `lines` lines of `width`.
QRectF wrappedRect(const QFont& f, const QString& text, double width, int lines) {
    const QFontMetricsF fm(f);
    // The height of 1e6 stands for no limit, so the text wraps by width alone and the cut to
    // `lines` follows below. The result starts at 0,0; callers move it into place.
    const QRectF bound = fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
    return QRectF(0, 0, width, std::min(bound.height(), fm.lineSpacing() * lines));
}

void drawSymbol(QPainter& p, const QRectF& box, const QString& name, const QColor& color) {
    platform::Symbols::paint(p, box, name, color);
}

void drawBar(QPainter& p, const QRectF& r, double fraction, const QColor& tint) {
    p.setPen(Qt::NoPen);
    QColor track = resolveColor(primaryLabelColor());
    track.setAlphaF(0.1f);
    p.setBrush(track);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    if (fraction <= 0)
        return;
    QRectF fill = r;
    // A small positive fraction still gets a fill as wide as the bar is high, which keeps both
    // rounded ends whole. In a bar 200 by 4, 0.01 gives 4 rather than 2, and 1.5 is held at 200.
    fill.setWidth(std::max(r.height(), r.width() * std::clamp(fraction, 0.0, 1.0)));
    p.setBrush(tint);
    p.drawRoundedRect(fill, r.height() / 2, r.height() / 2);
}

}  // namespace

// --- MenuBarRowButtonBody ----------------------------------------------------------------------

MenuBarRowButtonBody::MenuBarRowButtonBody(QWidget* parent)
    : QAbstractButton(parent),
      hoverSpring_(new SpringAnimation(
          {Style::kHoverResponse, 1.0},
          [this](double v) {
              hoverAmount_ = v;
              update();
          },
          this)),
      pressSpring_(new SpringAnimation(
          {Style::kPressResponse, 1.0},
          [this](double v) {
              pressAmount_ = v;
              update();
          },
          this)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // The row takes focus by Tab but not by a click.
    setFocusPolicy(Qt::TabFocus);
    // QAbstractButton emits these signals for the mouse and the keyboard alike, so both kinds of
    // press shrink the row.
    connect(this, &QAbstractButton::pressed, this, [this] { follow(pressSpring_, 1); });
    connect(this, &QAbstractButton::released, this, [this] { follow(pressSpring_, 0); });
}

MenuBarRowButtonBody::~MenuBarRowButtonBody() = default;

// Moves a spring to its target, at once when motion is reduced or the widget can't be seen,
// otherwise animated.
void MenuBarRowButtonBody::follow(SpringAnimation* spring, double target) {
    if (reduceMotion() || !isVisible())
        spring->jumpTo(target);
    else
        spring->animateTo(target);
}

void MenuBarRowButtonBody::setHovered(bool hovered) {
    // A repeated state returns here, so it doesn't start the spring again.
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    follow(hoverSpring_, hovered ? 1 : 0);
}

void MenuBarRowButtonBody::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void MenuBarRowButtonBody::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

// Sets the hover state directly instead of through setHovered, with no animation. Were hovered_
// left true, the next enter event would count as no change and the row would stay without its
// highlight.
void MenuBarRowButtonBody::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    // Nothing moves for a hidden panel; the next opening starts calm.
    hovered_ = false;
    hoverSpring_->jumpTo(0);
    pressSpring_->jumpTo(0);
}

void MenuBarRowButtonBody::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (pressAmount_ > 0) {
        // Runs from 1 at rest to kPressedScale when fully pressed. Moving the centre to the origin
        // and back makes the row shrink about its middle, and the transform stays on for both the
        // hover fill and the content.
        const double scale = 1 - (1 - Style::kPressedScale) * pressAmount_;
        p.translate(bounds.center());
        p.scale(scale, scale);
        p.translate(-bounds.center());
    }
    if (hoverAmount_ > 0) {
        QColor fill = resolveColor(primaryLabelColor());
        fill.setAlphaF(float(Style::kHoverOpacity * hoverAmount_));
        QPainterPath path;
        path.addRoundedRect(bounds, Style::kRadius, Style::kRadius);
        p.fillPath(path, fill);
    }
    paintContent(p, bounds.adjusted(Style::kPadX, Style::kPadY, -Style::kPadX, -Style::kPadY));
}

// --- MenuBarRow ---------------------------------------------------------------------------------

MenuBarRow::MenuBarRow(MenuBarItem item, QWidget* parent)
    : MenuBarRowButtonBody(parent), item_(item) {
    // The fixed vertical policy makes the hinted height the row's real height, which is why the
    // setters call updateGeometry when that height may change.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Only a wellness row gets this spring. hideEvent checks the pointer for the other rows, while
    // setWellness uses it directly and so belongs to wellness rows.
    if (item_ == MenuBarItem::wellness) {
        ringSpring_ = new SpringAnimation(
            kRingSpring,
            [this](double v) {
                // Each ring moves from where it started towards the current value: from 0.2 to
                // 0.8, a progress of 0.5 shows 0.5. The target is read from wellness_ on every
                // step, so wellness_ must be stored before the spring starts.
                ringProgress_ = v;
                for (int i = 0; i < 3; ++i)
                    shownRings_[i] = ringFrom_[i] + (wellness_.values[i] - ringFrom_[i]) * v;
                update();
            },
            this);
        ringSpring_->setLiveFrames(true);
    }
}

MenuBarRow::~MenuBarRow() = default;

void MenuBarRow::setContent(const MenuBarRowContent& content) {
    if (content == content_)
        return;
    // Only whether there is a detail line affects the height, not its text, so a changing detail
    // normally costs just a repaint.
    const bool detailChanged = content.detail.isEmpty() != content_.detail.isEmpty();
    content_ = content;
    setAccessibleName(content_.title);
    if (detailChanged)
        updateGeometry();
    update();
}

void MenuBarRow::setWellness(const Wellness& wellness) {
    if (wellness == wellness_)
        return;
    const bool textChanged =
        wellness.headline != wellness_.headline || wellness.summary != wellness_.summary;
    const bool ringsChanged = wellness.values != wellness_.values;
    wellness_ = wellness;
    setAccessibleName(QStringLiteral("Wellness: ") + wellness_.headline);
    if (ringsChanged) {
        // The first differing values are placed without animation, as are those that arrive while
        // the row is hidden or motion is reduced.
        if (!ringsPlaced_ || reduceMotion() || !isVisible()) {
            shownRings_ = wellness_.values;
            ringsPlaced_ = true;
            ringSpring_->jumpTo(1);
        } else {
            // Starts from what is on screen, not from the previous target, so a change in
            // mid-animation goes on without a jump. It has to be set before the spring returns to
            // 0, since progress 0 shows ringFrom_.
            ringFrom_ = shownRings_;
            ringSpring_->jumpTo(0);
            ringSpring_->animateTo(1);
        }
    }
    if (textChanged)
        updateGeometry();
    update();
}

void MenuBarRow::hideEvent(QHideEvent* event) {
    MenuBarRowButtonBody::hideEvent(event);
    // Finishes a running ring animation on its target values, so the row is settled when it is
    // shown again.
    if (ringSpring_) {
        ringSpring_->jumpTo(1);
        shownRings_ = wellness_.values;
    }
}

// Adds up the caption, up to two headline lines and up to two summary lines, with gaps of 4.
// paintWellness centres its text by this figure and draws with the same fonts and gaps, so change
// both together. An empty summary takes its gap with it.
int MenuBarRow::wellnessTextHeight(int textWidth) const {
    double h = QFontMetricsF(captionFont()).height() + 4;
    h += wrappedRect(rowFont(13, QFont::DemiBold), wellness_.headline, textWidth, 2).height();
    if (!wellness_.summary.isEmpty())
        h += 4 + wrappedRect(rowFont(10), wellness_.summary, textWidth, 2).height();
    return int(std::ceil(h));
}

int MenuBarRow::heightForWidth(int width) const {
    int content = 0;
    switch (item_) {
        case MenuBarItem::wellness: {
            const int textWidth =
                std::max(40, int(width - 2 * Style::kPadX - kRingBox - kWellnessGap));
            content = std::max(int(kRingBox), wellnessTextHeight(textWidth));
            break;
        }
        case MenuBarItem::network:
            // The text line, a gap and the line of rates: paintNetwork starts the rates at 20 and
            // they are 15 high, 35 in all.
            content = 16 + 4 + 15;
            break;
        case MenuBarItem::thermal:
            content = 18;
            break;
        default:
            // Text line, gap and bar make 24; a detail line adds 17 for 41. These match
            // paintMetric, whose bar starts at 20 and whose detail runs from 28 to 41.
            content = 16 + 4 + 4 + (content_.detail.isEmpty() ? 0 : 4 + 13);
            break;
    }
    return content + 2 * Style::kPadY;
}

int MenuBarRow::laidOutWidth() const {
    // Before the first layout a widget is 100 wide, far narrower than any row ever shows; the
    // panel's row width stands in until then.
    return width() >= kRowWidth / 2 ? width() : kRowWidth;
}

// The policy set in the constructor has no height-for-width flag, so layouts go by this hint and
// its height must be worked out from the current width.
QSize MenuBarRow::sizeHint() const {
    return QSize(kRowWidth, heightForWidth(laidOutWidth()));
}

QSize MenuBarRow::minimumSizeHint() const {
    return QSize(120, heightForWidth(laidOutWidth()));
}

// Must choose the same cases as heightForWidth; an item given its own painter needs its own height
// there too.
void MenuBarRow::paintContent(QPainter& p, const QRectF& r) {
    switch (item_) {
        case MenuBarItem::wellness:
            paintWellness(p, r);
            break;
        case MenuBarItem::network:
            paintNetwork(p, r);
            break;
        case MenuBarItem::thermal:
            paintThermal(p, r);
            break;
        default:
            paintMetric(p, r);
            break;
    }
}

void MenuBarRow::paintWellness(QPainter& p, const QRectF& r) {
    const QRectF box(r.left(), r.center().y() - kRingBox / 2, kRingBox, kRingBox);
    for (int i = 0; i < 3; ++i) {
        const double d = kRingDiameters[i];
        const QRectF circle(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
        QPen track(resolveColor(wellness_.colors[i], 0.12), kRingLine, Qt::SolidLine, Qt::FlatCap);
        p.setPen(track);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
        const double v = std::clamp(shownRings_[i], 0.0, 1.0);
        // A ring at zero shows only its track; a round-capped arc could still leave a dot.
        if (v <= 0)
            continue;
        QPen arc(resolveColor(wellness_.colors[i]), kRingLine, Qt::SolidLine, Qt::RoundCap);
        p.setPen(arc);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc therefore starts at the top and the negative span runs clockwise: 0.25 gives -1440,
        // a quarter turn.
        p.drawArc(circle, 90 * 16, -qRound(v * 360 * 16));
    }

    const double x = box.right() + kWellnessGap;
    const double width = r.right() - x;
    const int textHeight = wellnessTextHeight(int(width));
    double y = r.center().y() - textHeight / 2.0;
    const QColor secondary = resolveColor(secondaryLabelColor());
    const QColor primary = resolveColor(primaryLabelColor());

    const QFont caption = captionFont();
    p.setFont(caption);
    p.setPen(secondary);
    const double captionHeight = QFontMetricsF(caption).height();
    p.drawText(QRectF(x, y, width, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("WELLNESS"));
    y += captionHeight + 4;

    const QFont headline = rowFont(13, QFont::DemiBold);
    const QRectF hr = wrappedRect(headline, wellness_.headline, width, 2).translated(x, y);
    p.setFont(headline);
    p.setPen(primary);
    p.drawText(hr, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, wellness_.headline);
    // The summary follows the headline's measured bottom, so it moves up when the headline takes
    // one line.
    y = hr.bottom();

    if (!wellness_.summary.isEmpty()) {
        const QFont small = rowFont(10);
        const QRectF sr = wrappedRect(small, wellness_.summary, width, 2).translated(x, y + 4);
        p.setFont(small);
        p.setPen(secondary);
        p.drawText(sr, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, wellness_.summary);
    }
}

void MenuBarRow::paintMetric(QPainter& p, const QRectF& r) {
    const QColor tint = resolveColor(content_.tint);
    drawSymbol(p, QRectF(r.left(), r.top(), kSymbolBox, 16), content_.symbol, tint);
    const double x = r.left() + kSymbolBox + kColumnGap;
    const double w = r.right() - x;
    const QColor primary = resolveColor(primaryLabelColor());

    p.setPen(primary);
    p.setFont(rowFont(12, QFont::DemiBold));
    const QRectF line(x, r.top(), w, 16);
    p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, content_.value);
    // Measured while the value's semi-bold font is still set, so it must come before the font
    // changes. With 200 of width and a value 30 wide, the title gets 200 - 30 - 6 = 164 and can't
    // run under the value.
    const double valueWidth = QFontMetricsF(p.font()).horizontalAdvance(content_.value);
    p.setFont(rowFont(12, QFont::Medium));
    p.drawText(line.adjusted(0, 0, -valueWidth - 6, 0), Qt::AlignLeft | Qt::AlignVCenter,
               content_.title);

    drawBar(p, QRectF(x, r.top() + 20, w, 4), content_.bar, tint);

    if (!content_.detail.isEmpty()) {
        const QFont small = rowFont(10);
        p.setFont(small);
        p.setPen(resolveColor(secondaryLabelColor()));
        const QRectF detail(x, r.top() + 28, w, 13);
        p.drawText(detail, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(small).elidedText(content_.detail, Qt::ElideRight, w));
    }
}

void MenuBarRow::paintNetwork(QPainter& p, const QRectF& r) {
    const QColor tint = resolveColor(content_.tint);
    drawSymbol(p, QRectF(r.left(), r.top(), kSymbolBox, 16), content_.symbol, tint);
    const double x = r.left() + kSymbolBox + kColumnGap;
    const double w = r.right() - x;
    const QRectF line(x, r.top(), w, 16);

    p.setFont(rowFont(10));
    p.setPen(content_.connected ? resolveColor(secondaryLabelColor()) : tint);
    p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, content_.value);
    p.setFont(rowFont(12, QFont::Medium));
    p.setPen(resolveColor(primaryLabelColor()));
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, content_.title);

    double px = x;
    const double y = r.top() + 20;
    const QFont rateFont = rowFont(11, QFont::Medium);
    const QFontMetricsF fm(rateFont);
    // Draws one arrow with its rate and moves px on, so the order of the calls sets the order on
    // screen. A rate 40 wide advances px by 16 + 40 + 14 = 70. Opacity multiplies the tint's own
    // alpha instead of replacing it.
    const auto pair = [&](const QString& arrow, const QString& rate, double opacity) {
        QColor c = tint;
        c.setAlphaF(float(c.alphaF() * opacity));
        drawSymbol(p, QRectF(px, y + 1, 12, 13), arrow, c);
        px += 12 + 4;
        p.setFont(rateFont);
        p.setPen(resolveColor(primaryLabelColor()));
        const double tw = fm.horizontalAdvance(rate);
        p.drawText(QRectF(px, y, tw + 1, 15), Qt::AlignLeft | Qt::AlignVCenter, rate);
        px += tw + 14;
    };
    pair(QStringLiteral("arrow.down"), content_.downloadRate, 1.0);
    pair(QStringLiteral("arrow.up"), content_.uploadRate, 0.6);
}

void MenuBarRow::paintThermal(QPainter& p, const QRectF& r) {
    const QColor tint = resolveColor(content_.tint);
    const QRectF line(r.left(), r.center().y() - 9, r.width(), 18);
    drawSymbol(p, QRectF(line.left(), line.top() + 1, kSymbolBox, 16), content_.symbol, tint);
    const QRectF text = line.adjusted(kSymbolBox + kColumnGap, 0, 0, 0);
    p.setFont(rowFont(12, QFont::DemiBold));
    p.setPen(tint);
    p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, content_.value);
    p.setFont(rowFont(12, QFont::Medium));
    p.setPen(resolveColor(primaryLabelColor()));
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, content_.title);
}

}  // namespace velnor::ui
