#pragma once

#include <QAbstractButton>

namespace velnor::ui {

// A button its subclass paints, knowing whether the pointer is over it: it repaints as the
// pointer comes and goes.
class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;
    bool isHovered() const { return hovered_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

}  // namespace velnor::ui
