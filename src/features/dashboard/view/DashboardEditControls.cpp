/*
 * Draws and drives the controls for editing the dashboard: a bar with an Edit/Done button, a
 * layout menu and an add button, and a balloon-shaped popover offering zones to add. The editor
 * holds the state: the Edit/Done and add buttons only change it, and its signals come back to
 * applyEditing and applyShowAddPicker, which update the widgets. One spring value fades and slides
 * the two symbol buttons together. The popover is rebuilt, sized, placed and shown in that order,
 * and its hide event reports back to the editor, so both agree however it was closed.
 */
#include "features/dashboard/view/DashboardEditControls.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QVBoxLayout>

#include "features/dashboard/view/DashboardEditor.h"
#include "kit/ControlAccent.h"
#include "kit/KitColors.h"
#include "kit/PopoverShape.h"
#include "kit/Spring.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/gui/Symbols.h"
#include "zones/DashboardLayout.h"
#include "zones/ZoneStatus.h"

namespace velnor::ui {

using dashboard::DashboardZone;

namespace {

const theme::ColorPair kPopoverRim(theme::Color{0, 0, 0, 0.14}, theme::Color{1, 1, 1, 0.14});
// Taken from the top of the popover's own height: the layout's top margin and the body of the
// balloon both start below it.
constexpr int kArrowHeight = 8;
constexpr int kArrowHalfWidth = 10;
constexpr double kPopoverRadius = 10;
const theme::ColorPair kHoverFill(theme::Color{0, 0, 0, 0.06}, theme::Color{1, 1, 1, 0.08});
const theme::ColorPair kDestructiveRed(0xFF3B30, 0xFF453A);

// A menu whose destructive items read in red (their text and icon) until they are highlighted.
class RoleMenu final : public QMenu {
public:
    using QMenu::QMenu;

    // The role travels as a dynamic property on the action, so a plain QAction is enough and
    // initStyleOption can find it again when the item is drawn.
    QAction* addDestructiveAction(const QIcon& icon, const QString& text) {
        QAction* action = addAction(icon, text);
        action->setProperty(kDestructive, true);
        return action;
    }
    static bool isDestructive(const QAction* action) {
        return action && action->property(kDestructive).toBool();
    }

protected:
    // Only the normal text roles are recoloured. The highlighted-text role stays as the style set
    // it, and a disabled item returns early so that it keeps its disabled look.
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
        QMenu::initStyleOption(option, action);
        if (!isDestructive(action) || !action->isEnabled())
            return;
        // The red in its readable text form on the menu.
        const QColor red = textColor(*this, kDestructiveRed, font());
        for (QPalette::ColorRole role :
             {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
            // Set in both groups, so the red does not depend on whether the style draws the item
            // as part of the active window.
            option->palette.setColor(QPalette::Active, role, red);
            option->palette.setColor(QPalette::Inactive, role, red);
        }
    }

private:
    static constexpr const char* kDestructive = "velnorDestructiveRole";
};

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A toolbar button showing one symbol, with a soft fill under the pointer.
class SymbolToolButton final : public QToolButton {
public:
    SymbolToolButton(const QString& symbol, QWidget* parent)
        : QToolButton(parent), symbol_(symbol) {
        setAttribute(Qt::WA_Hover);  // repaints as the pointer comes and goes
        setFixedSize(28, 28);
        setAutoRaise(true);
        setFocusPolicy(Qt::TabFocus);
    }
    // 0: faded out and moved towards the trailing edge; 1: in place.
    void setReveal(double reveal) {
        // Stored without a limit: painting clamps only the opacity, while the shift follows the
        // raw value. At 0.5 the button is half opaque and 6 pixels to the right; at 0 it is
        // invisible and 12 pixels to the right.
        reveal_ = reveal;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(std::clamp(reveal_, 0.0, 1.0));
        p.translate((1 - reveal_) * 12, 0);
        if (underMouse() || isDown())
            p.fillPath(roundedPath(QRectF(rect()), 6), resolveColor(*this, kHoverFill));
        platform::Symbols::paint(p, QRectF(rect()).adjusted(5, 5, -5, -5), symbol_,
                                 resolveColor(*this, secondaryLabelColor(), isDown() ? 1.0 : 0.9));
    }

private:
    QString symbol_;
    double reveal_ = 1;
};

// The Edit/Done text button: semibold while editing.
class TextToolbarButton final : public QPushButton {
public:
    explicit TextToolbarButton(QWidget* parent) : QPushButton(parent) {
        setAttribute(Qt::WA_Hover);  // repaints as the pointer comes and goes
        setFlat(true);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::ArrowCursor);
    }
    // The width follows the current text and font, with 10 pixels on each side, so whoever changes
    // either must call updateGeometry() for the row to make room.
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return QSize(fm.horizontalAdvance(text()) + 20, 28);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown())
            p.fillPath(roundedPath(QRectF(rect()), 6), resolveColor(*this, kHoverFill));
        p.setFont(font());
        // In the active palette's accent, as text that reads.
        p.setPen(linkColor(*this));
        p.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus())
            paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 6, *this);
    }
};

