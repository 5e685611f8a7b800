#pragma once

#include <QToolButton>

class QMenu;

namespace velnor::screens {

class ProcessColumnChoice;

// The column menu behind a 28 x 28 button showing "slider.horizontal.3": the caption "Visible
// Columns", a divider, one checkable toggle per column with its title and symbol, a divider and
// "Reset to Defaults". A toggle flips its column whatever value it offers.
class ColumnMenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit ColumnMenuButton(ProcessColumnChoice& choice, QWidget* parent = nullptr);

    QMenu* columnMenu() const { return menu_; }
    // Sets the toggles' marks from the stored choice (done each time the menu opens).
    void syncToggles();

    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProcessColumnChoice& choice_;
    QMenu* menu_ = nullptr;
};

}  // namespace velnor::screens
