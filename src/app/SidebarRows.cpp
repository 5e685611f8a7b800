/*
 * Draws the sidebar's rows, group headers and settings button by hand and turns mouse events into
 * clicks, drags and drops. A row paints its ground, selection mark, symbol, rolling value and
 * title, then calls paintExtras, where the resource row adds its grip and drop bar. Setters and
 * hover events change a field or drive a spring, whose callback writes a progress number and asks
 * for a repaint; the paint code only reads these. Resource rows report the drag target and the
 * drop to a shared handler, which in turn tells them whether to draw the bar.
 */
#include "app/SidebarRows.h"

#include <QApplication>
#include <QDrag>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/Environment.h"
#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/OnScreen.h"
#include "kit/RollingFigure.h"
#include "kit/Spring.h"
#include "kit/SymbolView.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/gui/Symbols.h"
#include "theme/ThemeService.h"

namespace velnor::ui {

namespace {

constexpr double kSymbolFrame = 20;
constexpr double kSymbolSize = 14;
constexpr double kItemSpacing = 8;

// Centres the 14-pixel symbol in its 20-pixel frame: left 10 and centreY 16 give a square that
// starts at x 13 and y 9.
QRectF symbolRect(double left, double centreY) {
    return QRectF(left + (kSymbolFrame - kSymbolSize) / 2, centreY - kSymbolSize / 2, kSymbolSize,
                  kSymbolSize);
}

}  // namespace

// --- SidebarRow ----------------------------------------------------------------------------------

SidebarRow::SidebarRow(Section section, theme::ThemeService& theme, QWidget* parent)
    : QWidget(parent), section_(section), theme_(theme) {
    // The row paints the sidebar's colour under itself, so a frame of its rolling value repaints
    // the row alone and never the sidebar beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(section.title());
}

// Makes the rolling text on first use, so a row that never gets a value has none. Code that must
// not create it tests figure_ first.
RollingText& SidebarRow::figure() {
    if (!figure_) {
        // The value's digits roll with a spring of response 0.4 s; a frame repaints the end of
        // the row, where the value sits.
        figure_ = new RollingText(
            this, figureFont(tilefont::make(10)),
            [this] {
                const QRectF cell = cellRect();
                const double right = valueRight();
                // The repaint takes in two pixels to the left of the reserved width and one to the
                // right: with the value's edge at 200 and 30 reserved it runs from 168 to 201.
                const double width = figure_->reservedWidth() + 2;
                return QRectF(right - width, cell.top(), width + 1, cell.height()).toAlignedRect();
            },
            SpringParams{0.4, 1.0});
    }
    return *figure_;
}

void SidebarRow::setSelected(bool selected, bool animated) {
    if (selected_ == selected)
        return;
    // The flag flips at once, and the title's colour and rowSurface() follow it; selection_ is the
    // number that may take time to arrive.
    selected_ = selected;
    const double target = selected ? 1 : 0;
    // A row that is off screen, or a user who wants less motion, gets the end state directly.
    if (animated && !reduceMotion(*this) && isOnScreen(this)) {
        if (!selectionSpring_) {
            selectionSpring_ = new SpringAnimation(
                kSectionMoveSpring,
                [this](double v) {
                    selection_ = v;
                    update();
                    // Within a 512th of its end the mark's colours no longer change a shade:
                    // the rest of the spring would draw the same picture.
                    if (selectionSpring_->isMoving() &&
                        std::abs(v - selectionSpring_->target()) < 1.0 / 512)
                        selectionSpring_->finishNow();
                },
                this);
            // Earlier changes may have set selection_ without a spring, so the new one has to
            // start from what is drawn now.
            selectionSpring_->jumpTo(selection_);
            selectionSpring_->setLiveFrames(true);
        }
        selectionSpring_->animateTo(target);
    } else {
        // A spring made earlier is moved along too, so that it and selection_ agree when the next
        // animated change starts from it.
        if (selectionSpring_)
            selectionSpring_->jumpTo(target);
        selection_ = target;
    }
    update();
}

void SidebarRow::setTrailingValue(const std::optional<sidebar::TrailingValue>& value) {
    if (value_ == value)
        return;
    const bool wasShown = value_.has_value();
    // Counts only when one value replaces another; a value that appears or goes repaints the row
    // in any case.
    const bool recoloured = wasShown && value && value_->color != value->color;
    // Has to be read before the new figure is set, which may change the reserved width.
    const double widthBefore = figure_ ? figure_->reservedWidth() : 0;
    value_ = value;
    if (!value_) {
        // Tested so that clearing a row that never had a value does not create a figure just to
        // empty it.
        if (figure_)
            figure().setText(QString());
        update();
        return;
    }
    // A value that appears takes its figure at once (there is no number to roll from); a
    // changing one rolls.
    figure().setFigure(value_->figure, value_->text);
    // The colour or the room for the title may have changed: the row draws again; a figure of
    // the same width only repaints its own end (its frames do that).
    if (!wasShown || recoloured || figure().reservedWidth() != widthBefore || !figure().isRolling())
        update();
}

QSize SidebarRow::sizeHint() const {
    return QSize(220, kRowHeight);
}

QSize SidebarRow::minimumSizeHint() const {
    return QSize(120, kRowHeight);
}

// Symbol, title, value and the resource row's grip are all placed from this rectangle. The
// selection mark reaches one pixel further above and below it.
QRectF SidebarRow::cellRect() const {
    return QRectF(rect()).adjusted(4, 2, -4, -2);
}

// A positive trailingReserve() is kept free at the end of the cell; otherwise a margin of 6 is. In
// a row 220 wide the cell ends at 216, so the value ends at 210, or at 192 with a reserve of 24.
double SidebarRow::valueRight() const {
    return cellRect().right() - (trailingReserve() > 0 ? trailingReserve() : 6);
}

void SidebarRow::paintEvent(QPaintEvent* event) {
    // A frame of the rolling value repaints the end of the row alone: the symbol and the title
    // are drawn only where the repaint reaches them.
    const QRect dirty = event->rect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = darkAppearance(*this);
    // With WA_OpaquePaintEvent Qt does not clear the area first, so the whole dirty rectangle must
    // be filled before anything else is drawn, or old pixels would stay.
    p.fillRect(dirty, resolveColor(*this, sidebarColor()));

    // The selection mark: the theme's gradient under the row, the title and symbol in the accent.
    // As the mark moves between sections by keyboard the gradient and the symbol fade; the title
    // takes its colour at once.
    const double marked = std::clamp(selection_, 0.0, 1.0);
    const QRectF background = QRectF(rect()).adjusted(4, 1, -4, -1);
    QPainterPath shape;
    if (marked > 0 || hovered_)
        shape.addRoundedRect(background, 9, 9);
    // The hover tint gives way as the mark comes in: at marked 0.25 its opacity is 0.1 * 0.75 =
    // 0.075, and under a full mark it is left out.
    if (hovered_ && marked < 1)
        p.fillPath(shape, resolveColor(*this, theme_.accent(), 0.1 * (1 - marked)));
    if (marked > 0) {
        // Saved and restored so that the mark's opacity does not reach the symbol and the texts
        // drawn after it.
        p.save();
        p.setOpacity(0.55 * marked);
        p.fillPath(shape, QBrush(theme_.backgroundGradient().linearGradient(background, dark)));
        p.restore();
    }
    const QColor accent = resolveColor(*this, theme_.accent());
    // Moves each channel, alpha included, the same share of the way to the accent: a red of 0.4
    // towards 0.8 at marked 0.5 gives 0.6. The two ends return their colours unmixed.
    auto towardsAccent = [&](const QColor& c) {
        if (marked <= 0)
            return c;
        if (marked >= 1)
            return accent;
        auto mix = [marked](float a, float b) { return a + (b - a) * float(marked); };
        return QColor::fromRgbF(mix(c.redF(), accent.redF()), mix(c.greenF(), accent.greenF()),
                                mix(c.blueF(), accent.blueF()), mix(c.alphaF(), accent.alphaF()));
    };

    const QRectF cell = cellRect();
    const double left = cell.left() + 6;
    const double right = valueRight();
    const double cy = cell.center().y();

    // Hovering takes the full accent at once, whatever the state of the selection fade.
    const QColor symbolColor =
        hovered_ ? accent : towardsAccent(resolveColor(*this, secondaryLabelColor()));
    const QRectF symbol = symbolRect(left, cy);
    if (dirty.intersects(symbol.adjusted(-2, -2, 2, 2).toAlignedRect()))
        platform::Symbols::paint(p, symbol, section_.systemImage(), symbolColor);

    double titleRight = right;
    if (value_ && figure_) {
        // The value is laid out in its reserved width, but the title may run up to the width at
        // this moment of the roll. With right at 200, 30 reserved and 24 wide now, the value's box
        // starts at 170 and the title ends at 168.
        const double width = figure_->roll().width(figure_->progress());
        const QRectF valueRect(right - figure_->reservedWidth(), cell.top(),
                               figure_->reservedWidth(), cell.height());
        // The value's colour in its readable form on the row as it is drawn now.
        p.setPen(textColor(*this, value_->color, 0.85, figure_->font(), rowSurface()));
        figure_->paint(p, valueRect, Qt::AlignRight);
        titleRight = right - width - kItemSpacing;
    }

    const QFont titleFont = tilefont::make(13);
    const double titleLeft = left + kSymbolFrame + kItemSpacing;
    // In a narrow row the value can reach past the title's start; the width then stays at 0 and
    // does not turn negative.
    const QRectF titleRect(titleLeft, cell.top(), std::max(0.0, titleRight - titleLeft),
                           cell.height());
    // Leaving early must still paint the extras, because the fill above has already covered
    // whatever part of them lies in the dirty area.
    if (!dirty.intersects(titleRect.toAlignedRect())) {
        paintExtras(p, dirty);
        return;
    }
    p.setFont(titleFont);
    // The selected row's title is in the accent, in its readable form on that row; a change of
    // selection does not animate it.
    p.setPen(selected_
                 ? textColor(*this, theme_.accent(), titleFont, selectedRowColor(theme_.accent()))
                 : resolveColor(*this, primaryLabelColor()));
    const QString title =
        QFontMetricsF(titleFont).elidedText(section_.title(), Qt::ElideRight, titleRect.width());
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);

