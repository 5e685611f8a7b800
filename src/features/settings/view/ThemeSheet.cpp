/*
 * Shows the theme palettes as cards in a sideways row and turns clicks into calls on the theme
 * service. Control runs in a circle: a card's click or delete badge calls the service, the service
 * emits a change signal, and the picker then updates its cards, so no card marks itself active.
 * Custom cards are matched to the stored palettes by id and reused, which keeps a card alive
 * across a rename. The name width and line height are measured in the semibold font for palette
 * cards, so that becoming active never changes a card's size. Painting, hit testing and badge
 * placement share one card rectangle, which leaves a strip free at the top and on the right.
 */
#include "features/settings/view/ThemeSheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "features/settings/view/CustomThemeEditor.h"
#include "kit/ControlAccent.h"
#include "kit/HardwareWidgets.h"
#include "kit/KitColors.h"
#include "kit/SoftRaster.h"
#include "kit/TextColors.h"
#include "platform/gui/Symbols.h"
#include "theme/ThemeService.h"

namespace velnor::settings {

using ui::resolveColor;
using ui::hw::TextLine;
using ui::hw::Tint;

namespace palettecolors {
theme::ColorPair accent(const theme::ThemePalette& palette) {
    return palette.accent();
}
theme::ColorPair tint(const theme::ThemePalette& palette) {
    return theme::ColorPair(palette.anchorLight.withAlpha(0.1), palette.anchorDark.withAlpha(0.18));
}
}  // namespace palettecolors

namespace {

constexpr double kCardRadius = 12;
constexpr int kCardPadH = 12;
constexpr int kCardPadV = 10;
constexpr int kCardSpacing = 8;
// Equal to the outer ring's diameter, not to the preview widget's 50-point frame, so that frame
// reaches 2 points past this slot on each side.
constexpr int kPreviewSide = 46;
constexpr double kNamePixels = 11;
constexpr double kBorderWidth = 1.5;
// The shade laid over a card while it is pressed: the primary label colour at this opacity.
constexpr double kPressedShade = 0.05;
// The row: 10 between cards, padded 2 sideways and 4 below; the badge room above the cards
// stands in for the top padding.
constexpr int kRowSpacing = 10;
constexpr int kRowPadH = 2;
constexpr int kRowPadV = 4;

QFont nameFont(bool semibold) {
    return ui::hw::font::make(kNamePixels, semibold ? QFont::DemiBold : QFont::Normal);
}

// Measured in semibold whichever weight is drawn, so active, inactive and "New" cards come out
// equally high and the row can take its height from a single card.
int nameLineHeight() {
    return QFontMetrics(nameFont(true)).height();
}

// The card's size without the badge room, for a label of this width.
QSize cardSize(int labelWidth) {
    // The rings set the least width: a label 30 wide gives 46 + 24 = 70, one 120 wide gives 120 +
    // 24 = 144. The height is 74 plus the name's line height.
    return QSize(std::max(kPreviewSide, labelWidth) + 2 * kCardPadH,
                 kCardPadV + kPreviewSide + kCardSpacing + nameLineHeight() + kCardPadV);
}

// Fill, outline and focus ring all take their shape from here. Callers inset the rectangle for
// strokes, and the corner radius stays 12 whatever the inset.
QPainterPath cardPath(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, kCardRadius, kCardRadius);
    return path;
}

// What the active card's name lies on: the palette's tint over the sheet, which shows the
// window's colour, shaded while the card is pressed.
theme::ColorPair activeCardFill(const theme::ThemePalette& palette, bool pressed) {
    // The tint already carries its own alpha, hence the 1 here, while the pressed shade passes its
    // strength as a separate argument. This has to follow the layers that ThemeCard::paintEvent
    // draws, or the name's colour is chosen for a background that isn't there.
    const theme::ColorPair tinted =
        ui::tintedSurface(palettecolors::tint(palette), 1, ui::windowColor());
    return pressed ? ui::tintedSurface(ui::primaryLabelColor(), kPressedShade, tinted) : tinted;
}

// The same plain background for "New" and for inactive palettes.
QColor restingFill(const QWidget& widget) {
    return resolveColor(widget, ui::secondaryLabelColor(), 0.06);
}

// The delete badge: a secondary cross in a circle; it takes its own clicks.
class DeleteBadge : public QAbstractButton {
public:
    explicit DeleteBadge(QWidget* parent) : QAbstractButton(parent) {
        setToolTip(QStringLiteral("Delete this theme"));
        setAccessibleName(QStringLiteral("Delete this theme"));
        setCursor(Qt::ArrowCursor);
        // Keeps Tab moving from card to card without a stop on each badge.
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(ThemeCard::kBadgeBox, ThemeCard::kBadgeBox);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double opacity = isDown() ? 0.75 : 1;
        // The circle lighter than its cross, as a two-level symbol.
        const QRectF box(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(*this, ui::controlBackgroundColor()));
        p.drawEllipse(box.center(), 5.5, 5.5);
        platform::Symbols::paint(p, box, QStringLiteral("xmark.circle.fill"),
                                 resolveColor(*this, ui::secondaryLabelColor(), opacity));
    }
};

}  // namespace

