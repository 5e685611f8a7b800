#pragma once

#include <QPainter>
#include <QWidget>

#include "kit/KitColors.h"
#include "theme/Color.h"

namespace velnor::test {

// A plain surface of one colour pair in the appearance it is drawn in, for a control laid on it.
class PlainGround final : public QWidget {
public:
    explicit PlainGround(const theme::ColorPair& color) : color_(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), ui::resolveColor(*this, color_));
    }

private:
    theme::ColorPair color_;
};

}  // namespace velnor::test
