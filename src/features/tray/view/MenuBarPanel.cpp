/*
 * Keeps the tray view in a frameless window that is placed by the icon and reused between
 * openings. openAt() wakes the view, sizes the window to it, moves it and then shows it. Escape,
 * loss of activation, toggle() and the view's own closePanel callback lead to hide(), and
 * hideEvent() puts the view back to sleep, so that step sits in one place.
 */
#include "features/tray/view/MenuBarPanel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "features/tray/view/MenuBarView.h"
#include "kit/ControlAccent.h"
#include "kit/KitColors.h"

namespace velnor::ui {

namespace {
constexpr int kGap = 4;
}

QPoint menuBarPanelPosition(const QRect& anchor, const QSize& panel, const QRect& available) {
    const bool below = anchor.center().y() < available.center().y();
    int x = anchor.center().x() - panel.width() / 2;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. An icon from y 0 to 23
    // puts the panel at 23 + 1 + 4 = 28.
    int y = below ? anchor.bottom() + 1 + kGap : anchor.top() - kGap - panel.height();
    if (!available.isValid())
        return QPoint(x, y);
    // std::clamp needs its upper limit to be no lower than its lower one, which the max ensures: a
    // panel larger than the area starts at its left or top edge. With an area from 0 to 1919 and a
    // panel 320 wide, x ends at 1600 at most.
    x = std::clamp(x, available.left(),
                   std::max(available.left(), available.right() + 1 - panel.width()));
    y = std::clamp(y, available.top(),
                   std::max(available.top(), available.bottom() + 1 - panel.height()));
    return QPoint(x, y);
}

MenuBarPanel::MenuBarPanel(MenuBarEnvironment environment)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Velnor"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A window of its own: its controls take the palette's accent. It is an opaque rectangle,
    // so it needs no compositing manager to look right.
    followThemeAccent(*this, &environment.theme);
    auto closePanel = [this] { hide(); };
    // Must be set before the environment is moved into the view.
    environment.closePanel = closePanel;
    view_ = new MenuBarView(std::move(environment), this);
    auto* layout = new QVBoxLayout(this);
    // One pixel on each side stays free for the border that paintEvent draws.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    // Ties the window to the layout's size hint, so it follows when the rows change height.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view_);
}

MenuBarPanel::~MenuBarPanel() = default;

void MenuBarPanel::toggle(const QRect& iconGeometry) {
    if (isVisible())
        hide();
    else
        openAt(iconGeometry);
}

void MenuBarPanel::openAt(const QRect& iconGeometry) {
    // The view goes live before it is measured, and the size must be settled before the move,
    // since the position depends on it.
    view_->setLive(true);
    adjustSize();
    const QRect anchor = iconGeometry.isValid() ? iconGeometry : QRect(QCursor::pos(), QSize(1, 1));
    // Null when the point lies on no screen. With no primary screen either, the position is left
    // unclamped.
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    move(menuBarPanelPosition(anchor, size(), available));
    show();
    raise();
    // Escape reaches the panel only with the focus, and only an active window can later be
    // deactivated and so close.
    activateWindow();
}

bool MenuBarPanel::event(QEvent* event) {
    // Like a pop-up: it goes away when another window takes the focus.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        hide();
    return QWidget::event(event);
}

void MenuBarPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MenuBarPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(resolveColor(*this, primaryLabelColor(), 0.18));
    // Half a pixel inwards puts the one pixel border on pixel centres, fully inside the window.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void MenuBarPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Closed, it listens to nothing and costs nothing.
    view_->setLive(false);
}

}  // namespace velnor::ui
