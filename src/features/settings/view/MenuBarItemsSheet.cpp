/*
 * Shows the tray items as rows that can be dragged into another order or switched off. A click on
 * a switch or a drop on a row goes to the choices object, and the sheet listens for changes to the
 * two stored keys; syncRows then copies the stored order and hidden set back into the rows. Rows
 * stand for positions, not items, so a reorder refills the existing widgets instead of moving
 * them. The sheet also holds what a drag shares between rows: the target row, and a flag that
 * holds back row deletion while the drag runs.
 */
#include "features/settings/view/MenuBarItemsSheet.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "kit/ConfirmationSheet.h"
#include "kit/HardwareWidgets.h"
#include "kit/KitColors.h"
#include "kit/SettingsKit.h"
#include "kit/TextColors.h"
#include "kit/ToggleSwitch.h"
#include "platform/UserDefaults.h"
#include "platform/gui/Symbols.h"
#include "theme/ThemeService.h"

namespace velnor::settings {

using ui::MenuBarItem;
using ui::resolveColor;
using ui::hw::TextLine;
using ui::hw::Tint;

// --- Rows ----------------------------------------------------------------------------------------

namespace {

// Sizes of the glyphs as drawn. Each is centred in its own frame, and the frame's width, not the
// glyph's, moves the layout along.
constexpr double kHandleSize = 11;
constexpr double kSymbolSize = 13;
constexpr double kLabelSize = 13;
constexpr double kCornerRadius = 8;
constexpr double kDropBarHeight = 2;
constexpr double kDropBarOpacity = 0.7;
constexpr double kRowFillOpacity = 0.08;

// sizeHint, paintEvent and dragPreview all take the font from here, so the widths they measure fit
// the text they draw.
QFont labelFont() {
    return ui::hw::font::make(kLabelSize);
}

QColor tertiaryColor(const QWidget& widget) {
    return Tint::tertiary().resolve(widget, nullptr);
}

}  // namespace

// The position is the row's index in the sheet's list. It stays right because syncRows adds and
// removes rows only at the end; the item shown there changes through setContent.
MenuBarItemRow::MenuBarItemRow(MenuBarItemsSheet& sheet, int position, QWidget* parent)
    : QWidget(parent), sheet_(sheet), position_(position) {
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::OpenHandCursor);
    switch_ = new ui::ToggleSwitch({}, std::nullopt, this);
    switch_->setControlSize(ui::ToggleSwitch::ControlSize::mini);
    switch_->resize(switch_->sizeHint());
    // Only the user's flip writes; a switch moved by the store is toggled, not clicked.
    connect(switch_, &QAbstractButton::clicked, this,
            [this](bool on) { sheet_.choices().setVisible(item_, on); });
    // Passing the row's own starting values sets the names and the switch; the comparison in
    // setContent then finds nothing new and skips the repaint.
    setContent(item_, visible_);
}

void MenuBarItemRow::setContent(MenuBarItem item, bool visible) {
    const QString name = MenuBarItemsSheet::label(item);
    setAccessibleName(name);
    switch_->setAccessibleName(QStringLiteral("Show %1").arg(name));
    // The switch is compared apart from visible_, because after a click it already shows the new
    // state while visible_ still holds the old one until the store's change arrives.
    if (switch_->isChecked() != visible)
        switch_->setChecked(visible);
    if (item_ == item && visible_ == visible)
        return;
    item_ = item;
    visible_ = visible;
    update();
}

// Asks the sheet instead of keeping a flag, so two rows can never show the bar at the same time.
bool MenuBarItemRow::showsDropBar() const {
    return sheet_.dragTargetRow() == position_;
}

