/*
 * Builds a tool button whose popup menu switches table columns on and off. The column choice
 * object holds the truth: a toggle or the reset entry changes it, and syncToggles() then copies
 * its state back into the marks and icons. A private menu style draws each entry in two passes,
 * first the plain row through the base style, then the tick and symbol in the space it reserved.
 * Both measuring and drawing go through the same widening helper, so the reserved width and the
 * painted positions agree.
 */
#include "features/processes/view/ColumnMenuButton.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QWidgetAction>

#include "features/processes/model/ProcessCells.h"
#include "features/processes/model/ProcessColumns.h"
#include "kit/ControlAccent.h"
#include "kit/KitColors.h"
#include "platform/gui/Symbols.h"

namespace velnor::screens {

namespace {

// Links an action to its column. Only the column toggles carry it, which is how syncToggles()
// tells them from the other entries.
const char* const kColumnProperty = "processColumn";

// The 32-pixel pixmap at ratio 2 is 16 units wide to the painter, so the 14-unit symbol keeps a
// margin of 1 on each side.
QIcon symbolIcon(const QString& name, const QColor& color) {
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    platform::Symbols::paint(p, QRectF(1, 1, 14, 14), name, color);
    return QIcon(pixmap);
}

// The menu's entries with a check mark and a symbol each: the style would draw a checkable
// entry's symbol in place of its check mark (shown pressed when on), which reads as no mark at
// all. Here every entry gets a column for the mark before the symbol's column, so the titles
// line up and an entry that is on shows its tick.
class CheckAndSymbolMenuStyle final : public QProxyStyle {
public:
    static constexpr int kMarkColumn = 18;

    // The proxy takes ownership of the style it wraps. A fixed base style keeps the row geometry
    // assumed below independent of the desktop's style.
    CheckAndSymbolMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Measures the entry with the widened icon column. Without this the titles, shifted by the
    // same amount in drawControl(), could run out of room.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (const auto* item = menuItem(type == CT_MenuItem, option)) {
            const QStyleOptionMenuItem plain = withMarkColumn(*item);
            return QProxyStyle::sizeFromContents(type, &plain, size, widget);
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = menuItem(element == CE_MenuItem, option);
        if (!item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The row, its highlight and its title, with the title moved past the mark's column.
        QStyleOptionMenuItem plain = withMarkColumn(*item);
        // Check mark and icon are stripped so that the base style draws neither; both are painted
        // by hand afterwards from the untouched item.
        plain.checkType = QStyleOptionMenuItem::NotCheckable;
        plain.checked = false;
        plain.icon = QIcon();
        QProxyStyle::drawControl(element, &plain, painter, widget);

        const bool selected = item->state & State_Selected;
        const bool enabled = item->state & State_Enabled;
        // The ink follows the row's state, so the tick stays legible on the highlight and fades
        // with a disabled entry.
        const QColor ink =
            item->palette.color(enabled ? QPalette::Active : QPalette::Disabled,
                                selected ? QPalette::HighlightedText : QPalette::Text);
        const QRect r = item->rect;
        const int left = r.x() + 4;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
            // Centre of the mark's column; the three points of the tick are offsets from it, 8
            // wide and 6 high in total.
            const QPointF c(left + kMarkColumn / 2.0, r.center().y() + 0.5);
            QPainterPath tick(c + QPointF(-4, 0));
            tick.lineTo(c + QPointF(-1.2, 2.8));
            tick.lineTo(c + QPointF(4, -3.2));
            QPen pen(ink, 1.6);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter->setPen(pen);
            painter->drawPath(tick);
        }
        if (!item->icon.isNull()) {
            const int side = pixelMetric(PM_SmallIconSize, option, widget);
            // The same minimum of 20 as in withMarkColumn(). With a 16-pixel icon the symbol
            // starts at 4 + 18 + 2 = 24 from the row's left edge.
            const int column = std::max(item->maxIconWidth, 20);
            const QRect icon(left + kMarkColumn + (column - side) / 2,
                             r.y() + (r.height() - side) / 2, side, side);
            item->icon.paint(painter, icon, Qt::AlignCenter,
                             enabled ? QIcon::Normal : QIcon::Disabled);
        }
        painter->restore();
    }

private:
    // Returns the option as a menu item only for ordinary entries. Separators and other kinds give
    // null and keep the base style's handling.
    static const QStyleOptionMenuItem* menuItem(bool applies, const QStyleOption* option) {
        const auto* item =
            applies ? qstyleoption_cast<const QStyleOptionMenuItem*>(option) : nullptr;
        return item && item->menuItemType == QStyleOptionMenuItem::Normal ? item : nullptr;
    }
    // Works on a copy because the option passed to a style is const and is still needed unchanged
    // for the second pass.
    static QStyleOptionMenuItem withMarkColumn(const QStyleOptionMenuItem& item) {
        QStyleOptionMenuItem plain(item);
        plain.maxIconWidth = std::max(item.maxIconWidth, 20) + kMarkColumn;
        return plain;
    }
};

}  // namespace

