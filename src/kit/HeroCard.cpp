#include "kit/HeroCard.h"

#include <QVBoxLayout>

#include "kit/KitColors.h"

namespace velnor::ui {

HeroCard::HeroCard(const theme::ColorPair& accent, QWidget* parent)
    : SoftTile(16, parent), accent_(accent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(0);
    stack_ = new QVBoxLayout;
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(12);
    outer->addLayout(stack_);
    // Extra height goes below the content, so it stays at the top of a taller card.
    outer->addStretch(1);
    // The texts and gauges laid on the card, now or later, paint its fill under themselves: a
    // new figure or a frame of a ring repaints that view alone, not the card beneath it.
    lendCardFill(*this);
}

void HeroCard::setAccent(const theme::ColorPair& accent) {
    if (accent_ == accent)
        return;
    accent_ = accent;
    update();
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
}

void HeroCard::addContent(QWidget* content) {
    stack_->addWidget(content);
}

theme::ColorPair HeroCard::heroAccent(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* card = qobject_cast<const HeroCard*>(w))
            return card->accent();
    }
    static const theme::ColorPair defaultAccent = appAccentColor();
    return defaultAccent;
}

}  // namespace velnor::ui
