#include "kit/SoftTile.h"

#include <QChildEvent>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "kit/KitColors.h"
#include "kit/MeterRing.h"
#include "kit/MiniBar.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/TileCard.h"

namespace velnor::ui {

namespace {

// Widest reach of the shadows, over both appearances: the wide shadow's blur of 14 moved down 3.
constexpr int kShadowSide = 14;
constexpr int kShadowTop = 11;
constexpr int kShadowBottom = 17;

// The radius of each box pass: three box passes of width w approximate a Gaussian of
// sigma^2 = 3 (w^2 - 1) / 12, with sigma = blur / 2.
int blurBoxRadius(double blur) {
    const double sigma = blur / 2;
    return int(std::lround(std::sqrt(sigma * sigma + 1.0 / 3.0) - 0.5));
}

// One box-blur pass of `radius` along rows (horizontal) or columns, in place.
void boxBlur(uchar* data, int width, int height, qsizetype stride, int radius, bool horizontal) {
    if (radius <= 0)
        return;
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    const qsizetype step = horizontal ? 1 : stride;
    const qsizetype lineStep = horizontal ? stride : 1;
    const int window = 2 * radius + 1;
    std::vector<uchar> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        uchar* p = data + l * lineStep;
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = p[i * step];
        int sum = 0;
        // The window starts centred on index 0; outside the image counts as transparent.
        for (int i = 0; i <= radius && i < length; ++i)
            sum += line[size_t(i)];
        for (int i = 0; i < length; ++i) {
            p[i * step] = uchar((sum + window / 2) / window);
            const int add = i + radius + 1;
            const int drop = i - radius;
            if (add < length)
                sum += line[size_t(add)];
            if (drop >= 0)
                sum -= line[size_t(drop)];
        }
    }
}

void paintShadow(QPainter& p, const QRectF& tile, double radius, const TileShadow& shadow,
                 qreal dpr) {
    const int pad = int(std::ceil(shadow.blur * dpr)) + 2;
    const QSize size(int(std::ceil(tile.width() * dpr)), int(std::ceil(tile.height() * dpr)));
    QImage mask = blurredRoundedRectMask(size, radius * dpr, shadow.blur * dpr, pad);
    // Tint the mask black at the shadow's opacity.
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter tp(&tinted);
        tp.setOpacity(shadow.opacity);
        tp.drawImage(0, 0, mask);
    }
    tinted.setDevicePixelRatio(dpr);
    p.drawImage(QPointF(tile.left() - pad / dpr, tile.top() + shadow.offsetY - pad / dpr), tinted);
}

}  // namespace

SoftTileStyle softTileStyle(bool dark) {
    if (dark)
        return SoftTileStyle{theme::Color{0.122, 0.118, 0.133, 1}, TileShadow{0.35, 12, 3},
                             TileShadow{0.2, 3, 1}};
    return SoftTileStyle{theme::kWhite, TileShadow{0.06, 14, 3}, TileShadow{0.03, 3, 1}};
}

theme::ColorPair softTileFill() {
    return theme::ColorPair(softTileStyle(false).fill, softTileStyle(true).fill);
}

QImage blurredRoundedRectMask(QSize size, double radius, double blur, int pad) {
    QImage mask(size + QSize(2 * pad, 2 * pad), QImage::Format_Alpha8);
    mask.fill(0);
    if (size.isEmpty())
        return mask;
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const double r = std::clamp(radius, 0.0, std::min(size.width(), size.height()) / 2.0);
        p.drawRoundedRect(QRectF(pad, pad, size.width(), size.height()), r, r);
    }
    blurAlphaMask(mask, blur);
    return mask;
}

void blurAlphaMask(QImage& mask, double blur) {
    if (mask.format() != QImage::Format_Alpha8 || mask.isNull())
        return;
    const int boxRadius = blurBoxRadius(blur);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask.bits(), mask.width(), mask.height(), mask.bytesPerLine(), boxRadius, true);
        boxBlur(mask.bits(), mask.width(), mask.height(), mask.bytesPerLine(), boxRadius, false);
    }
}

SoftTile::SoftTile(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    setContentsMargins(shadowMargins());
}

QMargins SoftTile::shadowMargins() {
    return QMargins(kShadowSide, kShadowTop, kShadowSide, kShadowBottom);
}

QRectF SoftTile::tileRect() const {
    return QRectF(rect()).marginsRemoved(QMarginsF(shadowMargins()));
}