ColumnMenuButton::ColumnMenuButton(ProcessColumnChoice& choice, QWidget* parent)
    : QToolButton(parent), choice_(choice) {
    setObjectName(QStringLiteral("columnMenuButton"));
    setFixedSize(28, 28);
    setAutoRaise(true);
    setToolTip(QStringLiteral("Show or hide columns"));
    setAccessibleName(QStringLiteral("Show or hide columns"));
    setCursor(Qt::ArrowCursor);

    menu_ = new QMenu(this);
    auto* menuStyle = new CheckAndSymbolMenuStyle;
    // QWidget::setStyle() does not take ownership, so the menu is made the style's parent to
    // delete it.
    menuStyle->setParent(menu_);
    menu_->setStyle(menuStyle);
    auto* caption = new QLabel(QStringLiteral("Visible Columns"), menu_);
    caption->setTextFormat(Qt::PlainText);
    caption->setContentsMargins(10, 4, 10, 4);
    // The caption is a heading, not a choice: label and action are both disabled, so it looks
    // muted and cannot be triggered.
    caption->setEnabled(false);
    auto* captionAction = new QWidgetAction(menu_);
    captionAction->setDefaultWidget(caption);
    captionAction->setEnabled(false);
    menu_->addAction(captionAction);
    menu_->addSeparator();
    for (const ProcessColumn column : kAllProcessColumns) {
        QAction* toggle = menu_->addAction(title(column));
        toggle->setCheckable(true);
        toggle->setProperty(kColumnProperty, static_cast<int>(column));
        // Any change flips the column; the value the toggle offers is not used.
        connect(toggle, &QAction::triggered, this, [this, column] {
            choice_.toggleColumn(column);
            // By now Qt has already flipped the action's own mark. Reading the choice back makes
            // the mark show what was actually stored.
            syncToggles();
        });
    }
    menu_->addSeparator();
    QAction* reset = menu_->addAction(QStringLiteral("Reset to Defaults"));
    connect(reset, &QAction::triggered, this, [this] {
        choice_.resetToDefaults();
        syncToggles();
    });
    // Refreshes the menu on each opening, which picks up changes made to the choice elsewhere and
    // a changed colour appearance.
    connect(menu_, &QMenu::aboutToShow, this, &ColumnMenuButton::syncToggles);
    setPopupMode(QToolButton::InstantPopup);
    setMenu(menu_);
    syncToggles();
}

void ColumnMenuButton::syncToggles() {
    const auto shown = choice_.visibleColumns();
    const QColor iconColor = ui::resolveColor(*this, tablePrimaryColor());
    for (QAction* action : menu_->actions()) {
        // The caption, the separators and the reset entry have no such property and give an
        // invalid variant, so they are skipped.
        const QVariant v = action->property(kColumnProperty);
        if (!v.isValid())
            continue;
        const auto column = static_cast<ProcessColumn>(v.toInt());
        // setChecked() emits toggled() but not triggered(), so syncing does not flip the column
        // again.
        action->setChecked(std::find(shown.begin(), shown.end(), column) != shown.end());
        action->setIcon(symbolIcon(symbolName(column), iconColor));
    }
}

// Replaces the base class painting entirely, so the focus ring has to be drawn here as well.
void ColumnMenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The symbol alone: no frame and no menu arrow.
    const QRectF glyph((width() - 13) / 2.0, (height() - 13) / 2.0, 13, 13);
    platform::Symbols::paint(p, glyph, QStringLiteral("slider.horizontal.3"),
                             ui::resolveColor(*this, tableSecondaryColor()));
    if (hasFocus())
        ui::paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 6, *this);
}

}  // namespace velnor::screens