    paintExtras(p, dirty);
}

// The ground against which the value's readable colour is chosen. Selection goes before hover, so
// a selected row under the pointer counts as selected.
theme::ColorPair SidebarRow::rowSurface() const {
    if (selected_)
        return selectedRowColor(theme_.accent());
    if (hovered_)
        return hoveredRowColor(theme_.accent());
    return sidebarColor();
}

void SidebarRow::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void SidebarRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Accepting the press makes Qt send the matching release here as well, even when the
        // pointer has left the row by then.
        pressed_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SidebarRow::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs both a left press that began on this row and a release inside it; moving off
    // before letting go cancels it. The flag is cleared before the signal, so a slot finds the row
    // already released.
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        if (rect().contains(event->position().toPoint()))
            emit action();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// --- SidebarResourceRow --------------------------------------------------------------------------

SidebarResourceRow::SidebarResourceRow(Section section, theme::ThemeService& theme,
                                       SidebarDropHandler& handler, QWidget* parent)
    : SidebarRow(section, theme, parent), handler_(handler) {
    setAcceptDrops(true);
}

// The handle takes the full height of the cell, though the glyph painted in its middle is only 10
// pixels square, which makes it easier to grab.
QRect SidebarResourceRow::dragHandleRect() const {
    const QRectF cell = cellRect();
    return QRectF(cell.right() - kGripTrailing - kGripWidth, cell.top(), kGripWidth, cell.height())
        .toAlignedRect();
}