// One zone of the add grid: its symbol over its title, tinted in the zone's colour.
class AddWidgetEntry final : public QAbstractButton {
public:
    // Keeps a reference to the editor, from which each paint takes the theme for the zone's
    // colour, so the editor must outlive the entry.
    AddWidgetEntry(DashboardZone zone, DashboardEditor& editor, QWidget* parent)
        : QAbstractButton(parent), zone_(zone), editor_(editor) {
        setAttribute(Qt::WA_Hover);  // repaints as the pointer comes and goes
        setText(dashboard::zoneTitle(zone));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Lets a grid column become narrower than its title, which is cut with an ellipsis when
        // painted.
        setMinimumWidth(10);
    }
    DashboardZone zone() const { return zone_; }
    // The height adds up the parts that paintEvent places: 10 above, a 20 pixel symbol, a gap of
    // 6, a 14 pixel title line and 10 below, 60 in all. Change both together.
    QSize sizeHint() const override { return QSize(84, 10 + kSymbol + 6 + 14 + 10); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const theme::ColorPair color = dashboard::zoneColor(zone_, editor_.theme());
        // Half a pixel in on each side, so the one-pixel outline falls on whole pixels instead of
        // being smeared over two.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.fillPath(roundedPath(box, 10), resolveColor(*this, color, isDown() ? 0.16 : 0.08));
        p.setPen(QPen(resolveColor(*this, color, underMouse() ? 0.4 : 0.2), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(roundedPath(box, 10));
        platform::Symbols::paint(p, QRectF((width() - kSymbol) / 2.0, 10, kSymbol, kSymbol),
                                 dashboard::zoneSymbolName(zone_), resolveColor(*this, color));
        p.setFont(tilefont::make(tilefont::kCaption2, QFont::Medium));
        p.setPen(resolveColor(*this, primaryLabelColor()));
        p.drawText(QRectF(2, 10 + kSymbol + 6, width() - 4, 14), Qt::AlignCenter,
                   p.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 4));
    }

private:
    static constexpr int kSymbol = 20;
    DashboardZone zone_;
    DashboardEditor& editor_;
};

// A one-pixel line across the popover.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), resolveColor(*this, kPopoverRim));
    }
};

}  // namespace

// Popover --------------------------------------------------------------------------------------

