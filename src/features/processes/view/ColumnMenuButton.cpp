#include "features/processes/view/ColumnMenuButton.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWidgetAction>

#include "features/processes/model/ProcessCells.h"
#include "features/processes/model/ProcessColumns.h"
#include "platform/gui/Symbols.h"
#include "theme/components/KitColors.h"

namespace velnor::screens {

namespace {

const char* const kColumnProperty = "processColumn";

QIcon symbolIcon(const QString& name, const QColor& color) {
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    platform::Symbols::paint(p, QRectF(1, 1, 14, 14), name, color);
    return QIcon(pixmap);
}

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
    auto* caption = new QLabel(QStringLiteral("Visible Columns"), menu_);
    caption->setTextFormat(Qt::PlainText);
    caption->setContentsMargins(10, 4, 10, 4);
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
            syncToggles();
        });
    }
    menu_->addSeparator();
    QAction* reset = menu_->addAction(QStringLiteral("Reset to Defaults"));
    connect(reset, &QAction::triggered, this, [this] {
        choice_.resetToDefaults();
        syncToggles();
    });
    connect(menu_, &QMenu::aboutToShow, this, &ColumnMenuButton::syncToggles);
    setPopupMode(QToolButton::InstantPopup);
    setMenu(menu_);
    syncToggles();
}

void ColumnMenuButton::syncToggles() {
    const auto shown = choice_.visibleColumns();
    const QColor iconColor = ui::resolveColor(*this, tablePrimaryColor());
    for (QAction* action : menu_->actions()) {
        const QVariant v = action->property(kColumnProperty);
        if (!v.isValid())
            continue;
        const auto column = static_cast<ProcessColumn>(v.toInt());
        action->setChecked(std::find(shown.begin(), shown.end(), column) != shown.end());
        action->setIcon(symbolIcon(symbolName(column), iconColor));
    }
}

void ColumnMenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The symbol alone: no frame and no menu arrow.
    const QRectF glyph((width() - 13) / 2.0, (height() - 13) / 2.0, 13, 13);
    platform::Symbols::paint(p, glyph, QStringLiteral("slider.horizontal.3"),
                             ui::resolveColor(*this, tableSecondaryColor()));
}

}  // namespace velnor::screens
