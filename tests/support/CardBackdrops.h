#pragma once

// The texts and gauges that paint a card's fill under themselves (lendCardFill): taken off the
// fill, and given it back.

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "kit/MeterRing.h"
#include "kit/MiniBar.h"
#include "kit/SoftTile.h"
#include "kit/TileBuildingBlocks.h"

namespace velnor::test {

// Takes the card's fill off every view under `root` that paints it under itself, for as long as
// it lives; they get it back at its end.
class CardFillTakenOff {
public:
    explicit CardFillTakenOff(QWidget& root) {
        for (QWidget* w : root.findChildren<QWidget*>()) {
            if (!w->testAttribute(Qt::WA_OpaquePaintEvent))
                continue;
            if (auto* text = qobject_cast<ui::TileText*>(w))
                take(text);
            else if (auto* ring = qobject_cast<ui::RingGauge*>(w))
                take(ring);
            else if (auto* bar = qobject_cast<ui::LevelBar*>(w))
                take(bar);
            else if (auto* mini = qobject_cast<ui::MiniBar*>(w))
                take(mini);
        }
    }
    ~CardFillTakenOff() {
        for (const auto& giveBack : giveBack_)
            giveBack();
    }
    CardFillTakenOff(const CardFillTakenOff&) = delete;
    CardFillTakenOff& operator=(const CardFillTakenOff&) = delete;

    int count() const { return static_cast<int>(giveBack_.size()); }

private:
    template <typename View>
    void take(View* view) {
        view->setBackdrop(std::nullopt);
        giveBack_.push_back([view] { view->setBackdrop(ui::softTileFill()); });
    }
    std::vector<std::function<void()>> giveBack_;
};

}  // namespace velnor::test