AddWidgetPopover::AddWidgetPopover(DashboardEditor& editor, QWidget* parent)
    : QFrame(parent, Qt::Popup), editor_(&editor) {
    setObjectName(QStringLiteral("addWidgetPopover"));
    setMinimumWidth(300);
    // An opaque window cut to the balloon until told the desktop composites.
    preparePopoverWindow(*this, nullptr);
    auto* column = new QVBoxLayout(this);
    // The top margin is 24: the usual 16 plus the 8 that the arrow occupies above the body.
    column->setContentsMargins(16, 16 + kArrowHeight, 16, 16);
    column->setSpacing(0);
    auto* title = new TileText(QStringLiteral("Add Widget"), tilefont::make(13, QFont::DemiBold),
                               primaryLabelColor(), this);
    auto* note = new TileText(QStringLiteral("Tap any tile to add it — duplicates are allowed."),
                              tilefont::make(tilefont::kCaption), secondaryLabelColor(), this);
    // 12 points between the parts, and 2 more under the headline.
    column->addWidget(title);
    column->addSpacing(14);
    column->addWidget(note);
    column->addSpacing(12);
    column->addWidget(new Divider(this));
    column->addSpacing(12);
    // The entries have a container of their own, so rebuildEntries can empty its layout without
    // touching the headline, note and divider.
    grid_ = new QWidget(this);
    auto* gridLayout = new QGridLayout(grid_);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(8);
    gridLayout->setVerticalSpacing(10);
    for (int c = 0; c < 3; ++c)
        gridLayout->setColumnStretch(c, 1);
    column->addWidget(grid_);
    rebuildEntries();
}

// The cast holds because rebuildEntries puts nothing but AddWidgetEntry objects into the list.
QList<DashboardZone> AddWidgetPopover::entryZones() const {
    QList<DashboardZone> zones;
    for (QAbstractButton* entry : entries_)
        zones.append(static_cast<AddWidgetEntry*>(entry)->zone());
    return zones;
}

// Brings the grid in line with the zones the editor offers now. When the same zones are offered in
// the same order, the existing buttons stay.
void AddWidgetPopover::rebuildEntries() {
    if (!editor_)
        return;
    const QList<DashboardZone> offered = editor_->offeredZones();
    if (offered == entryZones() && !entries_.isEmpty())
        return;
    // Deletion waits for the event loop, so a button that is still delivering an event is not
    // destroyed under its own handler.
    for (QAbstractButton* entry : entries_)
        entry->deleteLater();
    entries_.clear();
    auto* gridLayout = static_cast<QGridLayout*>(grid_->layout());
    // takeAt() hands over the layout item, which must be deleted here. That does not delete the
    // button it wraps, which the loop above has already dealt with.
    while (QLayoutItem* item = gridLayout->takeAt(0))
        delete item;
    int i = 0;
    for (DashboardZone zone : offered) {
        auto* entry = new AddWidgetEntry(zone, *editor_, grid_);
        connect(entry, &QAbstractButton::clicked, this, [this, zone] {
            if (!editor_)
                return;
            editor_->addTile(zone);
            // The popover is not hidden directly: the editor's change signal reaches
            // applyShowAddPicker in the bar, which hides it.
            editor_->setShowAddPicker(false);
        });
        // Fills rows of three from the left: the fifth zone has index 4 and lands in row 1, column
        // 1, both counted from zero.
        gridLayout->addWidget(entry, i / 3, i % 3);
        entries_.append(entry);
        ++i;
    }
}

void AddWidgetPopover::popUp(QWidget* anchor) {
    rebuildEntries();
    // The placement below uses width() and height(), so the size must be settled for the current
    // entries first.
    adjustSize();
    const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height() + 4));
    QPoint at(below.x() - width() / 2, below.y());
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // Example: on an area from 0 to 1919, a 300 wide popover centred on 1850 would start at
        // 1700 and is moved back to 1619; its arrow then sits at 231 instead of 150. The inner max
        // keeps the upper limit from falling below the lower one, which std::clamp requires, when
        // the popover is larger than the area.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
    // The arrow points at the anchor's centre, however the balloon was kept on the screen (and
    // wherever the window system placed it).
    setArrowX(below.x() - mapToGlobal(QPoint(0, 0)).x());
}

void AddWidgetPopover::setArrowX(int x) {
    // Keeps the whole base of the arrow off the rounded corners: 10 + 10 = 20, so in a 300 wide
    // popover the tip stays between 20 and 280. The window shape is cut again afterwards because
    // it includes the arrow.
    const int edge = int(kPopoverRadius) + kArrowHalfWidth;
    arrowX_ = std::clamp(x, edge, std::max(edge, width() - edge));
    shapePopoverWindow(*this, balloon());
    update();
}