QImage renderSoftTileImage(QSize tileSize, double radius, bool dark, qreal dpr) {
    const QMargins m = SoftTile::shadowMargins();
    const QSize full = tileSize.grownBy(m);
    QImage image(full * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QRectF tile(m.left(), m.top(), tileSize.width(), tileSize.height());
    const SoftTileStyle style = softTileStyle(dark);
    paintShadow(p, tile, radius, style.wide, dpr);
    paintShadow(p, tile, radius, style.tight, dpr);
    // The card itself, so that a repaint is a single blit.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(style.fill.toQColor());
    const double r = std::min(radius, std::min(tile.width(), tile.height()) / 2);
    p.drawRoundedRect(tile, r, r);
    return image;
}

int softTileSliceCore(double radius) {
    // A corner's shape, the blur's reach (three box passes) and the shadow's offset all stay
    // within this distance of the card's corner; beyond it every row and column of the picture
    // repeats the one before.
    double reach = 0;
    for (bool dark : {false, true}) {
        const SoftTileStyle style = softTileStyle(dark);
        for (const TileShadow& s : {style.wide, style.tight})
            reach = std::max(reach, 3.0 * blurBoxRadius(s.blur) + std::abs(s.offsetY));
    }
    // Two pixels more for the corner's edge shading and rounding.
    return int(std::ceil(std::max(radius, 0.0) + reach)) + 2;
}

QImage stretchNineSlice(const QImage& source, QSize size, QPoint centre) {
    if (source.isNull() || size.width() < source.width() || size.height() < source.height() ||
        source.format() != QImage::Format_ARGB32_Premultiplied)
        return {};
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    const int cx = centre.x();
    const int cy = centre.y();
    const int extraX = size.width() - source.width();
    const int extraY = size.height() - source.height();
    const size_t leftBytes = size_t(cx) * sizeof(QRgb);
    const size_t rightBytes = size_t(source.width() - cx - 1) * sizeof(QRgb);
    for (int y = 0; y < size.height(); ++y) {
        const int sy = y <= cy ? y : (y > cy + extraY ? y - extraY : cy);
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        std::memcpy(to, from, leftBytes);
        std::fill(to + cx, to + cx + extraX + 1, from[cx]);
        std::memcpy(to + cx + extraX + 1, from + cx + 1, rightBytes);
    }
    return out;
}

namespace {

// The smallest card with the corners of `radius` that larger cards are stretched from.
QSize smallestSlicedCard(double radius) {
    const int core = softTileSliceCore(radius);
    return QSize(2 * core + 1, 2 * core + 1);
}

// A card picture is the picture of the smallest card with the same corners, its middle row and
// column repeated: a new size copies pixels instead of blurring again. At whole-pixel scales
// only; other scales, and cards smaller than that one, are drawn afresh.
bool isSliced(QSize tileSize, double radius, qreal dpr) {
    const QSize smallest = smallestSlicedCard(radius);
    return dpr == 1 && tileSize.width() >= smallest.width() &&
           tileSize.height() >= smallest.height();
}

// The picture of a card of `tileSize` stretched from the smallest card's `source`.
QImage stretchedCard(const QImage& source, QSize tileSize, double radius) {
    const int core = softTileSliceCore(radius);
    const QMargins m = SoftTile::shadowMargins();
    return stretchNineSlice(source, tileSize.grownBy(m), QPoint(m.left() + core, m.top() + core));
}

}  // namespace

const QImage& SoftTile::tileImage(QSize tileSize, bool dark, qreal dpr) {
    if (shadowSize_ == tileSize && shadowDark_ == dark && shadowDpr_ == dpr && !shadow_.isNull())
        return shadow_;
    if (pictures_) {
        shadow_ = pictures_->picture(tileSize, radius_, dark, dpr);
    } else if (isSliced(tileSize, radius_, dpr)) {
        if (sliceSource_.isNull() || sliceDark_ != dark || sliceRadius_ != radius_) {
            sliceSource_ = renderSoftTileImage(smallestSlicedCard(radius_), radius_, dark, 1);
            sliceDark_ = dark;
            sliceRadius_ = radius_;
        }
        shadow_ = stretchedCard(sliceSource_, tileSize, radius_);
    } else {
        shadow_ = renderSoftTileImage(tileSize, radius_, dark, dpr);
    }
    shadowSize_ = tileSize;
    shadowDark_ = dark;
    shadowDpr_ = dpr;
    return shadow_;
}

void SoftTile::setSharedPictures(std::shared_ptr<SoftTilePictures> pictures) {
    if (pictures_ == pictures)
        return;
    pictures_ = std::move(pictures);
    sliceSource_ = QImage();
    shadowSize_ = QSize();
    update();
}

// --- SoftTilePictures ----------------------------------------------------------------------------

namespace {

// How many smallest cards and stretched pictures a shared store keeps.
constexpr size_t kKeptSources = 4;
constexpr size_t kKeptPictures = 8;

template <typename Key>
QImage recall(std::vector<std::pair<Key, QImage>>& list, const Key& key) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first == key) {
            std::rotate(list.begin(), it, it + 1);
            return list.front().second;
        }
    }
    return {};
}

template <typename Key>
void remember(std::vector<std::pair<Key, QImage>>& list, const Key& key, const QImage& image,
              size_t kept) {
    list.insert(list.begin(), {key, image});
    if (list.size() > kept)
        list.pop_back();
}

}  // namespace

