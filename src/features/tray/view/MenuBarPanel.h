#pragma once

#include <QRect>
#include <QWidget>

namespace velnor::ui {

class MenuBarView;
struct MenuBarEnvironment;

// Where the panel opens: below the tray icon when the icon sits in the upper half of the
// screen, above it otherwise, centred on it, and kept inside the screen's available area.
// Without an icon geometry, `anchor` is the pointer's position.
QPoint menuBarPanelPosition(const QRect& anchor, const QSize& panel, const QRect& available);

// The frameless window holding the tray panel. It has no parent window; it is hidden, not
// deleted, between openings, and closes when it loses activation or on Escape. While hidden its
// view listens to nothing.
class MenuBarPanel final : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarPanel(MenuBarEnvironment environment);
    ~MenuBarPanel() override;

    MenuBarView* view() const { return view_; }

    // Opens next to `iconGeometry` (empty: at the pointer), or closes when open.
    void toggle(const QRect& iconGeometry);
    void openAt(const QRect& iconGeometry);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    MenuBarView* view_;
};

}  // namespace velnor::ui
