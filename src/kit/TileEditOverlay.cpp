/*
 * Lays the editing controls of a dashboard tile over its card and turns clicks and drags on them
 * into request signals; it changes no stored layout itself. Style, width and colour are read back
 * from the store and the card whenever they are needed, so after a change sync() only has to place
 * and repaint. Placement runs from placeControls() through placeStyleAndWidth() to the
 * editcontrols functions, which choose between the card's bottom edge and its header row. The card
 * is then asked for room below its content, and its resize comes back through the event filter.
 * setShown() drives appearing and disappearing.
 */
#include "kit/TileEditOverlay.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

#include "kit/KitColors.h"
#include "kit/SoftTile.h"
#include "kit/Spring.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/TileCard.h"
#include "platform/gui/Symbols.h"
#include "zones/DashboardLayout.h"

namespace velnor::ui {

using dashboard::DashboardTile;
using dashboard::TileSize;
using dashboard::TileStyleVariant;

namespace {

constexpr int kControlInset = 8;
constexpr double kRemoveGlyph = 20;  // the title-3 symbol

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// "minus.circle.fill" in its own colours: a red disc with a white bar on a control-coloured disc.
class RemoveButton final : public QAbstractButton {
public:
    explicit RemoveButton(QWidget* parent) : QAbstractButton(parent) {
        // 20 + 2 * 8 gives a 36 pixel square. The inset is part of the button, so at (0, 0) its
        // glyph still sits 8 in from both card edges, and the margin around the glyph takes clicks
        // too.
        const int side = int(kRemoveGlyph) + 2 * kControlInset;
        setFixedSize(side, side);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Remove"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        editcontrols::paintRemove(
            *this, p, QRectF(kControlInset, kControlInset, kRemoveGlyph, kRemoveGlyph), isDown());
    }
};

// The style menu's label: the current style's symbol and an up-down chevron, white on the
// control colour.
class StyleMenuButton final : public QToolButton {
public:
    StyleMenuButton(TileEditOverlay* overlay, QWidget* parent)
        : QToolButton(parent), overlay_(overlay) {
        setPopupMode(QToolButton::InstantPopup);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Style"));
        // Placement works from the widget's actual size and no layout sets it, so it is fixed
        // here.
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override {
        // 8 + 12 + 4 + 9 + 8 = 41 wide and 5 + 12 + 5 = 22 high. paintEvent() repeats these
        // offsets, so both must change together.
        return QSize(8 + kSymbol + 4 + kChevron + 8, 5 + kSymbol + 5);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(roundedPath(QRectF(rect()), 7),
                   resolveColor(*this, overlay_->controlColor(), 0.85));
        const QColor white = isDown() ? QColor(255, 255, 255, 200) : QColor(Qt::white);
        platform::Symbols::paint(p, QRectF(8, 5, kSymbol, kSymbol),
                                 dashboard::styleSymbolName(overlay_->currentStyle()), white);
        // The smaller chevron is centred on the symbol's height: it starts at x = 24 and y = 5 +
        // 1.5 = 6.5.
        platform::Symbols::paint(
            p, QRectF(8 + kSymbol + 4, 5 + (kSymbol - kChevron) / 2.0, kChevron, kChevron),
            QStringLiteral("chevron.up.chevron.down"), white);
    }

private:
    static constexpr int kSymbol = 12;
    static constexpr int kChevron = 9;
    TileEditOverlay* overlay_;
};

// One width option: its symbol, white on the control colour when it is the current width.
class WidthButton final : public QAbstractButton {
public:
    WidthButton(TileEditOverlay* overlay, const dashboard::WidthOption& option, QWidget* parent)
        : QAbstractButton(parent), overlay_(overlay), option_(option) {
        setFixedSize(28, 20);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QStringLiteral("Set width to ") + option.label);
        setAccessibleName(option.label);
    }
    const dashboard::WidthOption& option() const { return option_; }
    // Compared by slot count, not by size value, and asked anew at each paint; a changed width
    // therefore needs only a repaint.
    bool isCurrent() const { return overlay_->currentWidthSlots() == option_.slotCount; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const theme::ColorPair color = overlay_->controlColor();
        editcontrols::paintWidthChoice(*this, p, QRectF(rect()),
                                       QRectF(rect()).adjusted(7, 3, -7, -3), option_.icon, color,
                                       isCurrent(), isDown());
    }

private:
    TileEditOverlay* overlay_;
    dashboard::WidthOption option_;
};

// The width buttons on a material plate with a thin rim in the control colour.
class WidthPicker final : public QWidget {
public:
    WidthPicker(TileEditOverlay* overlay, QWidget* parent) : QWidget(parent), overlay_(overlay) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The rim's pen is 0.5 wide and centred on the path, so a quarter pixel inset keeps its
        // outer half inside the widget.
        editcontrols::paintWidthPlate(*this, p, QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25),
                                      overlay_->controlColor());
    }

