#pragma once

#include <QImage>
#include <QMargins>
#include <QWidget>
#include <memory>
#include <vector>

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
// Gives the card's fill as backdrop to the texts and gauges inside `content` (a card, or a widget
// laid on a card's fill) that lie on it, with no widget between them and `content` that paints:
// each then paints the fill under itself, so a new figure or a gauge's frame repaints that widget
// alone, not the card and the screen beneath it. Views that join `content` later (rows built as a
// list grows) take it as they join.
void lendCardFill(QWidget& content);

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

// Card pictures shared by many cards: the blurred smallest card for each corner radius and
// appearance (which fixes the colours), and the pictures stretched from it for the last few card
// sizes asked for. A screen that shows many cards of one look (a grid of tiles) owns one and
// hands it to each card, so a new card copies a picture instead of blurring one. Cards without
// one keep pictures of their own.
class SoftTilePictures {
public:
    // The picture of a card of `tileSize` (points) with its shadows, laid out as SoftTile lays it
    // out; the same as renderSoftTileImage draws.
    QImage picture(QSize tileSize, double radius, bool dark, qreal dpr);
    // How many pictures were drawn with a blur so far (the rest were copies).
    int blurCount() const { return blurs_; }

private:
    struct Key {
        QSize size;
        double radius = 0;
        bool dark = false;
        qreal dpr = 1;
        bool operator==(const Key&) const = default;
    };
    // Most recently used first; a few entries only.
    std::vector<std::pair<Key, QImage>> sources_;
    std::vector<std::pair<Key, QImage>> pictures_;
    int blurs_ = 0;
};

// The card background that nearly every screen draws on: a rounded fill with two soft shadows.
// Lay content out inside it with an ordinary layout; the widget's contents margins keep the
// content (and the fill) clear of the shadows, which need room around the card.
class SoftTile : public QWidget {
    Q_OBJECT
public:
    explicit SoftTile(double radius = 12, QWidget* parent = nullptr);

    double radius() const { return radius_; }

    // The room the shadows take around the card, reserved as contents margins.
    static QMargins shadowMargins();
    // The card itself inside the widget.
    QRectF tileRect() const;

    // Takes the card's pictures from `pictures` (shared with other cards) instead of drawing its
    // own; none goes back to its own.
    void setSharedPictures(std::shared_ptr<SoftTilePictures> pictures);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The shadows and the card in one picture, kept until the size or appearance changes.
    const QImage& tileImage(QSize tileSize, bool dark, qreal dpr);

    double radius_;
    std::shared_ptr<SoftTilePictures> pictures_;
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
