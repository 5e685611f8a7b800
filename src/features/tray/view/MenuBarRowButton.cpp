/*
 * Draws the tray panel's rows and animates them between states. MenuBarRowButtonBody handles hover
 * and press, paints the row's fill and scale, then hands over to paintContent(), which MenuBarRow
 * splits by kind of item. New data comes in through setContent() or setWellness(), which compare
 * it with what is kept and mark only the affected areas for repainting where they can; the paint
 * methods then skip parts that are not exposed. The vertical offsets (16, 20, 28 and so on) are
 * repeated in the height, update and paint code and have to change together.
 */
#include "features/tray/view/MenuBarRowButton.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/RollingFigure.h"
#include "kit/Spring.h"
#include "kit/TextColors.h"
#include "platform/gui/Symbols.h"

namespace velnor::ui {

namespace {

using Style = MenuBarRowButtonStyle;

constexpr double kSymbolBox = 18;
constexpr double kColumnGap = 10;
constexpr double kRingBox = 64;
constexpr double kRingLine = 5;
constexpr std::array<double, 3> kRingDiameters{56, 40, 24};
constexpr double kWellnessGap = 14;
constexpr SpringParams kRingSpring{0.45, 1.0};

QFont rowFont(double pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont f;
    f.setPixelSize(qRound(pixelSize));
    // setPixelSize takes whole numbers only. A size such as 9.5 is therefore set as 7.125 points,
    // which replaces the pixel size set above.
    if (pixelSize != qRound(pixelSize))
        f.setPointSizeF(pixelSize * 0.75);  // fractional sizes: points at 96 dpi
    f.setWeight(weight);
    return f;
}

// Text in `color` in its readable form on a row: on the panel (the window colour), under the
// pointer too, where the row's faint fill lies over it at its fullest.
QColor readableOnRow(const QWidget& row, const theme::ColorPair& color, const QFont& font) {
    const theme::ColorPair hovered =
        tintedSurface(theme::ColorPair(theme::kBlack, theme::kWhite),
                      MenuBarRowButtonStyle::kHoverOpacity, windowColor());
    return textColor(row, color, font, hovered);
}

QColor secondaryOnRow(const QWidget& row, const QFont& font) {
    return readableOnRow(row, secondaryLabelColor(), font);
}

QFont captionFont() {
    QFont f = rowFont(9.5, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

// Lines of wrapped text that fit in `lines` lines of `width`.
QRectF wrappedRect(const QFont& f, const QString& text, double width, int lines) {
    const QFontMetricsF fm(f);
    // The height of 1e6 leaves wrapping limited by the width alone. Text of three lines at a
    // spacing of 16 measures 48 and is cut to 32 for two lines; drawText clips what lies below.
    const QRectF bound = fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
    return QRectF(0, 0, width, std::min(bound.height(), fm.lineSpacing() * lines));
}

// The square of the three rings: left in the content, centred vertically on whole pixels (so
// the cached tracks land on the pixel grid).
QRectF ringBoxIn(const QRectF& content) {
    return QRectF(content.left(), std::floor(content.center().y() - kRingBox / 2), kRingBox,
                  kRingBox);
}

void drawSymbol(QPainter& p, const QRectF& box, const QString& name, const QColor& color) {
    platform::Symbols::paint(p, box, name, color);
}

void drawBar(const QWidget& widget, QPainter& p, const QRectF& r, double fraction,
             const QColor& tint) {
    p.setPen(Qt::NoPen);
    QColor track = resolveColor(widget, primaryLabelColor());
    track.setAlphaF(0.1f);
    p.setBrush(track);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    if (fraction <= 0)
        return;
    QRectF fill = r;
    // The fill is at least as wide as it is high, so its round ends keep their shape: 1% of a bar
    // of 200 x 4 would be 2 wide and is drawn 4 wide. Fractions above 1 fill the bar; at zero or
    // below only the track shows.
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
    // Reached with Tab, but a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    // These signals also come from the keyboard's Space key, so a key press shrinks the row as the
    // mouse does.
    connect(this, &QAbstractButton::pressed, this, [this] { follow(pressSpring_, 1); });
    connect(this, &QAbstractButton::released, this, [this] { follow(pressSpring_, 0); });
}

MenuBarRowButtonBody::~MenuBarRowButtonBody() = default;

// Both springs are steered through here, so reduced motion and hidden rows are handled in one
// place: they go straight to the target.
void MenuBarRowButtonBody::follow(SpringAnimation* spring, double target) {
    if (reduceMotion(*this) || !isVisible())
        spring->jumpTo(target);
    else
        spring->animateTo(target);
}

void MenuBarRowButtonBody::setHovered(bool hovered) {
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

void MenuBarRowButtonBody::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    // Nothing moves for a hidden panel; the next opening starts calm.
    hovered_ = false;
    // hovered_ is cleared directly above, so the next enterEvent counts as a change again and both
    // springs start from rest.
    hoverSpring_->jumpTo(0);
    pressSpring_->jumpTo(0);
}

QRectF MenuBarRowButtonBody::contentRect() const {
    return QRectF(rect()).adjusted(Style::kPadX, Style::kPadY, -Style::kPadX, -Style::kPadY);
}

void MenuBarRowButtonBody::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // A pressed row is drawn scaled: all of it then. A pixel of slack covers antialiased edges.
    exposed_ = pressAmount_ > 0 ? bounds : QRectF(event->rect()).adjusted(-1, -1, 1, 1);
    if (pressAmount_ > 0) {
        // The scale runs from 1 at rest to kPressedScale at a full press. The translations around
        // it keep the row's centre in place.
        const double scale = 1 - (1 - Style::kPressedScale) * pressAmount_;
        p.translate(bounds.center());
        p.scale(scale, scale);
        p.translate(-bounds.center());
    }
    if (hoverAmount_ > 0) {
        QColor fill = resolveColor(*this, primaryLabelColor());
        // Full hover gives kHoverOpacity, half hover half of it. The content is painted afterwards
        // and so lies over the fill.
        fill.setAlphaF(float(Style::kHoverOpacity * hoverAmount_));
        QPainterPath path;
        path.addRoundedRect(bounds, Style::kRadius, Style::kRadius);
        p.fillPath(path, fill);
    }
    paintContent(p, contentRect());
}

// --- MenuBarRow ---------------------------------------------------------------------------------

MenuBarRow::MenuBarRow(MenuBarItem item, QWidget* parent)
    : MenuBarRowButtonBody(parent), item_(item) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (item_ == MenuBarItem::wellness) {
        // Only the wellness row has this spring; it stays null in the others, which is why
        // hideEvent checks it.
        ringSpring_ = new SpringAnimation(
            kRingSpring,
            [this](double v) {
                // The spring runs from 0 to 1 and one value drives all three arcs. An arc going
                // from 0.2 to 0.6 stands at 0.2 + 0.4 * 0.5 = 0.4 halfway.
                ringProgress_ = v;
                std::array<double, 3> rings;
                for (int i = 0; i < 3; ++i)
                    rings[i] = ringFrom_[i] + (wellness_.values[i] - ringFrom_[i]) * v;
                setShownRings(rings);
            },
            this);
        ringSpring_->setLiveFrames(true);
    }
    // The figures roll to their new values, each repainting its own line.
    const auto valueLine = [this] {
        const QRectF r = contentRect();
        const double x = r.left() + kSymbolBox + kColumnGap;
        return QRectF(x, r.top(), r.right() - x, 16).adjusted(-1, -1, 1, 1).toAlignedRect();
    };
    const auto rateLine = [this] {
        const QRectF r = contentRect();
        const double x = r.left() + kSymbolBox + kColumnGap;
        return QRectF(x, r.top() + 20, r.right() - x, 15).adjusted(-1, -1, 1, 1).toAlignedRect();
    };
    // The two rates share one repaint area because the upload pair starts where the download
    // figure ends and moves with it. The network row has no value_ and paints its value as plain
    // text; wellness and thermal rows have no rolling figures at all.
    if (item_ == MenuBarItem::network) {
        download_ = new RollingText(this, rowFont(11, QFont::Medium), rateLine);
        upload_ = new RollingText(this, rowFont(11, QFont::Medium), rateLine);
    } else if (item_ != MenuBarItem::wellness && item_ != MenuBarItem::thermal) {
        value_ = new RollingText(this, rowFont(12, QFont::DemiBold), valueLine);
    }
}

MenuBarRow::~MenuBarRow() = default;

void MenuBarRow::setContent(const MenuBarRowContent& content) {
    if (content == content_)
        return;
    // A detail line that appears or goes changes the row's height by 17, so the layout has to be
    // told. It is compared here, before the exchange below overwrites the old content.
    const bool detailChanged = content.detail.isEmpty() != content_.detail.isEmpty();
    const MenuBarRowContent before = std::exchange(content_, content);
    if (content_.title != before.title)
        setAccessibleName(content_.title);
    // Null in rows without a rolling value. download_ and upload_ are created together, so one
    // check serves for both.
    if (value_)
        value_->setFigure(content_.figure, content_.value);
    if (download_) {
        download_->setFigure(content_.download, content_.downloadRate);
        upload_->setFigure(content_.upload, content_.uploadRate);
    }
    if (detailChanged) {
        updateGeometry();
        update();
        return;
    }
    updateChangedParts(before);
}

// Reached only when the height stays the same. The areas match those of paintMetric and
// paintNetwork, counted from the content's top: title and value 0 to 16, bar 20 to 24, rates 20 to
// 35, detail 28 to 41.
void MenuBarRow::updateChangedParts(const MenuBarRowContent& before) {
    const MenuBarRowContent& now = content_;
    // These changes touch the symbol, a colour or the title, or belong to a row without separate
    // areas, so the whole row repaints.
    if (item_ == MenuBarItem::wellness || item_ == MenuBarItem::thermal ||
        now.symbol != before.symbol || now.title != before.title || now.tint != before.tint ||
        now.connected != before.connected) {
        update();
        return;
    }
    // Only the figures moved: repaint their lines, not the row.
    const QRectF r = contentRect();
    const double x = r.left() + kSymbolBox + kColumnGap;
    const double w = r.right() - x;
    QRectF dirty;
    const auto add = [&](const QRectF& part) { dirty = dirty.isNull() ? part : dirty | part; };
    if (now.value != before.value)
        add(QRectF(x, r.top(), w, 16));
    if (item_ == MenuBarItem::network) {
        if (now.downloadRate != before.downloadRate || now.uploadRate != before.uploadRate)
            add(QRectF(x, r.top() + 20, w, 15));
    } else {
        if (now.bar != before.bar)
            add(QRectF(x, r.top() + 20, w, 4));
        if (now.detail != before.detail)
            add(QRectF(x, r.top() + 28, w, 13));
    }
    // A pixel of slack for antialiased edges; toAlignedRect then rounds outwards to whole pixels.
    if (!dirty.isNull())
        update(dirty.adjusted(-1, -1, 1, 1).toAlignedRect());
}

void MenuBarRow::setWellness(const Wellness& wellness) {
    if (wellness == wellness_)
        return;
    const bool textChanged =
        wellness.headline != wellness_.headline || wellness.summary != wellness_.summary;
    const bool ringsChanged = wellness.values != wellness_.values;
    // Replaced before the spring is started below, because its callback reads the new targets from
    // wellness_.
    const Wellness before = std::exchange(wellness_, wellness);
    if (textChanged) {
        setAccessibleName(QStringLiteral("Wellness: ") + wellness_.headline);
        // The cached height is keyed by width alone, so new text must drop it before the layout
        // asks for the size again.
        textHeightWidth_ = -1;
        updateGeometry();
        update(wellnessTextArea().toAlignedRect());
    }
    // A ring whose colour changed repaints whole; the others only where their arcs move.
    for (size_t i = 0; i < 3; ++i) {
        if (wellness_.colors[i] == before.colors[i])
            continue;
        const QPointF c = ringBox().center();
        // Radius, half the line and a pixel of slack: 28 + 2.5 + 1 = 31.5 for the outer ring.
        const double half = kRingDiameters[i] / 2 + kRingLine / 2 + 1;
        update(QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half).toAlignedRect());
    }
    // The rings repaint where their arcs move (setShownRings).
    if (ringsChanged) {
        // The first values, and any set while hidden or with reduced motion, show at once. At 1
        // the spring's formula gives the targets whatever ringFrom_ holds.
        if (!ringsPlaced_ || reduceMotion(*this) || !isVisible()) {
            ringsPlaced_ = true;
            ringSpring_->jumpTo(1);
            setShownRings(wellness_.values);
        } else {
            // Starts from the arcs as they are drawn now, not from the old targets, so a change in
            // mid-run goes on without a jump: an arc shown at 0.4 on its way to 0.6 heads for 0.9
            // from 0.4. ringFrom_ is set before the spring returns to 0, where it stands for
            // exactly these arcs.
            ringFrom_ = shownRings_;
            ringSpring_->jumpTo(0);
            ringSpring_->animateTo(1);
        }
    }
}

QRectF MenuBarRow::ringBox() const {
    return ringBoxIn(contentRect());
}

QRectF MenuBarRow::wellnessTextArea() const {
    const QRectF r = contentRect();
    const double x = ringBoxIn(r).right() + kWellnessGap;
    return QRectF(x, r.top(), r.right() - x, r.height());
}

// The area to repaint when one ring's arc moves between two fractions, in either direction.
QRectF MenuBarRow::ringSweepRect(int ring, double from, double to) const {
    // No arc can be placed for such a value, so the whole box repaints.
    if (!std::isfinite(from) || !std::isfinite(to))
        return ringBox().adjusted(-1, -1, 1, 1);
    const double lo = std::clamp(std::min(from, to), 0.0, 1.0);
    const double hi = std::clamp(std::max(from, to), 0.0, 1.0);
    // Nothing visible changes when both ends clamp to the same fraction, as from 1.2 to 1.5.
    if (!(lo < hi))
        return {};
    // The arc runs clockwise from the top; the box of the swept part holds both ends and every
    // quarter point passed on the way, widened by half the line (round caps included).
    const QPointF c = ringBox().center();
    const double radius = kRingDiameters[size_t(ring)] / 2;
    double left = c.x(), right = c.x(), top = c.y(), bottom = c.y();
    bool first = true;
    const auto take = [&](double t) {
        const double a = 2 * M_PI * t;
        const double x = c.x() + radius * std::sin(a), y = c.y() - radius * std::cos(a);
        // The box starts at the first point, not at the circle's centre, so a short sweep stays a
        // small area.
        if (first) {
            left = right = x;
            top = bottom = y;
            first = false;
            return;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    take(lo);
    take(hi);
    // A circle reaches furthest sideways and down at these points, which the ends alone can miss.
    // From 0.2 to 0.3 on the outer ring both ends lie 26.6 right of the centre, while the arc
    // passes 28 at 0.25. The top needs no entry: it is fraction 0 or 1 and can only be an end.
    for (double quarter : {0.25, 0.5, 0.75})
        if (lo < quarter && quarter < hi)
            take(quarter);
    // Half the line plus 1.5 of slack: 4 on each side.
    const double pad = kRingLine / 2 + 1.5;
    return QRectF(QPointF(left - pad, top - pad), QPointF(right + pad, bottom + pad));
}

void MenuBarRow::setShownRings(const std::array<double, 3>& rings) {
    QRectF dirty;
    for (int i = 0; i < 3; ++i) {
        if (rings[size_t(i)] == shownRings_[size_t(i)])
            continue;
        // Needs the old fractions, so shownRings_ is replaced only after the loop.
        const QRectF sweep = ringSweepRect(i, shownRings_[size_t(i)], rings[size_t(i)]);
        if (!sweep.isNull())
            dirty = dirty.isNull() ? sweep : dirty | sweep;
    }
    shownRings_ = rings;
    if (!dirty.isNull())
        update(dirty.toAlignedRect());
}

const QPixmap& MenuBarRow::ringTrack(size_t ring, double devicePixelRatio) {
    // The shapes are stroked for one pixel ratio. On another, for instance after a move to a
    // different screen, they are drawn anew and the tinted pixmaps dropped.
    if (trackRatio_ != devicePixelRatio) {
        trackRatio_ = devicePixelRatio;
        // A ratio of 1.5 gives 96 pixels; a fractional result is rounded up so the box is not cut
        // off.
        const int side = int(std::ceil(kRingBox * devicePixelRatio));
        for (size_t i = 0; i < 3; ++i) {
            QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
            shape.setDevicePixelRatio(devicePixelRatio);
            shape.fill(Qt::transparent);
            QPainter q(&shape);
            q.setRenderHint(QPainter::Antialiasing);
            // White serves as a mask: only the alpha of each pixel is used when the track is
            // tinted.
            q.setPen(QPen(Qt::white, kRingLine, Qt::SolidLine, Qt::FlatCap));
            q.setBrush(Qt::NoBrush);
            const double d = kRingDiameters[i];
            // The outer ring starts (64 - 56) / 2 = 4 from the box's edge; the others are centred
            // the same way.
            q.drawEllipse(QRectF((kRingBox - d) / 2, (kRingBox - d) / 2, d, d));
            q.end();
            trackShapes_[i] = shape;
            tracks_[i] = QPixmap();
        }
    }
    const QColor color = resolveColor(*this, wellness_.colors[ring], 0.12);
    // The colour is resolved at each call, so a changed palette or ring colour shows up here and
    // leads to a new tint.
    if (!tracks_[ring].isNull() && trackColors_[ring] == color)
        return tracks_[ring];
    // Tint the white shape pixel by pixel: a colour change (the load ring's follows its value)
    // costs a pass over a small image, not a new stroke.
    QImage tinted = trackShapes_[ring].copy();
    const QRgb rgb = color.rgba();
    const int alpha = qAlpha(rgb);
    for (int y = 0; y < tinted.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x) {
            // The stroke's coverage times the colour's alpha. With a colour alpha of 31, a full
            // pixel gets 31 and a half-covered edge pixel of 128 gets 128 * 31 / 255 = 15.
            const int a = qAlpha(line[x]) * alpha / 255;
            // The image holds premultiplied pixels, so the colour parts have to be scaled by the
            // alpha before they are stored.
            line[x] = a ? qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), a)) : 0;
        }
    }
    tracks_[ring] = QPixmap::fromImage(std::move(tinted));
    trackColors_[ring] = color;
    return tracks_[ring];
}

