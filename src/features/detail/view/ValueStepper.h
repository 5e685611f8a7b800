#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

namespace velnor::ui::detail {

// A value with a pair of step buttons: minus on the left half, plus on the right. The value is
// written in the caption font with digits of one width. A press (or the arrow keys while
// focused) asks for one step; a button is dimmed where the value cannot go.
class ValueStepper final : public QWidget {
    Q_OBJECT
public:
    explicit ValueStepper(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    const QString& title() const { return title_; }
    void setLimits(bool canDecrease, bool canIncrease);
    // Asks for a step, as a press of the button does.
    void press(bool up);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void stepped(bool up);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF buttonsRect() const;

    QString title_;
    bool canDecrease_ = true;
    bool canIncrease_ = true;
};

}  // namespace velnor::ui::detail
