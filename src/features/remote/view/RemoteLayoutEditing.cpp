/*
 * Provides the controls for editing the remote tile layout: a button that turns from Customize
 * Layout into Done, a menu button offering tiles to add, and an overlay on a tile's cell with
 * remove, style and width controls. Fades and label changes share one pattern: a flag holds the
 * wanted state, a spring runs towards 0 or 1, and its callback turns the value into opacity or
 * size; without motion the spring jumps to its end. A style or width choice in the overlay is
 * written to the tile layout first, then the changed callback runs, then sync() reads the layout
 * back into the controls. The overlay shows and hides with the layout's editing flag and follows
 * its cell through an event filter. Adding a tile is only announced by a signal.
 */
#include "features/remote/view/RemoteLayoutEditing.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "features/remote/model/RemoteTileRules.h"
#include "features/remote/view/RemoteTileGrid.h"
#include "kit/AppStyle.h"
#include "kit/ControlAccent.h"
#include "kit/KitColors.h"
#include "kit/SoftTile.h"
#include "kit/Spring.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/TileEditOverlay.h"
#include "platform/gui/Symbols.h"
#include "theme/ThemeService.h"
#include "zones/DashboardModel.h"

namespace velnor::ui {

using remote::RTileKey;
using remote::TileSize;
using remote::TileStyleVariant;

namespace {

constexpr double kCaption2 = 11;
constexpr double kCaption = 12;
constexpr double kTitle3 = 16;

theme::ColorPair accentOf(const theme::ThemeService* theme) {
    // Without a theme service the app's own accent colour is used, so the buttons also work with a
    // null theme.
    return theme ? theme->accent() : appAccentColor();
}

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Whether a change should be shown moving: motion allowed and the widget's window on screen.
bool animates(const QWidget* widget) {
    const QWidget* window = widget->window();
    return !reduceMotion(*widget) && window && window->isVisible();
}

}  // namespace

namespace remoteediting {

// ---- Menus -----------------------------------------------------------------------------------

QMenu* makeKitMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    // Opened long after it was made: the appearance may have changed in between.
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [menu] { menu->setPalette(appPalette(darkAppearance(*menu))); });
    menu->setPalette(appPalette(darkAppearance(*menu)));
    return menu;
}

// ---- Fader -----------------------------------------------------------------------------------

Fader::Fader(QWidget* widget, bool present)
    : QObject(widget),
      widget_(widget),
      spring_(new SpringAnimation(
          {kEditSpringResponse, 1.0}, [this](double value) { apply(value); }, this)),
      present_(present) {
    // Starts at rest in the given state, with no fade on creation.
    spring_->jumpTo(present ? 1 : 0);
    widget_->setVisible(present);
}

double Fader::opacity() const {
    return spring_->value();
}

void Fader::setPresent(bool present) {
    // A repeated request leaves a running fade alone.
    if (present == present_)
        return;
    present_ = present;
    const double target = present ? 1 : 0;
    // Nobody would see the steps, or motion is not wanted: the spring and the widget are both put
    // in the end state at once, hiding or showing included.
    if (!animates(widget_)) {
        spring_->jumpTo(target);
        apply(target);
        return;
    }
    // From where it is now: the first frame must not flash the end state.
    apply(spring_->value());
    spring_->animateTo(target);
}

// The opacity effect is attached while the value lies below 1 and removed at 1 or above. When a
// hidden widget is to appear, setPresent() first calls this with 0: the effect is attached at
// opacity 0 and only then is the widget shown, so its first frame is transparent. When a fade in
// is turned round at 0.4, the call with 0.4 keeps the present look and the spring goes down from
// there.
void Fader::apply(double value) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget_->graphicsEffect());
    if (value >= 1) {
        // Settled in: drawn directly.
        if (effect)
            widget_->setGraphicsEffect(nullptr);
    } else {
        if (!effect) {
            effect = new QGraphicsOpacityEffect(widget_);
            widget_->setGraphicsEffect(effect);
        }
        // Clamped because a spring value may lie below 0, which is no valid opacity.
        effect->setOpacity(std::max(0.0, value));
    }
    // The value alone does not decide: a fade in begins at 0 too and must not be hidden. Both the
    // value and the wanted state have to say gone.
    if (value <= 0 && !present_) {
        widget_->hide();
        // This deletes the effect, so the local pointer must not be used after it.
        widget_->setGraphicsEffect(nullptr);
    } else if (present_ && widget_->isHidden()) {
        widget_->show();
    }
}