private:
    TileEditOverlay* overlay_;
};

}  // namespace

// Draws the controls as one flattened picture, so overlapping parts fade together instead of
// showing through each other. Moving the origin to the centre, scaling and moving back leaves the
// centre where it is, so the picture grows and shrinks around its middle.
void ScaleFadeEffect::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    if (pixmap.isNull())
        return;
    const QSizeF size = pixmap.deviceIndependentSize();
    const QPointF centre = QPointF(offset) + QPointF(size.width(), size.height()) / 2;
    const double s = scale();
    painter->save();
    painter->setOpacity(opacity());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->scale(s, s);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

TileEditOverlay::TileEditOverlay(TileCard* card, const dashboard::DashboardLayoutStore& store,
                                 std::function<int()> slotsPerRow)
    : QWidget(card), card_(card), store_(&store), slotsPerRow_(std::move(slotsPerRow)) {
    setObjectName(QStringLiteral("tileEditOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::OpenHandCursor);

    remove_ = new RemoveButton(this);
    connect(remove_, &QAbstractButton::clicked, this, [this] {
        // The card goes with its tile: write after this click has been handled.
        const DashboardTile tile = card_->tile();
        later([this, tile] { emit removeRequested(tile); });
    });

    style_ = new StyleMenuButton(this, this);
    auto* menu = new QMenu(style_);
    style_->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &TileEditOverlay::rebuildStyleMenu);
    // Filled once now so that styleMenu() has its entries before the first opening; aboutToShow
    // then rebuilds them for the style current at that time.
    rebuildStyleMenu();

    picker_ = new WidthPicker(this, this);
    int x = 3;
    for (const dashboard::WidthOption& option : dashboard::widthOptions()) {
        auto* button = new WidthButton(this, option, picker_);
        button->move(x, 3);
        x += button->width() + 2;
        widthButtons_.append(button);
        const TileSize size = option.size;
        connect(button, &QAbstractButton::clicked, this, [this, size] {
            const DashboardTile tile = card_->tile();
            later([this, size, tile] { emit widthRequested(size, tile); });
        });
    }
    // After the loop x is one gap of 2 past the last button, which is taken back before the right
    // margin of 3 is added. Three buttons at 3, 33 and 63 leave x at 93 and a plate 94 wide.
    picker_->setFixedSize(x - 2 + 3, 3 + 20 + 3);

    appear_ = new SpringAnimation(
        {0.25, 1.0},
        [this](double t) {
            if (auto* effect = dynamic_cast<AppearEffect*>(graphicsEffect()))
                effect->setProgress(t);
        },
        this);
    // An animated hide ends here, because the overlay has to stay visible while it fades. shown_
    // is read at the end, so the same handler serves both directions.
    connect(appear_, &QAbstractAnimation::finished, this, [this] {
        // Settled: drawn directly again.
        setGraphicsEffect(nullptr);
        if (!shown_)
            hide();
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    });
    // An explicit hide keeps Qt from showing the overlay along with the card; setShown(true)
    // brings it up.
    hide();

    card_->installEventFilter(this);
    // The controls are drawn in the card's status colour, which a refresh may have changed.
    connect(card_, &TileCard::refreshed, this, [this] {
        if (isVisible())
            update();
    });
    placeControls();
}

QMenu* TileEditOverlay::styleMenu() const {
    return style_->menu();
}

int TileEditOverlay::currentWidthSlots() const {
    if (!store_)
        return dashboard::slotCount(dashboard::defaultTileSize(card_->tile().zone));
    return dashboard::slotCount(store_->tileSize(card_->tile()));
}

TileStyleVariant TileEditOverlay::currentStyle() const {
    if (!store_)
        return dashboard::defaultStyleVariant(card_->tile().zone);
    return store_->styleVariant(card_->tile());
}

// A row with a single slot leaves nothing to choose. The tests run in this order because calling
// an empty std::function throws.
bool TileEditOverlay::widthChoice() const {
    return store_ && slotsPerRow_ && slotsPerRow_() >= 2;
}

// Runs the signal from the event loop, once the current handler has returned. With the overlay as
// the timer's context, a pending signal is dropped if the overlay is destroyed first. Callers
// capture the tile by value at click time, so the request names the tile that was clicked.
void TileEditOverlay::later(std::function<void()> signal) {
    QTimer::singleShot(0, this, std::move(signal));
}

theme::ColorPair TileEditOverlay::controlColor() const {
    return card_->statusColor();
}

void TileEditOverlay::sync() {
    picker_->setVisible(widthChoice());
    placeStyleAndWidth();
    update();
    style_->update();
    for (QAbstractButton* b : widthButtons_)
        b->update();
}

void TileEditOverlay::setShown(bool shown) {
    if (shown == shown_)
        return;
    // Set before the room is given back: the card's relayout can reach placeStyleAndWidth()
    // through the event filter, and with shown_ still true that would reserve the room again.
    shown_ = shown;
    if (!shown)
        card_->setBottomRoom(0);
    const bool animate = !reduceMotion(*this) && card_->isVisible();
    if (!animate) {
        appear_->jumpTo(shown ? 1 : 0);
        setGraphicsEffect(nullptr);
        // An animated hide cut short by this branch has set the attribute; left on, the controls
        // would ignore clicks when shown again.
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        setVisible(shown);
        // While the card itself is not visible no show event arrives, so the controls are placed
        // here.
        if (shown)
            placeControls();
        return;
    }
    // A change of direction midway goes on from the value reached: hiding at 0.6 of the appearance
    // starts from 0.6, not from 1.
    const double from =
        appear_->state() == QAbstractAnimation::Running ? appear_->value() : (shown ? 0.0 : 1.0);
    // A reversal keeps the effect already installed. The static_cast below relies on this check.
    if (!dynamic_cast<AppearEffect*>(graphicsEffect()))
        setGraphicsEffect(new AppearEffect(this));
    static_cast<AppearEffect*>(graphicsEffect())->setProgress(from);
    // Controls that are fading out let the mouse through, so they cannot be clicked any more.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    show();
    // When a running hide is reversed the overlay is still visible and show() sends no show event.
    // The hide has already set the bottom room to 0, so it has to be reserved again here.
    if (shown)
        placeControls();
    appear_->jumpTo(from);
    appear_->animateTo(shown ? 1 : 0);
}

void TileEditOverlay::rebuildStyleMenu() {
    QMenu* menu = style_->menu();
    menu->clear();
    const TileStyleVariant current = currentStyle();
    for (TileStyleVariant style : dashboard::zoneStyleVariants(card_->tile().zone)) {
        QAction* action =
            menu->addAction(platform::Symbols::icon(dashboard::styleSymbolName(style),
                                                    QApplication::palette().color(QPalette::Text)),
                            dashboard::styleMenuTitle(style));
        action->setData(int(style));
        // The current style stays listed but cannot be chosen, so no request is made for a style
        // the tile already has.
        action->setEnabled(style != current);
        connect(action, &QAction::triggered, this, [this, style] {
            const DashboardTile tile = card_->tile();
            later([this, style, tile] { emit styleRequested(style, tile); });
        });
    }
}

void TileEditOverlay::placeControls() {
    // The geometry comes first, since the placement below measures from the overlay's own size.
    setGeometry(card_->cardRect());
    raise();
    remove_->move(0, 0);
    placeStyleAndWidth();
    picker_->setVisible(widthChoice());
}

void TileEditOverlay::placeStyleAndWidth() {
    // The last argument, pad, is 0 because these controls paint right up to their widgets' edges.
    editcontrols::placeEditControlsOver(places_, *this, *style_, *picker_, widthChoice(), *card_,
                                        card_->headerRect(), card_->content(), kControlInset, 0);
    if (!shown_)
        return;
    // The card keeps room below its content for the bottom row: what the controls and their
    // clearance need beyond the card's own padding. Measured from the controls alone, so it
    // settles at once whatever height the card's row gives it.
    const int controls = std::max(style_->height(), widthChoice() ? picker_->height() : 0);
    const int padding = int(std::lround(cardInset(card_->geometry())));
    // With the 26 high picker shown and a padding of 13 this asks for 8 + 26 - 13 = 21 plus the
    // clearance; with the 22 high style button alone, 17 plus the clearance. Content ending
    // exactly padding plus room above the card's bottom gives bottomRowSpare() a result of 0,
    // which just keeps the controls on the bottom row.
    card_->setBottomRoom(kControlInset + controls + editcontrols::kClearance - padding);
}

void TileEditOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Painted by the overlay itself, so the band lies under the controls, which are its children,
    // and over the card's header.
    editcontrols::paintHeaderBand(*this, p, places_);
}