// --- ThemeRingsPreview ---------------------------------------------------------------------------

ThemeRingsPreview::ThemeRingsPreview(const theme::ColorPair& anchor, int frame, QWidget* parent)
    : QWidget(parent), anchor_(anchor), frame_(std::max(frame, kMinimumFrame)) {
    // The constructor has raised the frame to at least 50: the outer ring is 46 across and half of
    // its 4-wide stroke falls outside on either side, 46 + 2 + 2.
    setFixedSize(frame_, frame_);
    // The preview lies on top of a card, and mouse events have to reach the card beneath it for
    // the press and click to register there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ThemeRingsPreview::setAnchor(const theme::ColorPair& anchor) {
    // The cached image needs no reset here, because paintEvent compares the colour it was drawn in
    // with the new one.
    if (anchor_ == anchor)
        return;
    anchor_ = anchor;
    update();
}

void ThemeRingsPreview::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    const QColor arc = resolveColor(*this, anchor_);
    // The rings are redrawn only when the pixel size, the resolved colour or the screen's scale
    // differs from the cached image. Comparing the resolved colour rather than the pair also
    // catches a switch between light and dark. The first paint always draws, since an empty image
    // has no size.
    if (cache_.size() != pixels || cachedColor_ != arc.rgba() || cache_.devicePixelRatio() != dpr) {
        cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        cache_.fill(Qt::transparent);
        QColor track = arc;
        track.setAlphaF(float(arc.alphaF() * kTrackOpacity));
        // Everything handed to drawRing is in device pixels. At a scale of 1.5 the 50-point frame
        // becomes 75 pixels, the centre 37.5, and the outer ring gets a radius of 46 / 2 * 1.5 =
        // 34.5 with a 6-pixel line.
        const QPointF centre(pixels.width() / 2.0, pixels.height() / 2.0);
        for (const Ring& ring : kRings)
            ui::raster::drawRing(cache_, centre, ring.diameter / 2 * dpr, kLineWidth * dpr, track,
                                 arc, ring.fraction);
        // Set once the rings are in: from here on the 75-pixel image counts as 50 points wide, so
        // drawImage puts it down pixel for pixel instead of enlarging it.
        cache_.setDevicePixelRatio(dpr);
        cachedColor_ = arc.rgba();
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), cache_);
}

// --- ThemeCard -----------------------------------------------------------------------------------

ThemeCard::ThemeCard(const theme::ThemePalette& palette, bool isActive,
                     std::function<void()> onSelect, std::function<void()> onDelete,
                     QWidget* parent)
    : QAbstractButton(parent),
      palette_(palette),
      active_(isActive),
      onSelect_(std::move(onSelect)),
      onDelete_(std::move(onDelete)) {
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    preview_ = new ThemeRingsPreview(palettecolors::accent(palette_),
                                     ThemeRingsPreview::kMinimumFrame, this);
    // Whether a card has a delete badge is settled here for its whole life; setThemePalette
    // doesn't look at it again.
    if (onDelete_) {
        delete_ = new DeleteBadge(this);
        connect(delete_, &QAbstractButton::clicked, this, [this] {
            // The store's change may remove this card: work on a copy of the action.
            const std::function<void()> action = onDelete_;
            action();
        });
    }
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Copied for the same reason as the delete action, and checked because a card may be built
        // with an empty one.
        const std::function<void()> action = onSelect_;
        if (action)
            action();
    });
    // Needs preview_ to exist already. The name equals the one stored a moment ago, so this call
    // doesn't place the children, and place() has to run separately below.
    setThemePalette(palette);
    setActive(isActive);
    place();
}