// The single outline used for both the window shape and the painting, so the two always match. A
// negative arrowX_ means that no position has been set yet, and the arrow is centred.
QPainterPath AddWidgetPopover::balloon() const {
    const double x = arrowX_ >= 0 ? arrowX_ : width() / 2.0;
    QPainterPath body;
    body.addRoundedRect(QRectF(0, kArrowHeight, width(), height() - kArrowHeight), kPopoverRadius,
                        kPopoverRadius);
    QPainterPath arrow;
    // The base reaches one pixel into the body, so the two shapes overlap and unite into one
    // outline with no rim line between arrow and body.
    arrow.moveTo(x - kArrowHalfWidth, kArrowHeight + 1);
    arrow.lineTo(x, 0);
    arrow.lineTo(x + kArrowHalfWidth, kArrowHeight + 1);
    arrow.closeSubpath();
    return body.united(arrow).simplified();
}

void AddWidgetPopover::setWindowCompositing(const platform::WindowCompositing* compositing) {
    preparePopoverWindow(*this, compositing);
    // Preparing the window comes first; the balloon shape is then applied again for the new kind
    // of window.
    shapePopoverWindow(*this, balloon());
}

void AddWidgetPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = balloon();
    p.fillPath(shape, resolveColor(*this, popoverColor()));
    p.setPen(QPen(resolveColor(*this, kPopoverRim), 1));
    // The rim along the inside of the edge, so the mask never cuts it.
    p.setClipPath(shape);
    p.drawPath(shape);
}

void AddWidgetPopover::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The outline depends on the size, so each resize limits the arrow to the new width and cuts
    // the window again. Before a first position is set, the arrow goes to the middle.
    setArrowX(arrowX_ >= 0 ? arrowX_ : width() / 2);
}

// Qt closes a popup by itself on an outside click, so the editor has to be told here, or it would
// go on holding the picker as open. If this leads back to applyShowAddPicker, nothing more
// happens, as the popover is no longer visible.
void AddWidgetPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // Closed by a click elsewhere, Escape or a choice.
    if (editor_)
        editor_->setShowAddPicker(false);
}

// Bar ------------------------------------------------------------------------------------------

