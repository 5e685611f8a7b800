/*
 * Animates a layout change with pictures of the cards. tileMotions pairs the snapshots from before
 * and after by card pointer and turns the differences into slides and fades, which
 * TileTransitionLayer draws over its host. One linear clock, counted in milliseconds, drives them
 * all; each motion divides it by its own duration, so a short one ends early and holds its last
 * state. The layer starts in its constructor and removes itself at the end.
 */
#include "features/dashboard/view/TileTransition.h"

#include <QEasingCurve>
#include <QHash>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

#include "kit/KitColors.h"
#include "kit/TileCard.h"

namespace velnor::ui {

namespace {
constexpr int kMoveMs = 200;
constexpr int kFadeMs = 350;

// Keeps fractions, so a slow slide does not step by whole pixels: x from 10 to 15 at t = 0.5 gives
// 12.5.
QRectF lerp(const QRect& a, const QRect& b, double t) {
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t,
                  a.width() + (b.width() - a.width()) * t,
                  a.height() + (b.height() - a.height()) * t);
}
}  // namespace

QList<TileSnapshot> snapshotCards(const QList<TileCard*>& cards, QWidget* host) {
    QList<TileSnapshot> out;
    for (TileCard* card : cards) {
        if (!card || !card->isVisible() || !host->isAncestorOf(card))
            continue;
        // Drawn on transparency: the card's shadow margins must not carry the window colour.
        const qreal dpr = card->devicePixelRatioF();
        // Sized in device pixels to stay sharp: a 200 x 100 card at ratio 1.5 needs 300 x 150.
        // Setting the ratio next makes it draw at 200 x 100 again.
        QPixmap picture((QSizeF(card->size()) * dpr).toSize());
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        card->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        out.append({card, QRect(card->mapTo(host, QPoint(0, 0)), card->size()), picture});
    }
    return out;
}

QList<TileMotion> tileMotions(const QList<TileSnapshot>& before, const QList<TileSnapshot>& after) {
    // The card address is only a key and is never dereferenced, so a card already deleted can
    // still be looked up. The values point into `before`.
    QHash<const void*, const TileSnapshot*> was;
    for (const TileSnapshot& shot : before)
        was.insert(shot.card, &shot);
    QList<TileMotion> motions;
    for (const TileSnapshot& now : after) {
        const auto found = was.constFind(now.card);
        if (found == was.constEnd()) {
            motions.append({now.picture, now.rect, now.rect, 0, 1, kFadeMs, true});
            continue;
        }
        const TileSnapshot& then = **found;
        // Matched cards leave the map, so what remains after this loop are the cards that went.
        // `then` stays valid because it refers to `before`, not to the map.
        was.remove(now.card);
        if (then.rect != now.rect)
            motions.append({now.picture, then.rect, now.rect, 1, 1, kMoveMs, true});
    }
    for (const TileSnapshot& then : before) {
        if (was.contains(then.card))
            motions.append({then.picture, then.rect, then.rect, 1, 0, kFadeMs, false});
    }
    return motions;
}

TileTransitionLayer::TileTransitionLayer(QWidget* host, QList<TileMotion> motions,
                                         const theme::ColorPair& background)
    : QWidget(host), motions_(std::move(motions)), background_(background) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(host->rect());
    for (const TileMotion& m : motions_)
        duration_ = std::max(duration_, m.durationMs);
    clock_ = new QVariantAnimation(this);
    clock_->setStartValue(0);
    // With no motions the duration is 0; the floor of 1 ms still gives the clock a real run, which
    // ends in finish().
    clock_->setEndValue(std::max(1, duration_));
    clock_->setDuration(std::max(1, duration_));
    connect(clock_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        elapsed_ = value.toInt();
        update();
    });
    connect(clock_, &QVariantAnimation::finished, this, &TileTransitionLayer::finish);
    raise();
    show();
    clock_->start();
}

void TileTransitionLayer::finish() {
    // Reached from the clock's own signal or called from outside. The clock is a child of this
    // layer and may still be emitting, so deletion waits for the event loop while hide() takes the
    // picture away at once.
    clock_->stop();
    hide();
    deleteLater();
}

void TileTransitionLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor background = resolveColor(*this, background_);
    // The real cards at their new places stay hidden until their pictures arrive there. Cards
    // share their shadow room with neighbours, so the layer covers everything and draws the
    // cards that stay put as well (their pictures come as motions that do not move).
    if (std::any_of(motions_.cbegin(), motions_.cend(),
                    [](const TileMotion& m) { return m.coversTarget; }))
        p.fillRect(rect(), background);
    const QEasingCurve ease(QEasingCurve::InOutQuad);
    for (const TileMotion& m : motions_) {
        // At 100 ms a 200 ms move is at 0.5, while a 350 ms fade is at about 0.29. Past 200 ms the
        // clamp holds the move at 1, at its target, until the fade is done.
        const double t = ease.valueForProgress(
            std::clamp(double(elapsed_) / std::max(1, m.durationMs), 0.0, 1.0));
        p.setOpacity(m.fromOpacity + (m.toOpacity - m.fromOpacity) * t);
        p.drawPixmap(lerp(m.from, m.to, t), m.picture, QRectF(m.picture.rect()));
    }
}

}  // namespace velnor::ui