void ThemeCard::setThemePalette(const theme::ThemePalette& palette) {
    // Compared before palette_ is overwritten. Only the name affects the card's width; a changed
    // colour needs no new layout.
    const bool resized = palette.name != palette_.name;
    palette_ = palette;
    preview_->setAnchor(palettecolors::accent(palette_));
    setAccessibleName(displayName());
    if (resized) {
        updateGeometry();
        place();
    }
    update();
}

void ThemeCard::setActive(bool active) {
    active_ = active;
    // The check mark is painted in the very rectangle the delete badge occupies, so the two must
    // not show together. An active palette therefore can't be deleted from its card.
    if (delete_)
        delete_->setVisible(!active_);
    update();
}

bool ThemeCard::showsDeleteBadge() const {
    return delete_ && !active_;
}

QString ThemeCard::displayName() const {
    QString name = palette_.name;
    // Each character is replaced one for one, so "My\nTheme" becomes "My Theme". The two Unicode
    // separators are tested by value because they belong to categories of their own, not to the
    // control characters.
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return name;
}

QSize ThemeCard::sizeHint() const {
    // The full name is measured in semibold even while inactive, then capped at 120; paintEvent
    // shortens what doesn't fit. A name 60 wide asks for 60 + 24 + 7 = 91 in all.
    const int label =
        std::min(QFontMetrics(nameFont(true)).horizontalAdvance(displayName()), kMaxNameWidth);
    const QSize card = cardSize(label);
    return QSize(card.width() + kBadgeRoom, card.height() + kBadgeRoom);
}

QRect ThemeCard::cardRect() const {
    // The spare 7 points lie above and to the right, so the card itself touches the widget's left
    // and bottom edges.
    return QRect(0, kBadgeRoom, width() - kBadgeRoom, height() - kBadgeRoom);
}

QRect ThemeCard::badgeRect() const {
    // The badge's circle (15 across in its box) moved 5 right and 5 up from the corner.
    const QRect card = cardRect();
    // The badge's box is larger than its circle: (18 - 15) / 2 gives 1 in whole numbers.
    const int inset = (kBadgeBox - 15) / 2;
    // QRect::right() is one less than the true edge, hence the + 1. For a card 84 wide in a widget
    // 91 wide, x is 84 + 5 + 1 - 18 = 72 and y is 7 - 5 - 1 = 1. The box then ends at 90, just
    // inside the widget, which would otherwise clip it.
    return QRect(card.right() + 1 + 5 + inset - kBadgeBox, card.top() - 5 - inset, kBadgeBox,
                 kBadgeBox);
}

void ThemeCard::place() {
    const QRect card = cardRect();
    const int side = preview_->width();
    // QRect::center() rounds down, which the + 1 makes up for: a card 84 wide has its centre at
    // 41, so the 50-wide preview starts at 42 - 25 = 17 and leaves 17 on both sides. Vertically it
    // is centred on the 46-point slot and so begins 2 points above it.
    preview_->move(card.center().x() + 1 - side / 2,
                   card.top() + kCardPadV + kPreviewSide / 2 - side / 2);
    if (delete_)
        delete_->setGeometry(badgeRect());
}

void ThemeCard::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // The layout decides the final size after construction, so the children are placed again
    // whenever it changes.
    place();
}

bool ThemeCard::hitButton(const QPoint& pos) const {
    // Leaves the empty strip around the card dead to clicks, although it belongs to the widget.
    return cardRect().contains(pos);
}

void ThemeCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(cardRect());
    const QPainterPath path = cardPath(card);
    // The layers go down in a fixed order: fill, outline, pressed shade, focus ring, name, check
    // mark. The rings and the delete badge are child widgets and so appear above all of them.
    p.fillPath(path,
               active_ ? resolveColor(*this, palettecolors::tint(palette_)) : restingFill(*this));
    if (active_) {
        // A stroke is centred on its path. Moving the path in by half of 1.5, that is 0.75, keeps
        // the whole outline within the filled shape.
        const double in = kBorderWidth / 2;
        p.strokePath(cardPath(card.adjusted(in, in, -in, -in)),
                     QPen(resolveColor(*this, palettecolors::accent(palette_)), kBorderWidth));
    }
    if (isDown())
        p.fillPath(path, resolveColor(*this, ui::primaryLabelColor(), kPressedShade));
    if (hasFocus()) {
        p.strokePath(cardPath(card.adjusted(1, 1, -1, -1)), ui::focusRingPen(*this));
    }

    // Only the drawn weight follows the active state; the space reserved for the name doesn't.
    const QFont font = nameFont(active_);
    p.setFont(font);
    // The active name in the form that reads on the card as it is drawn.
    p.setPen(active_ ? ui::textColor(*this, palette_.deepAccent(), font,
                                     activeCardFill(palette_, isDown()))
                     : ui::textColor(*this, ui::secondaryLabelColor(), font));
    const QRectF label(card.left() + kCardPadH,
                       card.top() + kCardPadV + kPreviewSide + kCardSpacing,
                       card.width() - 2 * kCardPadH, nameLineHeight());
    // At the widest card, 144, the label has 144 - 24 = 120 points, and a longer name ends in an
    // ellipsis.
    const QString shown =
        QFontMetrics(font).elidedText(displayName(), Qt::ElideRight, int(label.width()));
    p.drawText(label, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, shown);

    // Painted as part of the card rather than as a child, so a press on the part that overlaps the
    // card still counts as a press on the card.
    if (active_) {
        // White check on the accent: a white disc under the check-in-circle glyph.
        const QRectF badge(badgeRect());
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(badge.center(), 5.5, 5.5);
        platform::Symbols::paint(p, badge, QStringLiteral("checkmark.circle.fill"),
                                 resolveColor(*this, palettecolors::accent(palette_)));
    }
}

// --- NewThemeCard --------------------------------------------------------------------------------

NewThemeCard::NewThemeCard(QWidget* parent) : QAbstractButton(parent) {
    setToolTip(QStringLiteral("Create a custom theme"));
    setAccessibleName(QStringLiteral("New"));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize NewThemeCard::sizeHint() const {
    // Uses the regular weight, as this card is never active, but cardSize takes the common line
    // height, so it lines up with the palette cards.
    const QSize card =
        cardSize(QFontMetrics(nameFont(false)).horizontalAdvance(QStringLiteral("New")));
    return QSize(card.width() + ThemeCard::kBadgeRoom, card.height() + ThemeCard::kBadgeRoom);
}

QRect NewThemeCard::cardRect() const {
    return QRect(0, ThemeCard::kBadgeRoom, width() - ThemeCard::kBadgeRoom,
                 height() - ThemeCard::kBadgeRoom);
}

bool NewThemeCard::hitButton(const QPoint& pos) const {
    return cardRect().contains(pos);
}

void NewThemeCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(cardRect());
    p.fillPath(cardPath(card), restingFill(*this));
    if (isDown())
        p.fillPath(cardPath(card), resolveColor(*this, ui::primaryLabelColor(), kPressedShade));
    if (hasFocus()) {
        p.strokePath(cardPath(card.adjusted(1, 1, -1, -1)), ui::focusRingPen(*this));
    }

    // The dashed circle, drawn inside its 46-point square.
    const QRectF circle(card.center().x() + 0.5 - kPreviewSide / 2.0, card.top() + kCardPadV,
                        kPreviewSide, kPreviewSide);
    QPen dash(resolveColor(*this, ui::secondaryLabelColor(), 0.4), kBorderWidth);
    // Qt counts dash lengths in pen widths, so dividing by 1.5 gives dashes of 4 points with gaps
    // of 3.
    dash.setDashPattern({4 / kBorderWidth, 3 / kBorderWidth});
    // Qt's default square cap would lengthen each dash by 0.75 at both ends, turning 4 and 3 into
    // 5.5 and 1.5.
    dash.setCapStyle(Qt::FlatCap);
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    const double in = kBorderWidth / 2;
    p.drawEllipse(circle.adjusted(in, in, -in, -in));
    platform::Symbols::paint(p, QRectF(circle.center() - QPointF(11, 11), QSizeF(22, 22)),
                             QStringLiteral("plus"),
                             resolveColor(*this, ui::secondaryLabelColor()));

    p.setFont(nameFont(false));
    p.setPen(ui::textColor(*this, ui::secondaryLabelColor()));
    p.drawText(QRectF(card.left(), circle.bottom() + kCardSpacing, card.width(), nameLineHeight()),
               Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("New"));
}

