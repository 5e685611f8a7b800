#pragma once

#include <QWidget>
#include <optional>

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
    // The plain colour the bar sits on (a card's fill), or none. With one, the bar paints it
    // under itself and counts as opaque: a new fraction repaints the bar alone.
    void setBackdrop(std::optional<theme::ColorPair> backdrop);

    QSize sizeHint() const override { return QSize(60, 6); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
    theme::ColorPair color_;
    std::optional<theme::ColorPair> backdrop_;
};

}  // namespace velnor::ui
