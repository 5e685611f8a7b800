#pragma once

#include "kit/SoftTile.h"
#include "theme/Color.h"

class QVBoxLayout;

namespace velnor::ui {

// The accented card: a soft tile of corner radius 16 with its content stacked at the top-leading
// corner (spacing 12, inner margin 16), filling whatever frame it is given. The card's accent is
// published to everything inside it (see heroAccent), and its fill lent to the texts and gauges
// laid on it (see lendCardFill).
class HeroCard : public SoftTile {
    Q_OBJECT
public:
    explicit HeroCard(const theme::ColorPair& accent, QWidget* parent = nullptr);

    const theme::ColorPair& accent() const { return accent_; }
    void setAccent(const theme::ColorPair& accent);

    // Adds one view to the stack (the card takes ownership).
    void addContent(QWidget* content);
    // The stack itself, for content that needs more than addWidget.
    QVBoxLayout* contentLayout() const { return stack_; }

    // The accent of the nearest card around `widget`; the app's accent when it is in none.
    static theme::ColorPair heroAccent(const QWidget* widget);

private:
    theme::ColorPair accent_;
    QVBoxLayout* stack_;
};

}  // namespace velnor::ui
