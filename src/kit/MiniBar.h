#pragma once

#include <QWidget>

#include "theme/Color.h"

namespace velnor::ui {

// One fraction as a small capsule bar over a faint track. Does not animate.
class MiniBar : public QWidget {
    Q_OBJECT
public:
    MiniBar(double fraction, const theme::ColorPair& color, QWidget* parent = nullptr);

    double fraction() const { return fraction_; }
    void setFraction(double fraction);
    void setColor(const theme::ColorPair& color);

    QSize sizeHint() const override { return QSize(60, 6); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
    theme::ColorPair color_;
};

}  // namespace velnor::ui