void SidebarResourceRow::paintExtras(QPainter& p, const QRect& dirty) {
    const QRectF grip = QRectF(dragHandleRect());
    const QRectF glyph(grip.center().x() - 5, grip.center().y() - 5, 10, 10);
    if (dirty.intersects(glyph.toAlignedRect()))
        platform::Symbols::paint(p, glyph, QStringLiteral("line.3.horizontal"),
                                 resolveColor(*this, secondaryLabelColor(), 0.55));

    // Drawn without a test against the dirty area: the painter of a paint event is clipped to the
    // region being repainted.
    if (handler_.dropIndicator(section())) {
        const QRectF bar(4, 0, width() - 8, 2);
        QPainterPath path;
        path.addRoundedRect(bar, 1, 1);
        p.fillPath(path, resolveColor(*this, appAccentColor(), 0.7));
    }
}

QPixmap SidebarResourceRow::dragPreview() const {
    const QFont font = tilefont::make(13);
    const QFontMetricsF fm(font);
    const QString title = section().title();
    // Padding, symbol frame, gap, title, padding: a title 60 wide gives 8 + 20 + 8 + 60 + 8 = 104.
    const double w = 8 + kSymbolFrame + kItemSpacing + fm.horizontalAdvance(title) + 8;
    const double h = std::max(kSymbolFrame, fm.height()) + 10;
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels, 104 at a ratio of 1.5 becoming 156, and setting the
    // ratio lets the drawing below stay in logical units.
    QPixmap pixmap(QSizeF(w * dpr, h * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);

    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, w, h), 7, 7);
    p.fillPath(shape, resolveColor(*this, pageColor(), 0.92));
    p.setPen(QPen(resolveColor(*this, secondaryLabelColor(), 0.25), 0.5));
    p.drawPath(shape);
    platform::Symbols::paint(p, symbolRect(8, h / 2), section().systemImage(),
                             resolveColor(*this, theme().accent()));
    p.setFont(font);
    p.setPen(resolveColor(*this, primaryLabelColor()));
    p.drawText(QRectF(8 + kSymbolFrame + kItemSpacing, 0, w, h), Qt::AlignLeft | Qt::AlignVCenter,
               title);
    return pixmap;
}

