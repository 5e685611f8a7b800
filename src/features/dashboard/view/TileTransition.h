#pragma once

// Tiles that move, appear or go when the layout changes glide to their new places instead of
// jumping: a picture of each card before the change and after it, drawn over the rows while
// the real cards settle underneath. Moves take 0.2 s, appearing and going 0.35 s, all eased in
// and out.

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "theme/Color.h"

class QVariantAnimation;

namespace velnor::ui {

class TileCard;

// One card as it was drawn: its place in the host and its picture.
struct TileSnapshot {
    const void* card = nullptr;
    QRect rect;
    QPixmap picture;
};

// The cards that are on screen under `host`, in the host's coordinates.
QList<TileSnapshot> snapshotCards(const QList<TileCard*>& cards, QWidget* host);

// What one card does during a transition.
struct TileMotion {
    QPixmap picture;
    QRect from;
    QRect to;
    double fromOpacity = 1;
    double toOpacity = 1;
    int durationMs = 0;
    bool coversTarget = false;  // paints the background over the real card's new place
};

// The motions from the cards before a change to the cards after it: kept cards that moved or
// changed size slide, new cards fade in, cards that went fade out. Cards that stayed put are
// left alone.
QList<TileMotion> tileMotions(const QList<TileSnapshot>& before, const QList<TileSnapshot>& after);

// The layer drawing the motions over its parent; it deletes itself when done. It takes no
// mouse or drop events: those reach the cards below.
class TileTransitionLayer final : public QWidget {
    Q_OBJECT
public:
    TileTransitionLayer(QWidget* host, QList<TileMotion> motions,
                        const theme::ColorPair& background);

    // Ends at once (a newer change starts its own).
    void finish();
    int durationMs() const { return duration_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<TileMotion> motions_;
    theme::ColorPair background_;
    int duration_ = 0;
    int elapsed_ = 0;
    QVariantAnimation* clock_ = nullptr;
};

}  // namespace velnor::ui