QImage SoftTilePictures::picture(QSize tileSize, double radius, bool dark, qreal dpr) {
    const Key key{tileSize, radius, dark, dpr};
    QImage image = recall(pictures_, key);
    if (!image.isNull())
        return image;
    if (isSliced(tileSize, radius, dpr)) {
        const Key sourceKey{QSize(), radius, dark, 1};
        QImage source = recall(sources_, sourceKey);
        if (source.isNull()) {
            source = renderSoftTileImage(smallestSlicedCard(radius), radius, dark, 1);
            ++blurs_;
            remember(sources_, sourceKey, source, kKeptSources);
        }
        image = stretchedCard(source, tileSize, radius);
    } else {
        image = renderSoftTileImage(tileSize, radius, dark, dpr);
        ++blurs_;
    }
    remember(pictures_, key, image, kKeptPictures);
    return image;
}

void SoftTile::paintEvent(QPaintEvent* event) {
    const QRectF tile = tileRect();
    if (tile.width() <= 0 || tile.height() <= 0)
        return;
    const bool dark = darkAppearance(*this);
    const QImage& image = tileImage(tile.size().toSize(), dark, devicePixelRatioF());
    QPainter p(this);
    // The card's inside is opaque: fill it plainly and blend only the band of corners, edges and
    // shadows around it from the picture.
    const double r = std::min(radius_, std::min(tile.width(), tile.height()) / 2);
    const QRect inner = tile.adjusted(r, r, -r, -r).toAlignedRect().adjusted(1, 1, -1, -1);
    if (inner.width() <= 0 || inner.height() <= 0 || devicePixelRatioF() != 1) {
        p.drawImage(QPointF(0, 0), image);
        return;
    }
    const int w = width();
    const int h = height();
    const QRect bands[] = {
        QRect(0, 0, w, inner.top()), QRect(0, inner.bottom() + 1, w, h - inner.bottom() - 1),
        QRect(0, inner.top(), inner.left(), inner.height()),
        QRect(inner.right() + 1, inner.top(), w - inner.right() - 1, inner.height())};
    // Most repaints are a child's small box (a figure, a gauge's moving end): only the part of
    // the picture under it is drawn.
    const QRect dirty = event->rect();
    for (const QRect& band : bands) {
        const QRect part = band & dirty;
        if (!part.isEmpty())
            p.drawImage(part.topLeft(), image, part);
    }
    const QRect fill = inner & dirty;
    if (!fill.isEmpty())
        p.fillRect(fill, softTileStyle(dark).fill.toQColor());
}

void SoftTile::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

namespace {

// A QWidget itself, or a tile's content: nothing that paints. A subclass that declares no
// Q_OBJECT shares QWidget's meta-object, so the dynamic type decides (it may paint a panel).
bool isPlainContainer(const QWidget& widget) {
    return typeid(widget) == typeid(QWidget) || qobject_cast<const TileContent*>(&widget);
}

// Whether `widget` lies inside `content` with nothing between them that paints: only plain
// containers and tile contents.
bool liesOn(const QWidget& widget, const QWidget& content) {
    for (const QWidget* w = widget.parentWidget(); w; w = w->parentWidget()) {
        if (w == &content)
            return true;
        if (!isPlainContainer(*w))
            return false;
    }
    return false;
}

// The views that paint a card's fill under themselves.
void lendTo(QWidget& widget, const theme::ColorPair& fill) {
    if (auto* text = qobject_cast<TileText*>(&widget))
        text->setBackdrop(fill);
    else if (auto* ring = qobject_cast<RingGauge*>(&widget))
        ring->setBackdrop(fill);
    else if (auto* bar = qobject_cast<LevelBar*>(&widget))
        bar->setBackdrop(fill);
    else if (auto* mini = qobject_cast<MiniBar*>(&widget))
        mini->setBackdrop(fill);
}

// Gives a card's fill to the views that lie on it, those there now and those that join later
// (rows made as a list grows): it watches the content and every plain container lying on it for
// children that are added, or polished once they are whole.
class CardFillLender final : public QObject {
public:
    static constexpr const char* kName = "velnor-card-fill-lender";

    explicit CardFillLender(QWidget& content) : QObject(&content), content_(content) {
        setObjectName(QLatin1StringView(kName));
    }

    // `root` and everything below it.
    void lendBelow(QWidget& root) {
        lendOne(root);
        for (QWidget* w : root.findChildren<QWidget*>())
            lendOne(*w);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                lendBelow(*static_cast<QWidget*>(child));
        }
        return false;
    }

private:
    void lendOne(QWidget& widget) {
        const bool on = &widget == &content_ || liesOn(widget, content_);
        // A child still being built looks like a plain widget: watched for now, and looked at
        // again once polished.
        if (on && (&widget == &content_ || isPlainContainer(widget)))
            widget.installEventFilter(this);
        else
            widget.removeEventFilter(this);
        if (on && &widget != &content_)
            lendTo(widget, softTileFill());
    }

    QWidget& content_;
};

}  // namespace

void lendCardFill(QWidget& content) {
    CardFillLender* lender = nullptr;
    for (QObject* child : content.children())
        if (child->objectName() == QLatin1StringView(CardFillLender::kName))
            lender = static_cast<CardFillLender*>(child);
    if (!lender)
        lender = new CardFillLender(content);
    lender->lendBelow(content);
}

SoftTile* softTile(QWidget* content, double radius, QWidget* parent) {
    auto* tile = new SoftTile(radius, parent);
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);
    return tile;
}

}  // namespace velnor::ui