// --- ThemePicker ---------------------------------------------------------------------------------

ThemePicker::ThemePicker(theme::ThemeService& theme, QWidget* parent)
    : QScrollArea(parent), theme_(theme) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);

    row_ = new QWidget;
    row_->setAutoFillBackground(false);
    rowLayout_ = new QHBoxLayout(row_);
    // The cards carry the badge's room at their top and trailing side.
    rowLayout_->setContentsMargins(kRowPadH, 0, kRowPadH, kRowPadV);
    // Each card already brings 7 empty points on its right, so a layout spacing of 3 yields the
    // visible gap of 10.
    rowLayout_->setSpacing(kRowSpacing - ThemeCard::kBadgeRoom);
    for (const theme::ThemePalette& palette : theme::ThemeService::presets()) {
        ThemeCard* card = makeCard(palette);
        builtIn_ << card;
        rowLayout_->addWidget(card, 0, Qt::AlignVCenter);
    }
    new_ = new NewThemeCard(row_);
    rowLayout_->addWidget(new_, 0, Qt::AlignVCenter);
    rowLayout_->addStretch(1);
    // Runs after the built-in cards and "New" are in the layout, because the custom cards are
    // inserted between them by position.
    syncCustomCards();
    setWidget(row_);
    // All cards have the same height, so "New" can speak for the row. The fixed height also leaves
    // the row no reason to scroll vertically.
    setFixedHeight(new_->sizeHint().height() + kRowPadV);

    connect(new_, &QAbstractButton::clicked, this, &ThemePicker::openEditor);
    connect(&theme_, &theme::ThemeService::activePresetIDChanged, this, &ThemePicker::syncActive);
    connect(&theme_, &theme::ThemeService::customThemesChanged, this,
            &ThemePicker::syncCustomCards);
}

ThemeCard* ThemePicker::makeCard(const theme::ThemePalette& palette) {
    theme::ThemeService* service = &theme_;
    // The callbacks hold the id and a pointer to the service, not the palette or the card, so they
    // stay usable when run from a copy while the card is being removed. The service has to outlive
    // the picker.
    const QString id = palette.id;
    // The palette as the store holds it at the moment of the click (a later rename from another
    // device included).
    auto onSelect = [service, id] {
        for (const theme::ThemePalette& p :
             theme::ThemeService::presets() + service->customThemes()) {
            // If the id has meanwhile gone from the store, the loop ends without a match and the
            // click does nothing.
            if (p.id == id) {
                service->selectPreset(p);
                return;
            }
        }
    };
    std::function<void()> onDelete;
    // For a built-in palette the function stays empty, and an empty function is what tells
    // ThemeCard to make no badge.
    if (!palette.isBuiltIn)
        onDelete = [service, id] { service->deleteCustomTheme(id); };
    return new ThemeCard(palette, theme_.activePresetID() == palette.id, onSelect, onDelete, row_);
}

QList<ThemeCard*> ThemePicker::cards() const {
    return builtIn_ + custom_;
}