void SidebarResourceRow::mousePressEvent(QMouseEvent* event) {
    // Each press starts from a clean gesture, so one outside the handle, or with another button,
    // cannot continue an earlier grab.
    grip_.reset();
    if (event->button() == Qt::LeftButton && dragHandleRect().contains(event->position().toPoint()))
        grip_.press(event->position().toPoint());
    // The base row notes a press on the handle too, so one that never grows into a drag still ends
    // as an ordinary click.
    SidebarRow::mousePressEvent(event);
}

void SidebarResourceRow::mouseMoveEvent(QMouseEvent* event) {
    switch (grip_.move(*event)) {
        case DragGesture::Step::untracked:
            SidebarRow::mouseMoveEvent(event);
            return;
        case DragGesture::Step::held:
            return;
        case DragGesture::Step::started:
            break;
    }
    QDrag* drag = newDrag(this, dragMimeData(section().rawValue()), dragPreview(), QPoint(20, 12));
    // The row may be moved while the drag runs; it is never deleted before exec returns.
    execDrag(*drag, {}, Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // The release went to the drag; a later click starts afresh.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    SidebarRow::mouseReleaseEvent(&release);
}

void SidebarResourceRow::dragEnterEvent(QDragEnterEvent* event) {
    // Only a drag that is accepted as text makes this row the handler's target.
    if (acceptTextDrag(event))
        handler_.setDragTarget(true, section());
}

void SidebarResourceRow::dragMoveEvent(QDragMoveEvent* event) {
    // The target was set on entering and does not change within the row, so a move only renews the
    // acceptance.
    acceptTextDrag(event);
}

void SidebarResourceRow::dragLeaveEvent(QDragLeaveEvent* event) {
    handler_.setDragTarget(false, section());
    QWidget::dragLeaveEvent(event);
}

void SidebarResourceRow::dropEvent(QDropEvent* event) {
    // A drop is not followed by a leave event, so the target has to be cleared here or its mark
    // would stay. It goes before the drop is carried out.
    handler_.setDragTarget(false, section());
    finishDrop(event, handler_.dropResource(droppedTexts(*event), section()));
}

// --- SidebarGroupHeader --------------------------------------------------------------------------

SidebarGroupHeader::SidebarGroupHeader(const QString& name, QWidget* parent)
    : QWidget(parent), text_(name.toUpper()) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SidebarGroupHeader::sizeHint() const {
    return QSize(120, 26);
}

void SidebarGroupHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = QApplication::font();
    f.setPixelSize(10);  // 9.5 rounded to whole pixels for crisp text
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    p.setFont(f);
    // Fainter than the rows, in the readable form of that grey on the sidebar.
    p.setPen(textColor(*this, secondaryLabelColor(), 0.7, f, sidebarColor()));
    // The name sits at the bottom of its box, which at a height of 26 runs from 8 to 24, so the
    // spare room lies above it and sets the group off from the rows before.
    p.drawText(QRectF(rect()).adjusted(14, 8, -8, -2), Qt::AlignLeft | Qt::AlignBottom, text_);
}