// ---- Customize Layout / Done -----------------------------------------------------------------

namespace {

constexpr double kLabelSymbol = kCaption;
constexpr double kLabelGap = 6;
constexpr double kCustomizePadX = 12;
constexpr double kCustomizePadY = 7;

QString symbolFor(bool editing) {
    return editing ? QStringLiteral("checkmark.circle.fill")
                   : QStringLiteral("slider.horizontal.3");
}
QString textFor(bool editing) {
    return editing ? QStringLiteral("Done") : QStringLiteral("Customize Layout");
}

// A symbol and a text side by side, centred in `box`.
void paintLabel(QPainter& p, const QRectF& box, const QString& symbol, const QString& text,
                const QFont& font, const QColor& ink, double symbolSize, double gap) {
    const QFontMetricsF fm(font);
    const double width = symbolSize + gap + fm.horizontalAdvance(text);
    // When the box is narrower than the label, as can happen while the button changes size, x
    // falls left of the box and the label sticks out equally on both sides. The caller's clip then
    // cuts it.
    const double x = box.left() + (box.width() - width) / 2;
    platform::Symbols::paint(
        p, QRectF(x, box.center().y() - symbolSize / 2, symbolSize, symbolSize), symbol, ink);
    p.setPen(ink);
    p.setFont(font);
    // The extra point of width gives rounding some room, so the last letter is not cut.
    p.drawText(
        QRectF(x + symbolSize + gap, box.top(), fm.horizontalAdvance(text) + 1, box.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

}  // namespace

CustomizeButton::CustomizeButton(bool editing, const theme::ThemeService* theme, QWidget* parent)
    : QAbstractButton(parent),
      theme_(theme),
      editing_(editing),
      progress_(editing ? 1 : 0),
      spring_(new SpringAnimation(
          {kLabelSpringResponse, 1.0}, [this](double value) { setProgress(value); }, this)) {
    // Progress 0 stands for the Customize Layout label and 1 for Done. The spring starts at the
    // current one, so a new button does not animate.
    spring_->jumpTo(progress_);
    setFont(tilefont::make(kCaption, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setObjectName(QStringLiteral("customizeLayout"));
    setAccessibleName(labelText());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString CustomizeButton::labelSymbol() const {
    return symbolFor(editing_);
}

QString CustomizeButton::labelText() const {
    return textFor(editing_);
}

void CustomizeButton::setEditing(bool editing) {
    if (editing == editing_)
        return;
    // The wanted state, and with it labelText(), labelSymbol() and the accessible name, changes at
    // once. The painted label follows with the spring.
    editing_ = editing;
    setAccessibleName(labelText());
    if (animates(this))
        spring_->animateTo(editing ? 1 : 0);
    else
        spring_->jumpTo(editing ? 1 : 0);
}

void CustomizeButton::setProgress(double progress) {
    progress_ = progress;
    // sizeHint() depends on the progress and the size policy is fixed, so the surrounding layout
    // has to ask for the size again at each step. Repainting alone would leave the old width.
    updateGeometry();
    update();
}

double CustomizeButton::labelWidth(bool editing) const {
    return kLabelSymbol + kLabelGap + QFontMetricsF(font()).horizontalAdvance(textFor(editing));
}

QSize CustomizeButton::sizeHint() const {
    const double t = std::clamp(progress_, 0.0, 1.0);
    // The width is blended between the two labels, symbol and gap included. With label widths of
    // 120 and 50 and t at 0.25 it is 120 * 0.75 + 50 * 0.25 = 102.5; the padding of 12 on each
    // side makes 126.5, rounded up to 127.
    const double label = labelWidth(false) * (1 - t) + labelWidth(true) * t;
    const double height = std::max(kLabelSymbol, QFontMetricsF(font()).height());
    return QSize(int(std::ceil(label + 2 * kCustomizePadX)),
                 int(std::ceil(height + 2 * kCustomizePadY)));
}

void CustomizeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect());
    // White text reads on the fill, pressed too.
    const QColor fill =
        fillForWhiteText(resolveColor(*this, accentOf(theme_)), font(), fillState(isDown(), false));
    p.fillPath(roundedPath(box, box.height() / 2), fill);
    // While the width changes, one of the labels can be wider than the pill. The clip keeps it
    // inside the rounded shape.
    p.setClipPath(roundedPath(box, box.height() / 2));
    const double t = std::clamp(progress_, 0.0, 1.0);
    // The two labels are cross-faded and their opacities add up to 1: at t 0.25 Customize Layout
    // is painted at 0.75 and Done at 0.25. At rest the invisible one is skipped.
    for (const bool editing : {false, true}) {
        const double opacity = editing ? t : 1 - t;
        if (opacity <= 0.001)
            continue;
        p.setOpacity(opacity);
        paintLabel(p, box, symbolFor(editing), textFor(editing), font(), Qt::white, kLabelSymbol,
                   kLabelGap);
    }
    // Otherwise the focus ring would take on the opacity of the label painted last.
    p.setOpacity(1);
    if (hasFocus())
        paintFocusRing(p, box.adjusted(1, 1, -1, -1), box.height() / 2 - 1, *this, true);
}

// ---- Add Tile --------------------------------------------------------------------------------

namespace {
constexpr double kAddPadX = 10;
constexpr double kAddPadY = 6;
const QString kAddText = QStringLiteral("Add Tile");
}  // namespace

AddTileButton::AddTileButton(const theme::ThemeService* theme, QWidget* parent)
    : QToolButton(parent), theme_(theme) {
    setObjectName(QStringLiteral("addTile"));
    setText(kAddText);
    setAccessibleName(kAddText);
    setFont(tilefont::make(kCaption, QFont::DemiBold));
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QMenu* menu = remoteediting::makeKitMenu(this);
    menu->setObjectName(QStringLiteral("addTileMenu"));
    setMenu(menu);
    // The entries' symbols take the menu's text colour of the appearance it opens in.
    connect(menu, &QMenu::aboutToShow, this, &AddTileButton::rebuildMenu);
}

void AddTileButton::setTiles(const QList<RTileKey>& keys) {
    // The order counts in this comparison. An equal list keeps the present entries.
    if (keys == tiles_)
        return;
    tiles_ = keys;
    rebuildMenu();
}

void AddTileButton::rebuildMenu() {
    QMenu* entries = menu();
    // Clearing deletes the entries the menu owns. A choice still waiting in the event queue
    // survives this, because its lambda holds the key and not the action.
    entries->clear();
    const QColor ink = appPalette(darkAppearance(*this)).color(QPalette::Text);
    for (RTileKey key : tiles_) {
        QAction* action = entries->addAction(platform::Symbols::icon(remote::tileSymbol(key), ink),
                                             remote::addTileTitle(key));
        action->setObjectName(QStringLiteral("add-") + remote::toRaw(key));
        action->setData(remote::toRaw(key));
        action->setProperty("symbol", remote::tileSymbol(key));
        // Queued: the menu closes before the grid changes under it.
        connect(
            action, &QAction::triggered, this, [this, key] { emit tileChosen(key); },
            Qt::QueuedConnection);
    }
}

QSize AddTileButton::sizeHint() const {
    const QFontMetricsF fm(font());
    const double label = kLabelSymbol + kLabelGap + fm.horizontalAdvance(kAddText);
    const double height = std::max(kLabelSymbol, fm.height());
    return QSize(int(std::ceil(label + 2 * kAddPadX)), int(std::ceil(height + 2 * kAddPadY)));
}

void AddTileButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect());
    const theme::ColorPair accent = accentOf(theme_);
    p.fillPath(roundedPath(box, box.height() / 2),
               resolveColor(*this, accent, isDown() ? 0.22 : 0.12));
    // The ink is worked out for the accent on its own tint, so the tint strength passed here must
    // equal that of the fill above: 0.22 while pressed, otherwise 0.12.
    paintLabel(p, box, QStringLiteral("plus.circle.fill"), kAddText, font(),
               textColorOnTint(*this, accent, accent, isDown() ? 0.22 : 0.12, font()), kLabelSymbol,
               kLabelGap);
    if (hasFocus())
        paintFocusRing(p, box.adjusted(1, 1, -1, -1), box.height() / 2 - 1, *this);
}

}  // namespace remoteediting

// ---- The overlay over a tile -----------------------------------------------------------------

namespace remotetiles {

namespace {

constexpr int kControlPad = 8;
constexpr double kRemoveGlyph = kTitle3 + 4;  // the title-3 symbol

// "minus.circle.fill" in its own colours: a red disc with a white bar, on a control-coloured disc
// inset by 2 points behind it.
class RemoveTileButton final : public QAbstractButton {
public:
    explicit RemoveTileButton(QWidget* parent) : QAbstractButton(parent) {
        // The symbol is 20 points wide and has 8 points of room on each side, which makes a button
        // of 36 by 36. The room takes clicks as well, so the target is larger than the symbol.
        const int side = int(kRemoveGlyph) + 2 * kControlPad;
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QStringLiteral("Remove tile"));
        setAccessibleName(QStringLiteral("Remove tile"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        editcontrols::paintRemove(
            *this, p, QRectF(kControlPad, kControlPad, kRemoveGlyph, kRemoveGlyph), isDown());
    }
};

// The style menu's label: the current style's symbol and an up-down chevron, white on a small
// pill of the tile's colour at 85 %, with 8 points of room around the pill.
class StylePill final : public QToolButton {
public:
    explicit StylePill(EditOverlay* overlay) : QToolButton(overlay), overlay_(overlay) {
        setPopupMode(QToolButton::InstantPopup);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Style"));
        // sizeHint() uses constants alone, so it can be called while the pill is still being
        // constructed.
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override {
        // Across: 8 + 8 + 11 + 4 + 8 + 8 + 8 = 55. Down: 8 + 5 + 11 + 5 + 8 = 37. Without the
        // outer room the painted pill is 39 by 21. paintEvent() repeats these offsets, so both
        // must change together.
        return QSize(kControlPad + 8 + kSymbol + 4 + kChevron + 8 + kControlPad,
                     kControlPad + 5 + kSymbol + 5 + kControlPad);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF pill =
            QRectF(rect()).adjusted(kControlPad, kControlPad, -kControlPad, -kControlPad);
        p.fillPath(roundedPath(pill, 7), resolveColor(*this, overlay_->tileColor(), 0.85));
        const QColor white = isDown() ? QColor(255, 255, 255, 200) : QColor(Qt::white);
        platform::Symbols::paint(p, QRectF(pill.left() + 8, pill.top() + 5, kSymbol, kSymbol),
                                 dashboard::styleSymbolName(overlay_->currentStyle()), white);
        // The chevron is smaller than the style symbol and is centred on it: (11 - 8) / 2 puts it
        // 1.5 points lower.
        platform::Symbols::paint(
            p,
            QRectF(pill.left() + 8 + kSymbol + 4, pill.top() + 5 + (kSymbol - kChevron) / 2.0,
                   kChevron, kChevron),
            QStringLiteral("chevron.up.chevron.down"), white);
    }

private:
    static constexpr int kSymbol = int(kCaption2);
    static constexpr int kChevron = 8;
    EditOverlay* overlay_;
};

// One width option: its symbol, white on the tile's colour when selected, otherwise in the
// tile's colour at 85 %.
class WidthButton final : public QAbstractButton {
public:
    WidthButton(EditOverlay* overlay, const dashboard::WidthOption& option, QWidget* parent)
        : QAbstractButton(parent), overlay_(overlay), option_(option) {
        setFixedSize(28, 20);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QStringLiteral("Set width to ") + option.label);
        setAccessibleName(option.label);
    }
    // Asked of the overlay at each paint and not stored, so after a width change a repaint is
    // enough to move the selection.
    bool isSelected() const { return overlay_->selectedWidthSlots() == option_.slotCount; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const theme::ColorPair color = overlay_->tileColor();
        editcontrols::paintWidthChoice(*this, p, QRectF(rect()),
                                       QRectF(rect()).adjusted(8, 4, -8, -4), option_.icon, color,
                                       isSelected(), isDown());
    }

private:
    EditOverlay* overlay_;
    dashboard::WidthOption option_;
};

// The width buttons on a plate of the regular material with a thin rim of the tile's colour,
// 8 points of room around the plate. A press between the buttons stays here.
class WidthSelector final : public QWidget {
public:
    explicit WidthSelector(EditOverlay* overlay) : QWidget(overlay), overlay_(overlay) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        editcontrols::paintWidthPlate(
            *this, p,
            QRectF(rect()).adjusted(kControlPad + 0.25, kControlPad + 0.25, -kControlPad - 0.25,
                                    -kControlPad - 0.25),
            overlay_->tileColor());
    }
    // A plain QWidget ignores mouse events, which then go on to its parent, here the overlay and
    // next the cell. Accepting press, move and release keeps a near miss between two buttons from
    // reaching the tile.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    EditOverlay* overlay_;
};

}  // namespace

EditOverlay::EditOverlay(TileCell* cell, remote::RemoteTileLayout& layout,
                         std::function<int()> slotsPerRow, std::function<void()> changed)
    : QWidget(cell),
      cell_(cell),
      layout_(&layout),
      slotsPerRow_(std::move(slotsPerRow)),
      changed_(std::move(changed)) {
    setObjectName(QStringLiteral("tileEditOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);

    remove_ = new RemoveTileButton(this);
    connect(remove_, &QAbstractButton::clicked, this, [this] {
        // The tile's cell goes with it; the grid deletes it later, after this click.
        if (layout_)
            layout_->hideTile(key());
    });

    style_ = new StylePill(this);
    QMenu* menu = remoteediting::makeKitMenu(style_);
    menu->setObjectName(QStringLiteral("styleMenu"));
    style_->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &EditOverlay::rebuildStyleMenu);
    // Filled once here, so that styleMenu() has entries before the first opening. Each opening
    // fills it again.
    rebuildStyleMenu();

    selector_ = new WidthSelector(this);
    int x = kControlPad + 3;
    for (const dashboard::WidthOption& option : dashboard::widthOptions()) {
        auto* button = new WidthButton(this, option, selector_);
        button->move(x, kControlPad + 3);
        x += button->width() + 2;
        widthButtons_.append(button);
        // Copied for the lambda, which outlives the loop's reference to the option.
        const TileSize size = option.size;
        connect(button, &QAbstractButton::clicked, this, [this, size] {
            // The selected width is written again too.
            if (!layout_)
                return;
            // The layout is written before the callback runs, so whatever the callback does can
            // read the new width. sync() comes last and repaints the selection.
            layout_->setTileSize(size, key());
            if (changed_)
                changed_();
            sync();
        });
    }
    // After the loop x includes the gap of 2 behind the last button, which is taken off before the
    // inner margin of 3 and the outer room of 8 are added. With three buttons x ends at 11 + 3 *
    // 30 = 101 and the selector is 110 wide; its height is 8 + 3 + 20 + 3 + 8 = 42.
    selector_->setFixedSize(x - 2 + 3 + kControlPad, kControlPad + 3 + 20 + 3 + kControlPad);

    appear_ = new SpringAnimation(
        {remoteediting::kEditSpringResponse, 1.0}, [this](double t) { applyAppear(t); }, this);
    // Takes over the layout's present state without animating, so a cell made in the middle of
    // editing has its controls at once.
    shown_ = layout.isEditingDashboard();
    appear_->jumpTo(shown_ ? 1 : 0);
    setVisible(shown_);
    connect(&layout, &remote::RemoteTileLayout::isEditingDashboardChanged, this,
            [this] { setShown(layout_ && layout_->isEditingDashboard()); });

    // The overlay is a child placed by hand, so it has to learn of changes to its cell this way.
    cell_->installEventFilter(this);
    // These two come last: sync() and the resize handling use the remove button, the style pill
    // and the selector, which must exist by then.
    place();
    sync();
}

RTileKey EditOverlay::key() const {
    return cell_->key();
}

QMenu* EditOverlay::styleMenu() const {
    return style_->menu();
}

TileStyleVariant EditOverlay::currentStyle() const {
    // Without a layout the tile's default style is reported, as selectedWidthSlots() does for the
    // default size.
    return layout_ ? layout_->tileVariant(key()) : remote::defaultTileVariant(key());
}

int EditOverlay::selectedWidthSlots() const {
    return dashboard::slotCount(layout_ ? layout_->tileSize(key())
                                        : remote::defaultTileSize(key()));
}

theme::ColorPair EditOverlay::tileColor() const {
    return cell_->card()->cardColor();
}

double EditOverlay::appearProgress() const {
    return appear_->value();
}

void EditOverlay::sync() {
    // Width choices need at least two slots in a row; a missing callback hides them too. This has
    // to come before placing, because placeStyleAndWidth() asks whether the selector is hidden.
    selector_->setVisible(slotsPerRow_ && slotsPerRow_() >= 2);
    placeStyleAndWidth();
    // The header band is painted from the places just worked out. The pill and the width buttons
    // read style, size and colour from the overlay while painting, so they are repainted with it.
    update();
    style_->update();
    for (QAbstractButton* button : widthButtons_)
        button->update();
}

void EditOverlay::setShown(bool shown) {
    if (shown == shown_)
        return;
    shown_ = shown;
    const double target = shown ? 1 : 0;
    // Position, style and width are brought up to date before the first visible frame.
    if (shown) {
        place();
        sync();
    }
    // A cell that is not visible gets the end state directly, even if its window is on screen.
    if (!animates(this) || !cell_->isVisible()) {
        appear_->jumpTo(target);
        applyAppear(target);
        return;
    }
    // While leaving, the controls take no clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // The present value is applied before the spring moves. For an overlay about to appear from 0
    // this attaches the effect and shows the widget, so nothing flashes at full strength.
    applyAppear(appear_->value());
    appear_->animateTo(target);
}

void EditOverlay::applyAppear(double progress) {
    auto* effect = dynamic_cast<AppearEffect*>(graphicsEffect());
    // The effect exists only while the overlay is partly in; once fully in, the controls are drawn
    // without it.
    if (progress >= 1) {
        if (effect)
            setGraphicsEffect(nullptr);
    } else {
        if (!effect) {
            effect = new AppearEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setProgress(std::max(0.0, progress));
    }
    // As in Fader, 0 means gone only when the overlay is not wanted, since appearing starts at 0
    // as well. Clicks are let in again after hiding, so the block set for leaving does not last
    // into the next showing.
    if (progress <= 0 && !shown_) {
        hide();
        setGraphicsEffect(nullptr);
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    } else if (shown_) {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        if (isHidden())
            show();
    }
}

void EditOverlay::rebuildStyleMenu() {
    QMenu* menu = style_->menu();
    // Entries are made anew because the disabled one follows the current style and the symbols
    // follow the current appearance. A choice therefore does not have to update the open menu; the
    // next opening does that.
    menu->clear();
    const QColor ink = appPalette(darkAppearance(*this)).color(QPalette::Text);
    const TileStyleVariant current = currentStyle();
    for (TileStyleVariant style : remote::styleOptions(key())) {
        QAction* action =
            menu->addAction(platform::Symbols::icon(dashboard::styleSymbolName(style), ink),
                            dashboard::styleMenuTitle(style));
        action->setData(dashboard::toRaw(style));
        action->setProperty("symbol", dashboard::styleSymbolName(style));
        // The style in use is shown but cannot be chosen again.
        action->setEnabled(style != current);
        connect(action, &QAction::triggered, this, [this, style] {
            if (!layout_)
                return;
            layout_->setTileVariant(style, key());
            if (changed_)
                changed_();
            sync();
        });
    }
}

void EditOverlay::place() {
    // Over the card itself, inside the room its shadows take (the card fills the cell).
    setGeometry(cell_->rect().marginsRemoved(SoftTile::shadowMargins()));
    // Keeps the controls above the cell's other children, the card among them.
    raise();
}

bool EditOverlay::eventFilter(QObject* watched, QEvent* event) {
    // The cell's events are only watched: the base class call returns false, so the cell still
    // handles them. A layout request is followed too, as the card's header or content may move
    // without the cell changing size.
    if (watched == cell_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
                             event->type() == QEvent::LayoutRequest)) {
        place();
        sync();
    }
    return QWidget::eventFilter(watched, event);
}

void EditOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The button's own room of 8 points sets its symbol in from the corner, so the button itself
    // goes to the origin.
    remove_->move(0, 0);
    placeStyleAndWidth();
}

void EditOverlay::placeStyleAndWidth() {
    const TileCard* card = cell_->card();
    // isHidden() tells whether sync() hid the selector itself. isVisible() would also be false
    // while the whole overlay is hidden, and the controls would be placed as if there were no
    // width choice. The result is kept in places_ for paintEvent().
    editcontrols::placeEditControlsOver(places_, *this, *style_, *selector_, !selector_->isHidden(),
                                        *card, card->headerRect(), card->content(), 0, kControlPad);
}

void EditOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    editcontrols::paintHeaderBand(*this, p, places_);
}

}  // namespace remotetiles

}  // namespace velnor::ui