void ThemePicker::syncCustomCards() {
    const QList<theme::ThemePalette>& palettes = theme_.customThemes();
    QHash<QString, ThemeCard*> existing;
    for (ThemeCard* card : std::as_const(custom_)) {
        // Takes the custom cards out of the layout first, leaving the built-in ones, "New" and the
        // stretch, so the slots below can be counted from the number of built-in cards.
        rowLayout_->removeWidget(card);
        existing.insert(card->themePalette().id, card);
    }
    QList<ThemeCard*> next;
    next.reserve(palettes.size());
    const int firstSlot = int(builtIn_.size());
    for (const theme::ThemePalette& palette : palettes) {
        // take() also removes the entry, so what remains in the lookup after the loop belongs to
        // palettes no longer listed. For an unknown id it gives null, and a new card is made.
        ThemeCard* card = existing.take(palette.id);
        // A repeated id in a list from elsewhere still gets a card of its own.
        if (card)
            card->setThemePalette(palette);
        else
            card = makeCard(palette);
        card->setActive(theme_.activePresetID() == palette.id);
        // With 6 built-in cards, the first custom one goes to slot 6 and the second to slot 7,
        // each pushing "New" one further along. The card must be appended to next only afterwards,
        // since its size is the offset.
        rowLayout_->insertWidget(firstSlot + int(next.size()), card, 0, Qt::AlignVCenter);
        card->show();
        next << card;
    }
    // Cards of palettes that are gone: the click that removed one may still be running in it.
    for (ThemeCard* gone : std::as_const(existing)) {
        // Hidden at once, because leaving the layout doesn't take a widget off the screen, and
        // deletion waits for the event loop.
        gone->hide();
        gone->deleteLater();
    }
    custom_ = next;
}

void ThemePicker::syncActive() {
    const QString& active = theme_.activePresetID();
    for (ThemeCard* card : cards()) {
        const bool on = card->themePalette().id == active;
        // Cards whose state is already right are left alone, so a change of selection doesn't
        // repaint the whole row.
        if (card->isActive() != on)
            card->setActive(on);
    }
}

bool ThemePicker::showingEditor() const {
    return !editor_.isNull();
}

CustomThemeEditor* ThemePicker::editor() const {
    return editor_;
}

void ThemePicker::openEditor() {
    // Only one editor is open at a time; another click on "New" brings the present one forward.
    if (editor_) {
        editor_->raise();
        return;
    }
    auto* editor = new CustomThemeEditor(theme_, window());
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor_ = editor;
    // Forgets the editor as soon as it finishes, without waiting for its deletion, so "New" can
    // open a fresh one right away. The QPointer covers an editor destroyed in some other way.
    connect(editor, &QDialog::finished, this, [this] { editor_ = nullptr; });
    editor->open();
}

void ThemePicker::wheelEvent(QWheelEvent* event) {
    // The row only moves sideways: an up-and-down wheel scrolls it too, when it can move.
    QScrollBar* bar = horizontalScrollBar();
    const QPoint delta = event->angleDelta();
    if (bar->maximum() > 0 && delta.x() == 0 && delta.y() != 0) {
        const QPoint pixels = event->pixelDelta();
        // Touchpads report exact pixels, which are used as they are. A wheel notch is 120 units,
        // so with a single step of 20 it moves the row 1 * 20 * 3 = 60. Turning the wheel up gives
        // a positive step and moves back towards the first card.
        const int step = !pixels.isNull() ? pixels.y() : delta.y() / 120 * bar->singleStep() * 3;
        const int before = bar->value();
        bar->setValue(before - step);
        // The bar limits its own value, so at either end nothing moves. The event is then not
        // taken here but goes on to the base class.
        if (bar->value() != before) {
            event->accept();
            return;
        }
    }
    QScrollArea::wheelEvent(event);
}

// --- ThemeSheet ----------------------------------------------------------------------------------

ThemeSheet::ThemeSheet(theme::ThemeService& theme, QWidget* parent)
    : SheetFrame(QStringLiteral("Theme"), kSize, &theme, std::nullopt, parent) {
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the sheet's width, which the wrapped caption needs; the picker
    // inside scrolls sideways on its own.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(18);
    auto* caption = new TextLine(
        QStringLiteral("One accent colour flows through every ring, bar, and chart. Battery stays "
                       "green, energy keeps its yellow spark."),
        ui::hw::font::make(12.5), Tint::secondary(), &theme, content);
    caption->setWrap(true);
    stack->addWidget(caption);
    picker_ = new ThemePicker(theme, content);
    stack->addWidget(picker_);
    stack->addStretch(1);
    scroll->setWidget(content);
    body()->addWidget(scroll, 1);
}

ThemeSheet* openThemeSheet(QWidget* parent, theme::ThemeService& theme,
                           std::function<void()> onClosed) {
    auto* sheet = new ThemeSheet(theme, parent);
    presentSheet(sheet, std::move(onClosed));
    return sheet;
}

}  // namespace velnor::settings