void MenuBarRow::hideEvent(QHideEvent* event) {
    MenuBarRowButtonBody::hideEvent(event);
    if (ringSpring_) {
        // Ends a run at its targets, so the next opening shows the rings in place.
        ringSpring_->jumpTo(1);
        shownRings_ = wellness_.values;
    }
}

int MenuBarRow::wellnessTextHeight(int textWidth) const {
    // Asked for at every pass (the list's height) and at every paint: laid out once per text.
    if (textWidth == textHeightWidth_)
        return textHeight_;
    // Adds up the same parts, fonts and gaps as paintWellness: caption, 4, headline of up to two
    // lines and, when there is a summary, 4 and up to two lines more. A difference between the two
    // would cut the text or put it off centre.
    double h = QFontMetricsF(captionFont()).height() + 4;
    h += wrappedRect(rowFont(13, QFont::DemiBold), wellness_.headline, textWidth, 2).height();
    if (!wellness_.summary.isEmpty())
        h += 4 + wrappedRect(rowFont(10), wellness_.summary, textWidth, 2).height();
    textHeightWidth_ = textWidth;
    // Rounded up, so a fraction of a pixel does not cost the last line its lower edge.
    textHeight_ = int(std::ceil(h));
    return textHeight_;
}

int MenuBarRow::heightForWidth(int width) const {
    int content = 0;
    switch (item_) {
        case MenuBarItem::wellness: {
            // The width left of the rings' column and the paddings, held at 40 or more so that
            // very narrow widths still give the text a usable measure.
            const int textWidth =
                std::max(40, int(width - 2 * Style::kPadX - kRingBox - kWellnessGap));
            content = std::max(int(kRingBox), wellnessTextHeight(textWidth));
            break;
        }
        case MenuBarItem::network:
            content = 16 + 4 + 15;
            break;
        case MenuBarItem::thermal:
            content = 18;
            break;
        default:
            // Title 16, gap 4 and bar 4 make 24; a detail adds a gap of 4 and 13 for its line, 41
            // in all. The padding is added below.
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

QSize MenuBarRow::sizeHint() const {
    // The height follows the current width because the wellness text wraps; the width asked for
    // stays fixed.
    return QSize(kRowWidth, heightForWidth(laidOutWidth()));
}

QSize MenuBarRow::minimumSizeHint() const {
    return QSize(120, heightForWidth(laidOutWidth()));
}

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
    const QRectF box = ringBoxIn(r);
    if (isExposed(box)) {
        // Taken from the device being painted, so the cached tracks match its pixels one to one.
        const double ratio = p.device()->devicePixelRatioF();
        for (size_t i = 0; i < 3; ++i)
            p.drawPixmap(box.topLeft(), ringTrack(i, ratio));
        p.setBrush(Qt::NoBrush);
        for (size_t i = 0; i < 3; ++i) {
            // Values out of range are drawn as an empty or a full ring. An empty one is skipped,
            // since round caps would leave a dot.
            const double v = std::clamp(shownRings_[i], 0.0, 1.0);
            if (v <= 0)
                continue;
            const double d = kRingDiameters[i];
            const QRectF circle(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
            p.setPen(QPen(resolveColor(*this, wellness_.colors[i]), kRingLine, Qt::SolidLine,
                          Qt::RoundCap));
            // Qt counts in sixteenths of a degree, anticlockwise from three o'clock: 90 * 16 is
            // the top and a negative span runs clockwise. A value of 0.25 gives -1440, a quarter
            // turn to the right.
            p.drawArc(circle, 90 * 16, -qRound(v * 360 * 16));
        }
    }

    const double x = box.right() + kWellnessGap;
    const double width = r.right() - x;
    if (!isExposed(QRectF(x, r.top(), width, r.height())))
        return;
    // The same measure that set the row's height, so the block can be centred beside the rings
    // before its first line is drawn.
    const int textHeight = wellnessTextHeight(int(width));
    double y = r.center().y() - textHeight / 2.0;
    const QColor primary = resolveColor(*this, primaryLabelColor());

    const QFont caption = captionFont();
    p.setFont(caption);
    p.setPen(secondaryOnRow(*this, caption));
    const double captionHeight = QFontMetricsF(caption).height();
    p.drawText(QRectF(x, y, width, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("WELLNESS"));
    y += captionHeight + 4;

    const QFont headline = rowFont(13, QFont::DemiBold);
    // Measured again for each text, as the next one starts from its bottom edge.
    const QRectF hr = wrappedRect(headline, wellness_.headline, width, 2).translated(x, y);
    p.setFont(headline);
    p.setPen(primary);
    p.drawText(hr, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, wellness_.headline);
    y = hr.bottom();

    if (!wellness_.summary.isEmpty()) {
        const QFont small = rowFont(10);
        const QRectF sr = wrappedRect(small, wellness_.summary, width, 2).translated(x, y + 4);
        p.setFont(small);
        p.setPen(secondaryOnRow(*this, small));
        p.drawText(sr, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, wellness_.summary);
    }
}

void MenuBarRow::paintMetric(QPainter& p, const QRectF& r) {
    const QColor tint = resolveColor(*this, content_.tint);
    const QRectF symbol(r.left(), r.top(), kSymbolBox, 16);
    if (isExposed(symbol))
        drawSymbol(p, symbol, content_.symbol, tint);
    const double x = r.left() + kSymbolBox + kColumnGap;
    const double w = r.right() - x;

    const QRectF line(x, r.top(), w, 16);
    if (isExposed(line)) {
        p.setPen(resolveColor(*this, primaryLabelColor()));
        value_->paint(p, line, Qt::AlignRight);
        // The width at this moment of the roll, so the title gives way as the figure grows or
        // shrinks. It ends 6 before the figure.
        const double valueWidth = value_->roll().width(value_->progress());
        p.setFont(rowFont(12, QFont::Medium));
        p.drawText(line.adjusted(0, 0, -valueWidth - 6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   content_.title);
    }

    const QRectF bar(x, r.top() + 20, w, 4);
    // The bar starts 4 below the 16 high title line; its clamping is left to drawBar.
    if (isExposed(bar))
        drawBar(*this, p, bar, content_.bar, tint);

    if (!content_.detail.isEmpty() && isExposed(QRectF(x, r.top() + 28, w, 13))) {
        // Its figures in digits of one width.
        const QFont small = figureFont(rowFont(10));
        p.setFont(small);
        p.setPen(secondaryOnRow(*this, small));
        const QRectF detail(x, r.top() + 28, w, 13);
        // A detail too long for the row is shortened to its width, with the same font it is drawn
        // in.
        drawFigureText(p, detail, Qt::AlignLeft | Qt::AlignVCenter,
                       elideFigureText(content_.detail, small, w));
    }
}

void MenuBarRow::paintNetwork(QPainter& p, const QRectF& r) {
    const QColor tint = resolveColor(*this, content_.tint);
    const QRectF symbol(r.left(), r.top(), kSymbolBox, 16);
    if (isExposed(symbol))
        drawSymbol(p, symbol, content_.symbol, tint);
    const double x = r.left() + kSymbolBox + kColumnGap;
    const double w = r.right() - x;
    const QRectF line(x, r.top(), w, 16);

    if (isExposed(line)) {
        p.setFont(rowFont(10));
        // Grey while connected; otherwise the value takes the row's tint in its readable form, so
        // the state stands out.
        p.setPen(content_.connected ? secondaryOnRow(*this, p.font())
                                    : readableOnRow(*this, content_.tint, p.font()));
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, content_.value);
        p.setFont(rowFont(12, QFont::Medium));
        p.setPen(resolveColor(*this, primaryLabelColor()));
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, content_.title);
    }

    double px = x;
    const double y = r.top() + 20;
    // One test for both pairs: where the second begins is known only once the first has been laid
    // out.
    if (!isExposed(QRectF(x, y, w, 15)))
        return;
    // Draws an arrow and its rate at px and moves px on past them, so the order of the two calls
    // sets their order on the row.
    const auto pair = [&](const QString& arrow, const RollingText& rate, double opacity) {
        QColor c = tint;
        // Multiplies the tint's own alpha instead of replacing it; the upload arrow is drawn at
        // 0.6 of it.
        c.setAlphaF(float(c.alphaF() * opacity));
        drawSymbol(p, QRectF(px, y + 1, 12, 13), arrow, c);
        px += 12 + 4;
        p.setPen(resolveColor(*this, primaryLabelColor()));
        // The rate eases to its new width; the pair after it follows.
        rate.paint(p, QRectF(px, y, rate.reservedWidth() + 1, 15), Qt::AlignLeft);
        // Moves on by the width shown now, not the reserved one, plus a gap of 14.
        px += rate.roll().width(rate.progress()) + 14;
    };
    pair(QStringLiteral("arrow.down"), *download_, 1.0);
    pair(QStringLiteral("arrow.up"), *upload_, 0.6);
}

void MenuBarRow::paintThermal(QPainter& p, const QRectF& r) {
    const QColor tint = resolveColor(*this, content_.tint);
    // 18 high around the centre, the same 18 that heightForWidth gives this row as its content.
    const QRectF line(r.left(), r.center().y() - 9, r.width(), 18);
    drawSymbol(p, QRectF(line.left(), line.top() + 1, kSymbolBox, 16), content_.symbol, tint);
    const QRectF text = line.adjusted(kSymbolBox + kColumnGap, 0, 0, 0);
    p.setFont(rowFont(12, QFont::DemiBold));
    // The word in the status colour's readable form.
    p.setPen(readableOnRow(*this, content_.tint, p.font()));
    p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, content_.value);
    p.setFont(rowFont(12, QFont::Medium));
    p.setPen(resolveColor(*this, primaryLabelColor()));
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, content_.title);
}

}  // namespace velnor::ui