DashboardEditBar::DashboardEditBar(DashboardEditor& editor, QWidget* parent)
    : ScreenBar(QStringLiteral("Dashboard"), parent),
      editor_(editor),
      prompts_(dashboard::LayoutFilePrompts::system()) {
    setObjectName(QStringLiteral("dashboardEditBar"));
    QHBoxLayout* row = trailingLayout();

    layoutButton_ = new SymbolToolButton(QStringLiteral("ellipsis.circle"), this);
    layoutButton_->setToolTip(QStringLiteral("Layout actions"));
    layoutButton_->setAccessibleName(QStringLiteral("Layout actions"));
    layoutButton_->setPopupMode(QToolButton::InstantPopup);
    // The button is the parent because setMenu() does not take ownership.
    auto* menu = new RoleMenu(layoutButton_);
    const QColor iconColor = resolveColor(*this, primaryLabelColor());
    QAction* exportAction =
        menu->addAction(platform::Symbols::icon(QStringLiteral("square.and.arrow.up"), iconColor),
                        QStringLiteral("Export Layout…"));
    QAction* importAction =
        menu->addAction(platform::Symbols::icon(QStringLiteral("square.and.arrow.down"), iconColor),
                        QStringLiteral("Import Layout…"));
    menu->addSeparator();
    QAction* resetAction =
        menu->addDestructiveAction(platform::Symbols::icon(QStringLiteral("arrow.counterclockwise"),
                                                           resolveColor(*this, kDestructiveRed)),
                                   QStringLiteral("Reset Layout"));
    // The panels run modally: start them once the menu has closed.
    connect(exportAction, &QAction::triggered, this, [this] {
        // A zero timeout runs on a later turn of the event loop. With the bar as context, the call
        // is dropped if the bar is destroyed before then.
        QTimer::singleShot(
            0, this, [this] { dashboard::exportLayout(window(), editor_.store(), prompts_); });
    });
    connect(importAction, &QAction::triggered, this, [this] {
        QTimer::singleShot(
            0, this, [this] { dashboard::importLayout(window(), editor_.store(), prompts_); });
    });
    connect(resetAction, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, [this] { editor_.store().resetLayout(); }); });
    layoutButton_->setMenu(menu);
    row->addWidget(layoutButton_);

    addButton_ = new SymbolToolButton(QStringLiteral("plus.circle"), this);
    addButton_->setToolTip(QStringLiteral("Add a tile (or duplicate an existing one)"));
    addButton_->setAccessibleName(QStringLiteral("Add a tile"));
    // Only sets the editor's state; applyShowAddPicker opens the popover in answer to its signal.
    connect(addButton_, &QToolButton::clicked, this, [this] { editor_.setShowAddPicker(true); });
    row->addWidget(addButton_);

    editButton_ = new TextToolbarButton(this);
    connect(editButton_, &QPushButton::clicked, this, [this] { editor_.toggleEditing(); });
    row->addWidget(editButton_);

    popover_ = new AddWidgetPopover(editor_, this);

    // Both buttons take their reveal from this one value, so they move in step. The casts rely on
    // both having been created as SymbolToolButton above.
    reveal_ = new SpringAnimation(
        {0.2, 1.0},
        [this](double t) {
            static_cast<SymbolToolButton*>(layoutButton_)->setReveal(t);
            static_cast<SymbolToolButton*>(addButton_)->setReveal(t);
        },
        this);
    connect(reveal_, &QAbstractAnimation::finished, this, [this] {
        // Asks the editor for the state now instead of remembering a target, so a toggle made
        // during the animation ends with the right visibility. Buttons that have faded out are
        // hidden here, and clicks are let through again for their next showing.
        const bool editing = editor_.isEditing();
        for (QToolButton* button : {layoutButton_, addButton_}) {
            button->setVisible(editing);
            button->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        }
    });

    connect(&editor_, &DashboardEditor::editingChanged, this, &DashboardEditBar::applyEditing);
    connect(&editor_, &DashboardEditor::showAddPickerChanged, this,
            &DashboardEditBar::applyShowAddPicker);
    // Sets the starting state. It must come after the buttons and the spring exist, and as the bar
    // is not visible yet, it jumps there without animating.
    applyEditing(editor_.isEditing());
}

QMenu* DashboardEditBar::layoutMenu() const {
    return layoutButton_->menu();
}

void DashboardEditBar::applyEditing(bool editing) {
    const double target = editing ? 1 : 0;
    // With reduced motion, or while nobody can see the bar, the end state is set at once,
    // visibility included.
    if (reduceMotion(*this) || !isVisible()) {
        reveal_->jumpTo(target);
        layoutButton_->setVisible(editing);
        addButton_->setVisible(editing);
    } else {
        // Leaving, the buttons stay while they fade but take no more clicks.
        for (QToolButton* button : {layoutButton_, addButton_}) {
            button->setAttribute(Qt::WA_TransparentForMouseEvents, !editing);
            // Takes over the spring's present value before showing, so a hidden button does not
            // appear fully revealed for a frame, and a reversed animation goes on from where it
            // was.
            static_cast<SymbolToolButton*>(button)->setReveal(reveal_->value());
            button->show();
        }
        reveal_->animateTo(target);
    }
    editButton_->setText(editing ? QStringLiteral("Done") : QStringLiteral("Edit"));
    editButton_->setFont(tilefont::make(13, editing ? QFont::DemiBold : QFont::Normal));
    // "Done" in semibold and "Edit" in normal weight differ in width, so the row has to ask for
    // the size hint again.
    editButton_->updateGeometry();
}

void DashboardEditBar::applyShowAddPicker(bool show) {
    // The popover is placed against the add button, so it opens only while that button is visible.
    // Checking the popover's own visibility makes repeated signals harmless.
    if (show && !popover_->isVisible() && addButton_->isVisible())
        popover_->popUp(addButton_);
    else if (!show && popover_->isVisible())
        popover_->hide();
}

}  // namespace velnor::ui