// The width adds up what paintEvent lays out from left to right: padding, handle, gap, symbol,
// gap, label, gap, switch, padding. A change to one needs the same change in the other.
QSize MenuBarItemRow::sizeHint() const {
    const QFontMetrics fm(labelFont());
    const int content = std::max(fm.height(), ui::ToggleSwitch::kMiniTrackSize.height());
    return QSize(kPaddingH * 2 + kHandleFrame + kSymbolFrame + 2 * kSpacing +
                     fm.horizontalAdvance(MenuBarItemsSheet::label(item_)) + kSpacing +
                     switch_->sizeHint().width(),
                 content + 2 * kPaddingV);
}

// The row may become narrower than its hint because paintEvent shortens the label with an
// ellipsis; the height does not give way.
QSize MenuBarItemRow::minimumSizeHint() const {
    return QSize(120, sizeHint().height());
}

void MenuBarItemRow::resizeEvent(QResizeEvent* event) {
    const QSize s = switch_->sizeHint();
    // The switch's track ends at the row's padding; its focus room reaches into it.
    const int room = (s.width() - ui::ToggleSwitch::kMiniTrackSize.width()) / 2;
    // If the switch's hint is 6 wider than its track, room is 3: the widget moves 3 to the right,
    // past the padding line, and the track centred in it ends exactly on that line.
    switch_->setGeometry(width() - kPaddingH - s.width() + room, (height() - s.height()) / 2,
                         s.width(), s.height());
    QWidget::resizeEvent(event);
}

void MenuBarItemRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF area(rect());
    QPainterPath shape;
    shape.addRoundedRect(area, kCornerRadius, kCornerRadius);
    p.fillPath(shape, resolveColor(*this, ui::secondaryLabelColor(), kRowFillOpacity));

    const double cy = area.center().y();
    // x walks from left to right: each glyph is centred in its frame, then x moves on by that
    // frame and one gap.
    double x = kPaddingH;
    platform::Symbols::paint(p,
                             QRectF(x + (kHandleFrame - kHandleSize) / 2, cy - kHandleSize / 2,
                                    kHandleSize, kHandleSize),
                             QStringLiteral("line.3.horizontal"), tertiaryColor(*this));
    x += kHandleFrame + kSpacing;

    const QFont font = labelFont();
    // A hidden item's name in the secondary grey's readable form on the row's tint.
    const QColor ink = visible_ ? resolveColor(*this, ui::primaryLabelColor())
                                : ui::textColorOnTintOnAnySurface(*this, ui::secondaryLabelColor(),
                                                                  ui::secondaryLabelColor(),
                                                                  kRowFillOpacity, font);
    platform::Symbols::paint(p,
                             QRectF(x + (kSymbolFrame - kSymbolSize) / 2, cy - kSymbolSize / 2,
                                    kSymbolSize, kSymbolSize),
                             MenuBarItemsSheet::symbolName(item_),
                             visible_ ? resolveColor(*this, ui::appAccentColor())
                                      : resolveColor(*this, ui::secondaryLabelColor()));
    x += kSymbolFrame + kSpacing;

    // The label ends one gap before the switch. In a very narrow row that point can lie left of x,
    // so the width is held at 0 instead of going negative.
    const double labelRight = switch_->geometry().left() - kSpacing;
    const QRectF labelRect(x, 0, std::max(0.0, labelRight - x), area.height());
    p.setFont(font);
    p.setPen(ink);
    p.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(MenuBarItemsSheet::label(item_), Qt::ElideRight,
                                              labelRect.width()));

    // Drawn last, over the row's fill. Its height equals the strip of 2 that setDragTargetRow
    // repaints, so a thicker bar needs a taller strip there.
    if (showsDropBar()) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(0, 0, area.width(), kDropBarHeight), 1, 1);
        p.fillPath(bar, resolveColor(*this, ui::appAccentColor(), kDropBarOpacity));
    }
}