bool TileEditOverlay::eventFilter(QObject* watched, QEvent* event) {
    // A LayoutRequest counts even when the card keeps its size, as the content's bottom may have
    // moved. Nothing is followed while the overlay is hidden; showEvent() makes up for it.
    if (watched == card_ && isVisible() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeControls();
    return QWidget::eventFilter(watched, event);
}

void TileEditOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeStyleAndWidth();
}

void TileEditOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeControls();
    sync();
}

void TileEditOverlay::mousePressEvent(QMouseEvent* event) {
    // The overlay takes every press in edit mode: nothing under it (links included) reacts.
    event->accept();
    if (event->button() == Qt::LeftButton)
        press_.press(event->position().toPoint());
}

void TileEditOverlay::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (press_.move(*event) == DragGesture::Step::started)
        emit dragStarted(card_);
}

void TileEditOverlay::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    press_.reset();
}

void AppearEffect::setProgress(double progress) {
    progress_ = progress;
    update();
}

namespace editcontrols {

namespace {
const theme::ColorPair kRemoveRed(0xFF3B30, 0xFF453A);
// The regular material.
const theme::ColorPair kMaterial(theme::Color{1, 1, 1, 0.78}, theme::Color{0.23, 0.23, 0.24, 0.78});
}  // namespace

namespace {

// The top of what the controls draw along the bottom edge.
int bottomRowTop(QSize card, QSize style, QSize width, bool widthShown, int inset, int pad) {
    // `pad` is a margin inside the widgets where nothing is drawn, so the visible top lies that
    // much lower. For a card 150 high, inset 8 and pad 0, a style button 22 high starts at 120 and
    // a picker 26 high at 116; the result is 116.
    int drawnTop = card.height() - inset - style.height() + pad;
    if (widthShown)
        drawnTop = std::min(drawnTop, card.height() - inset - width.height() + pad);
    return drawnTop;
}
}  // namespace

// The room left between the content, with its clearance, and the bottom controls. 0 still fits; a
// negative result means they would come too close to the content or cover it.
int bottomRowSpare(QSize card, QSize style, QSize width, bool widthShown, int contentBottom,
                   int inset, int pad) {
    return bottomRowTop(card, style, width, widthShown, inset, pad) - (contentBottom + kClearance);
}

EditControlPlaces placeEditControls(QSize card, QSize style, QSize width, bool widthShown,
                                    int contentBottom, int headerCentreY, int inset, int pad) {
    constexpr int kGap = 6;
    EditControlPlaces at;
    at.style = QPoint(inset, card.height() - inset - style.height());
    at.width = QPoint(card.width() - inset - width.width(), card.height() - inset - width.height());
    if (bottomRowSpare(card, style, width, widthShown, contentBottom, inset, pad) >= 0)
        return at;
    // No room at the bottom: both controls move to the header row, the style button directly left
    // of the picker. On a card 300 wide with inset 8, pad 0 and header centre 25, a 94 x 26 picker
    // goes to (198, 12). The style button, 41 x 22, must end 6 before it, at 192, and so goes to
    // (151, 14).
    at.overHeader = true;
    at.width.setY(headerCentreY - width.height() / 2);
    at.style.setY(headerCentreY - style.height() / 2);
    const int trailing = widthShown ? at.width.x() + pad - kGap : card.width() - inset - pad;
    at.style.setX(trailing - (style.width() - pad));
    QRect drawn = QRect(at.style, style).marginsRemoved(QMargins(pad, pad, pad, pad));
    if (widthShown)
        drawn |= QRect(at.width, width).marginsRemoved(QMargins(pad, pad, pad, pad));
    // Continuing those numbers, the drawn area runs from (151, 12) and is 141 x 26; the band
    // becomes 149 x 30 at (145, 10). The wider left side separates the controls from what remains
    // visible of the header.
    at.band = drawn.adjusted(-kGap, -2, 2, 2);
    return at;
}

void paintHeaderBand(const QWidget& widget, QPainter& p, const EditControlPlaces& places) {
    // The band stays empty while the controls are on the bottom row. Otherwise it is filled in the
    // tile's own colour to cover the header parts behind the controls.
    if (places.band.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(resolveColor(widget, softTileFill()));
    p.drawRoundedRect(QRectF(places.band), 6, 6);
    p.restore();
}

void placeEditControlsOver(EditControlPlaces& places, QWidget& overlay, QWidget& style,
                           QWidget& width, bool widthShown, const QWidget& card,
                           const QRect& header, const QWidget* content, int inset, int pad) {
    // The card's coordinates in the overlay's (the overlay lies over the card, above or beside).
    const QPoint origin = overlay.mapFromGlobal(card.mapToGlobal(QPoint(0, 0)));
    const QRect row = header.translated(origin);
    // Without content the header's bottom stands in for the content's.
    const int bottom = content ? contentBottom(*content, card) + origin.y() : row.bottom();
    const EditControlPlaces at =
        placeEditControls(overlay.size(), style.size(), width.size(), widthShown, bottom,
                          row.center().y(), inset, pad);
    style.move(at.style);
    width.move(at.width);
    // Compared before `places` is overwritten. Only the band is painted by the overlay, so moving
    // the controls alone needs no repaint request here.
    if (at.band != places.band)
        overlay.update();
    places = at;
}

// The content's bottom by the height it needs, not the height it was stretched to. With its top at
// 40 and 90 high, content needing 60 ends at 100, and content needing 120 is cut to 130. A size
// hint of -1 (none) counts as 0. `in` must be an ancestor of `content`, as mapTo() requires.
int contentBottom(const QWidget& content, const QWidget& in) {
    const int natural = content.hasHeightForWidth() ? content.heightForWidth(content.width())
                                                    : content.sizeHint().height();
    const int top = content.mapTo(&in, QPoint(0, 0)).y();
    return top + std::min(content.height(), std::max(0, natural));
}

void paintRemove(const QWidget& widget, QPainter& p, const QRectF& glyph, bool down) {
    p.setPen(Qt::NoPen);
    p.setBrush(resolveColor(widget, controlBackgroundColor()));
    p.drawEllipse(glyph.adjusted(2, 2, -2, -2));
    QColor red = resolveColor(widget, kRemoveRed);
    if (down)
        red = red.darker(115);
    platform::Symbols::paint(p, glyph, QStringLiteral("minus.circle.fill"), red);
}

void paintWidthChoice(const QWidget& widget, QPainter& p, const QRectF& box, const QRectF& glyph,
                      const QString& icon, const theme::ColorPair& color, bool current, bool down) {
    if (current) {
        p.fillPath(roundedPath(box, 5), resolveColor(widget, color));
        platform::Symbols::paint(p, glyph, icon, Qt::white);
    } else {
        platform::Symbols::paint(p, glyph, icon, resolveColor(widget, color, down ? 1.0 : 0.85));
    }
}

void paintWidthPlate(const QWidget& widget, QPainter& p, const QRectF& plate,
                     const theme::ColorPair& rim) {
    p.fillPath(roundedPath(plate, 8), resolveColor(widget, kMaterial));
    p.setPen(QPen(resolveColor(widget, rim, 0.25), 0.5));
    // Without this, drawPath() would also fill the plate with whatever brush the painter still
    // carries.
    p.setBrush(Qt::NoBrush);
    p.drawPath(roundedPath(plate, 8));
}

}  // namespace editcontrols

}  // namespace velnor::ui