// --- SidebarSettingsButton -----------------------------------------------------------------------

SidebarSettingsButton::SidebarSettingsButton(theme::ThemeService& theme, QWidget* parent)
    : HoverButton(parent), theme_(theme) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    setText(QStringLiteral("Settings"));
    setAccessibleName(QStringLiteral("Settings"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    // Makes a spring that writes into one of the progress fields. The field is captured by
    // reference, so it must be a member of this button and never a local variable.
    auto spring = [this](SpringParams params, double& value, double start) {
        // The callback needs its own spring, which does not exist until the constructor returns.
        // The shared holder is null until then, and the callback tests for that.
        auto holder = std::make_shared<SpringAnimation*>(nullptr);
        auto* s = new SpringAnimation(
            params,
            [this, &value, holder](double v) {
                value = v;
                update();
                // At its end the spring draws nothing new: it stops there.
                if (*holder && (*holder)->isMoving() && v == (*holder)->target())
                    (*holder)->finishNow();
            },
            this);
        *holder = s;
        s->jumpTo(start);
        s->setLiveFrames(true);
        return s;
    };
    badgeSpring_ = spring({0.25, 1.0}, badgeProgress_, 0);
    hoverSpring_ = spring({0.15, 1.0}, hover_, 0);
    pressSpring_ = spring({0.08, 1.0}, press_, 0);
    // Starts at 1, the value at which each replacement ends, so the first paint shows a settled
    // gear and not one coming in.
    gearSpring_ = spring(kSymbolReplaceSpring, gear_, 1);
}

SidebarSettingsButton::~SidebarSettingsButton() = default;

// The common way for badge, hover, press and gear to reach a new state. A hidden button jumps, so
// it does not play a stale animation when it is shown later.
void SidebarSettingsButton::follow(SpringAnimation* spring, double target) {
    if (reduceMotion(*this) || !isVisible()) {
        spring->jumpTo(target);
        update();
    } else {
        spring->animateTo(target);
    }
}

void SidebarSettingsButton::setShowsBadge(bool shows) {
    if (showsBadge_ == shows)
        return;
    showsBadge_ = shows;
    follow(badgeSpring_, shows ? 1.0 : 0.0);
}

QString SidebarSettingsButton::gearSymbol() const {
    return isHovered() ? QStringLiteral("gearshape.fill") : QStringLiteral("gearshape");
}

// A hover change swaps the roles of the two gears, so the progress is mirrored before it runs on
// to 1: if the new gear was 0.3 in when the pointer leaves, the other resumes from 0.7 without a
// jump. Because each call mirrors, call this only when the hover really changes.
void SidebarSettingsButton::setHover(bool hovered) {
    follow(hoverSpring_, hovered ? 1.0 : 0.0);
    // The other gear gives way to this one.
    gearSpring_->jumpTo(1 - gear_);
    follow(gearSpring_, 1.0);
}

void SidebarSettingsButton::setPressed(bool pressed) {
    if (pressed_ == pressed)
        return;
    pressed_ = pressed;
    follow(pressSpring_, pressed ? 1.0 : 0.0);
}

void SidebarSettingsButton::enterEvent(QEnterEvent* event) {
    HoverButton::enterEvent(event);
    setHover(true);
}

void SidebarSettingsButton::leaveEvent(QEvent* event) {
    HoverButton::leaveEvent(event);
    setHover(false);
}

void SidebarSettingsButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        setPressed(true);
    HoverButton::mousePressEvent(event);
}

void SidebarSettingsButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        setPressed(false);
    HoverButton::mouseReleaseEvent(event);
}

QSize SidebarSettingsButton::sizeHint() const {
    // 46 in all: an 18-pixel line with 8 of padding and 6 of margin above and below, the same
    // insets that paintEvent takes off again.
    return QSize(200, 6 + 8 + 18 + 8 + 6);
}

void SidebarSettingsButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF label = QRectF(rect()).adjusted(8, 6, -8, -6);
    // Pressed: scaled to 0.97 about the centre.
    const double scale = 1 - 0.03 * std::clamp(press_, 0.0, 1.0);
    if (scale != 1) {
        // Moving the centre to the origin before scaling, and back afterwards, keeps it in place.
        // At full press a plate 184 wide shrinks to 178.48.
        p.translate(label.center());
        p.scale(scale, scale);
        p.translate(-label.center());
    }
    // Hovered: the accent plate and the accent ink, faded in with the hover.
    const double hover = std::clamp(hover_, 0.0, 1.0);
    const QColor accent = resolveColor(*this, theme_.accent());
    if (hover > 0) {
        QPainterPath shape;
        shape.addRoundedRect(label, 8, 8);
        p.fillPath(shape, resolveColor(*this, theme_.accent(), 0.1 * hover));
    }
    const QColor rest = resolveColor(*this, secondaryLabelColor());
    // Blends from the resting grey to the accent by the clamped hover: 0.2 towards 0.6 at half way
    // gives 0.4.
    auto mix = [hover](double a, double b) { return a + (b - a) * hover; };
    const QColor ink = QColor::fromRgbF(
        float(mix(rest.redF(), accent.redF())), float(mix(rest.greenF(), accent.greenF())),
        float(mix(rest.blueF(), accent.blueF())), float(mix(rest.alphaF(), accent.alphaF())));
    const QRectF inner = label.adjusted(10, 8, -10, -8);
    const double cy = inner.center().y();
    const QRectF gear = symbolRect(inner.left(), cy);
    const QString now = gearSymbol();
    // The gear that gives way is the opposite of gearSymbol(), so these two choices must be kept
    // in step.
    const QString before =
        isHovered() ? QStringLiteral("gearshape") : QStringLiteral("gearshape.fill");
    paintReplacingSymbol(p, gear, before, now, gear_, ink);

    p.setFont(tilefont::make(13));
    // The text changes colour at once with the hover state, while the plate and the gear fade.
    p.setPen(isHovered()
                 ? textColor(*this, theme_.accent(), p.font(), hoveredRowColor(theme_.accent()))
                 : textColor(*this, secondaryLabelColor(), p.font(), sidebarColor()));
    p.drawText(QRectF(inner.left() + kSymbolFrame + 10, inner.top(), inner.width(), inner.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());

    if (badgeProgress_ > 0.00001) {
        // Top-trailing corner of the gear's frame, shifted 2 right and 2 up.
        const QPointF centre(inner.left() + kSymbolFrame - 3.5 + 2, gear.top() + 3.5 - 2);
        // The scale may pass 1, up to 1.2, so a spring that overshoots shows in the badge's size,
        // while the opacity stops at 1. The lower bound keeps the scale from reaching 0.
        const double s = std::clamp(badgeProgress_, 0.00001, 1.2);
        p.save();
        p.setOpacity(std::clamp(badgeProgress_, 0.0, 1.0));
        // The circle is drawn around the origin, so moving there first makes the badge grow from
        // its own middle.
        p.translate(centre);
        p.scale(s, s);
        QPen ring(resolveColor(*this, pageColor()), 1.5);
        ring.setMiterLimit(10);
        p.setPen(ring);
        p.setBrush(QColor(197, 56, 78));
        p.drawEllipse(QRectF(-3.5, -3.5, 7, 7));
        p.restore();
    }
}

}  // namespace velnor::ui
