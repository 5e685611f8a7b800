#pragma once

#include <QImage>
#include <QMargins>
#include <QWidget>

#include "theme/Color.h"

namespace velnor::ui {

// One black drop shadow of the card background.
struct TileShadow {
    double opacity = 0;
    double blur = 0;  // blur radius
    double offsetY = 0;
};

// The card background's look in one appearance.
struct SoftTileStyle {
    theme::Color fill;
    TileShadow wide;
    TileShadow tight;
};
SoftTileStyle softTileStyle(bool dark);
// The card's fill in both appearances: what a view laid inside a card sits on.
theme::ColorPair softTileFill();

// The alpha mask of a blurred rounded rectangle of `size` (device pixels), padded by `pad` pixels
// on each side so the blur has room. A three-pass box blur close to a Gaussian of sigma blur / 2.
QImage blurredRoundedRectMask(QSize size, double radius, double blur, int pad);
// Blurs an Alpha8 mask in place with the same three-pass box blur.
void blurAlphaMask(QImage& mask, double blur);

// The picture of a card of `tileSize` (points) with its shadows, in the widget's layout: the card
// sits inside SoftTile::shadowMargins().
QImage renderSoftTileImage(QSize tileSize, double radius, bool dark, qreal dpr);
// How far from a card's corner (device pixels, at scale 1) its picture still differs from row to
// row and column to column; a card at least twice this plus one wide and high has a middle row
// and column that repeat.
int softTileSliceCore(double radius);
// `source` grown to `size` by repeating its row and column through `centre`; the parts on either
// side are copied unchanged. Null when `size` is smaller than the source.
QImage stretchNineSlice(const QImage& source, QSize size, QPoint centre);

// The card background that nearly every screen draws on: a rounded fill with two soft shadows.
// Lay content out inside it with an ordinary layout; the widget's contents margins keep the
// content (and the fill) clear of the shadows, which need room around the card.
class SoftTile : public QWidget {
    Q_OBJECT
public:
    explicit SoftTile(double radius = 12, QWidget* parent = nullptr);

    double radius() const { return radius_; }
    void setRadius(double radius);

    // The room the shadows take around the card, reserved as contents margins.
    static QMargins shadowMargins();
    // The card itself inside the widget.
    QRectF tileRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The shadows and the card in one picture, kept until the size or appearance changes.
    const QImage& tileImage(QSize tileSize, bool dark, qreal dpr);

    double radius_;
    // The smallest card's picture that larger cards are stretched from.
    QImage sliceSource_;
    bool sliceDark_ = false;
    double sliceRadius_ = -1;
    QImage shadow_;
    QSize shadowSize_;
    bool shadowDark_ = false;
    qreal shadowDpr_ = 0;
};

// Wraps `content` in a SoftTile of the given corner radius and returns the tile (which takes
// ownership of the content).
SoftTile* softTile(QWidget* content, double radius, QWidget* parent = nullptr);

}  // namespace velnor::ui