QPixmap MenuBarItemRow::dragPreview() const {
    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    const QString text = MenuBarItemsSheet::label(item_);
    // Padding of 10 at both ends, with a gap of 6 between symbol and text; the drawing below uses
    // the same figures.
    const double w = 10 + kSymbolFrame + 6 + fm.horizontalAdvance(text) + 10;
    const double h = std::max(double(kSymbolFrame), fm.height()) + 12;
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels: 100 × 30 at a ratio of 2 gives 200 × 60. Once the
    // ratio is set, the painter works in logical units again.
    QPixmap pixmap(QSizeF(w * dpr, h * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined; without this fill the corners outside the rounded shape
    // could show garbage.
    pixmap.fill(Qt::transparent);

    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 7, 7);
    p.fillPath(shape, resolveColor(*this, ui::pageColor(), 0.92));
    p.setPen(QPen(resolveColor(*this, ui::secondaryLabelColor(), 0.25), 0.5));
    p.drawPath(shape);
    // Full accent colour even for a hidden item, unlike in the row itself.
    platform::Symbols::paint(p,
                             QRectF(10 + (kSymbolFrame - kSymbolSize) / 2, (h - kSymbolSize) / 2,
                                    kSymbolSize, kSymbolSize),
                             MenuBarItemsSheet::symbolName(item_),
                             resolveColor(*this, ui::appAccentColor()));
    p.setFont(font);
    p.setPen(resolveColor(*this, ui::primaryLabelColor()));
    p.drawText(QRectF(10 + kSymbolFrame + 6, 0, w, h), Qt::AlignLeft | Qt::AlignVCenter, text);
    return pixmap;
}

void MenuBarItemRow::mousePressEvent(QMouseEvent* event) {
    // Forgets an earlier press first, so that a press of another button leaves nothing behind that
    // a later move could turn into a drag.
    press_.reset();
    if (event->button() == Qt::LeftButton) {
        press_.press(event->position().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void MenuBarItemRow::mouseMoveEvent(QMouseEvent* event) {
    // Untracked moves go to the base class, held ones are swallowed because the press may still
    // become a drag, and a started one hands control to the sheet until the drag has ended.
    switch (press_.move(*event)) {
        case ui::DragGesture::Step::untracked:
            QWidget::mouseMoveEvent(event);
            return;
        case ui::DragGesture::Step::held:
            return;
        case ui::DragGesture::Step::started:
            sheet_.runDrag(*this, QPoint(20, 14));
            return;
    }
}

void MenuBarItemRow::mouseReleaseEvent(QMouseEvent* event) {
    press_.reset();
    QWidget::mouseReleaseEvent(event);
}

void MenuBarItemRow::dragEnterEvent(QDragEnterEvent* event) {
    // The row becomes the target only when the drag is accepted, so a foreign drag shows no bar.
    if (ui::acceptTextDrag(event))
        sheet_.setDragTargetRow(position_);
}

void MenuBarItemRow::dragMoveEvent(QDragMoveEvent* event) {
    ui::acceptTextDrag(event);
}

void MenuBarItemRow::dragLeaveEvent(QDragLeaveEvent* event) {
    // Clears the mark only while it is this row's own, so a late leave cannot wipe one that
    // another row has set.
    if (showsDropBar())
        sheet_.setDragTargetRow(std::nullopt);
    QWidget::dragLeaveEvent(event);
}

void MenuBarItemRow::dropEvent(QDropEvent* event) {
    // Qt sends a drop in place of a leave, so dragLeaveEvent will not clear the bar in this case.
    sheet_.setDragTargetRow(std::nullopt);
    // The store may rewrite the rows at once; this row stays until the event has returned.
    ui::finishDrop(event, sheet_.choices().dropItems(ui::droppedTexts(*event), item_));
}

// --- Sheet ---------------------------------------------------------------------------------------

QString MenuBarItemsSheet::label(MenuBarItem item) {
    // An item needs a case here and in symbolName. A value with none gets an empty string: its row
    // would have no label and its switch would be announced as just "Show".
    switch (item.value()) {
        case MenuBarItem::wellness:
            return QStringLiteral("Wellness");
        case MenuBarItem::cpu:
            return QStringLiteral("CPU");
        case MenuBarItem::memory:
            return QStringLiteral("Memory");
        case MenuBarItem::gpu:
            return QStringLiteral("GPU");
        case MenuBarItem::disk:
            return QStringLiteral("Disk");
        case MenuBarItem::network:
            return QStringLiteral("Network");
        case MenuBarItem::battery:
            return QStringLiteral("Battery");
        case MenuBarItem::energy:
            return QStringLiteral("Energy");
        case MenuBarItem::thermal:
            return QStringLiteral("Thermal");
    }
    return {};
}

QString MenuBarItemsSheet::symbolName(MenuBarItem item) {
    switch (item.value()) {
        case MenuBarItem::wellness:
            return QStringLiteral("heart.text.square");
        case MenuBarItem::cpu:
            return QStringLiteral("cpu");
        case MenuBarItem::memory:
            return QStringLiteral("memorychip");
        case MenuBarItem::gpu:
            return QStringLiteral("display");
        case MenuBarItem::disk:
            return QStringLiteral("internaldrive");
        case MenuBarItem::network:
            return QStringLiteral("wifi");
        case MenuBarItem::battery:
            return QStringLiteral("battery.75");
        case MenuBarItem::energy:
            return QStringLiteral("bolt.fill");
        case MenuBarItem::thermal:
            return QStringLiteral("thermometer");
    }
    return {};
}

MenuBarItemsSheet::MenuBarItemsSheet(platform::UserDefaults& defaults,
                                     const theme::ThemeService& theme, QWidget* parent)
    : SheetFrame(QStringLiteral("System Tray Items"), kSize, &theme, ui::pageColor(), parent),
      defaults_(defaults),
      theme_(theme),
      choices_(defaults) {
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, which lets the rows stretch and the caption wrap;
    // the horizontal scroll bar is therefore not needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent: setWidget below hands it to the scroll area, which then owns it.
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);
    auto* caption = new TextLine(QStringLiteral("Drag to reorder. Flip the switch to hide an item "
                                                "from the system tray popover."),
                                 ui::hw::font::make(12), Tint::secondary(), &theme, content);
    caption->setWrap(true);
    stack->addWidget(caption);
    // The rows have a layout of their own, so they come and go without touching the caption or the
    // stretch. syncRows gets the parent for new rows from it, so it must be part of the content's
    // layout before the first sync.
    rowStack_ = new QVBoxLayout;
    rowStack_->setSpacing(6);
    stack->addLayout(rowStack_);
    stack->addStretch(1);
    scroll->setWidget(content);
    // The scroll area paints its content on the palette's window colour; the sheet's own page
    // shows through instead.
    content->setAutoFillBackground(false);
    body()->addWidget(scroll, 1);

    body()->addWidget(new ui::hw::Hairline(Qt::Horizontal, 0, this));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 12, 20, 12);
    reset_ = new ui::SheetButton(QStringLiteral("Reset to Default"), ui::SheetAction::Role::normal,
                                 this);
    reset_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The rows are not touched here; they follow when the stored keys change.
    connect(reset_, &QAbstractButton::clicked, this, [this] { choices_.resetToDefault(); });
    footer->addWidget(reset_, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    body()->addLayout(footer);

    // The first fill is a direct call, since the signal reports only later changes.
    syncRows();
    // Catches changes to the two keys from elsewhere as well as from this sheet. With the sheet as
    // context, Qt drops the connection when the sheet is destroyed.
    connect(&defaults_, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == ui::menubarkeys::itemOrder || key == ui::menubarkeys::hiddenItems)
            syncRows();
    });
}

std::optional<MenuBarItem> MenuBarItemsSheet::dragTarget() const {
    if (!dragTarget_ || *dragTarget_ >= rows_.size())
        return std::nullopt;
    return rows_[*dragTarget_]->item();
}

void MenuBarItemsSheet::setDragTargetRow(std::optional<int> row) {
    if (dragTarget_ == row)
        return;
    // Both ends of the move are needed: going from row 2 to row 3 repaints the top strip of each,
    // one to remove the bar and one to draw it.
    const std::optional<int> before = dragTarget_;
    dragTarget_ = row;
    // Only the rows whose bar came or went are repainted.
    for (const std::optional<int>& changed : {before, row}) {
        // The old index may lie past the end: when syncRows cuts the list to 3 rows while the mark
        // is on 4, it clears the mark afterwards, and there is no row left to repaint.
        if (changed && *changed < rows_.size())
            rows_[*changed]->update(0, 0, rows_[*changed]->width(), 2);
    }
}

void MenuBarItemsSheet::runDrag(MenuBarItemRow& source, const QPoint& hotSpot) {
    QDrag* drag = ui::newDrag(&source, ui::dragMimeData(source.item().rawValue(), kDragType),
                              source.dragPreview(), hotSpot);

    // A drop rewrites the stored order, and with it the rows: none is deleted before exec
    // returns.
    QPointer<MenuBarItemsSheet> guard(this);
    // Drop handling runs inside execDrag, so syncRows can be called before that returns; the flag
    // makes it hide surplus rows instead of deleting them.
    dragRunning_ = true;
    ui::execDrag(*drag, {}, Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // The sheet may have been destroyed while the drag ran its event loop. Past that point no
    // member may be touched, not even the flag.
    if (!guard)
        return;
    dragRunning_ = false;
    // Covers a drag that ended without a drop on a row.
    setDragTargetRow(std::nullopt);
    // With the flag down, this pass deletes the rows that were held back.
    syncRows();
}

void MenuBarItemsSheet::syncRows() {
    const QList<MenuBarItem> items = choices_.items();
    // The hidden set is parsed from one stored string, with the default standing in when nothing
    // is stored.
    const QSet<MenuBarItem> hidden = MenuBarItem::hiddenItems(
        defaults_.stringValue(ui::menubarkeys::hiddenItems, ui::menubarkeys::defaultHiddenItems));
    // The list's size before the append is the new row's index, and so its position.
    while (rows_.size() < items.size()) {
        auto* row = new MenuBarItemRow(*this, int(rows_.size()), rowStack_->parentWidget());
        rowStack_->addWidget(row);
        rows_.append(row);
    }
    // Rows beyond the list go once no drag runs; a drag's source must outlive its exec.
    if (!dragRunning_) {
        while (rows_.size() > items.size()) {
            MenuBarItemRow* row = rows_.takeLast();
            rowStack_->removeWidget(row);
            row->hide();
            // Deferred because this call can come from within the row's own event, such as a click
            // on its switch. The row is hidden at once and deleted when control is back in the
            // event loop.
            row->deleteLater();
        }
    }
    // During a drag there can be more rows than items: with 9 rows and 7 items, rows 7 and 8 are
    // hidden. Showing the others explicitly brings back a row hidden by an earlier pass.
    for (int i = 0; i < rows_.size(); ++i) {
        if (i < items.size()) {
            rows_[i]->setContent(items[i], !hidden.contains(items[i]));
            rows_[i]->setVisible(true);
        } else {
            rows_[i]->setVisible(false);
        }
    }
    // Checked against the items, not the rows, so a mark on a row that is only hidden goes too.
    if (dragTarget_ && *dragTarget_ >= items.size())
        setDragTargetRow(std::nullopt);
}

// The sheet keeps references to the defaults and the theme, so both must outlive it.
MenuBarItemsSheet* openMenuBarItemsSheet(QWidget* parent, platform::UserDefaults& defaults,
                                         const theme::ThemeService& theme,
                                         std::function<void()> onClosed) {
    auto* sheet = new MenuBarItemsSheet(defaults, theme, parent);
    presentSheet(sheet, std::move(onClosed));
    return sheet;
}

}  // namespace velnor::settings
