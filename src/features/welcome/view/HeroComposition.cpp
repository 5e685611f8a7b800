#include "features/welcome/view/HeroComposition.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "features/welcome/view/HeroDrawing.h"
#include "kit/KitColors.h"
#include "kit/SoftRaster.h"
#include "kit/SoftTile.h"
#include "kit/Spring.h"
#include "theme/ThemePalette.h"

namespace velnor::ui {

using namespace herodraw;

namespace {

constexpr SpringParams kPageSpring{0.45, 1};
constexpr SpringParams kStorageSpring{1.6, 1};
constexpr std::chrono::milliseconds kStorageDelay{150};

// How fast the moving parts travel, in design points a second (their fastest).
// The orbit ring: 6 degrees a second on a circle of radius 114.
constexpr double kOrbitSpeed = 6 * std::numbers::pi / 180 * 114;
// The wave's points: the signal's fastest change (1.6 + 0.6 x 0.85 a second) times the
// canvas's height per unit of signal (0.7 x 28 / 3.2).
constexpr double kWaveSpeed = (1.6 + 0.6 * 0.85) * 0.7 * 28 / 3.2;
// The intelligence ring's outer edge: 22 degrees a second at radius 60.2.
constexpr double kSweepSpeed = 22 * std::numbers::pi / 180 * 60.2;
// A ripple's radius: 0.85 of 64.4 points every 2.6 s.
constexpr double kRippleSpeed = 0.85 * (130 - 1.2) / 2 / 2.6;
// The pictures' own shortest intervals.
constexpr std::chrono::milliseconds kShortestFrame{42};
constexpr std::chrono::milliseconds kShortestRippleFrame{34};
constexpr std::chrono::milliseconds kLongestFrame{250};

// A circle stroked inside a square box of side `side`.
QRectF insetCircle(double side, double lineWidth, QPointF centre = kCentre) {
    return centredBox(side - lineWidth, side - lineWidth, centre);
}

// The figures' font: bold, digits of one width.
QFont heroFigureFont(int pixels) {
    QFont f;
    f.setPixelSize(pixels);
    f.setWeight(QFont::Bold);
    return figureFont(f);
}

// The longest step of the hero's time that still counts as motion: a longer one (the first
// time after a pause or a jump) shows the figure's new value at once.
constexpr double kLongestStep = 0.3;

// Draws an image made at `scale` pixels per point centred on `centre`.
void drawCentred(QPainter& p, const QImage& image, double scale, QPointF centre) {
    const QSizeF size(image.width() / scale, image.height() / scale);
    p.drawImage(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), image);
}

}  // namespace

// One piece of the orbit ring's band: an opaque child of the hero showing its part of the
// hero's latest frame. The band is covered by a dozen such pieces, so a frame of the turning
// ring repaints and sends to the display about a fifth of the hero, each piece a plain
// rectangle that a single copy fills.
class OrbitStrip final : public QWidget {
public:
    explicit OrbitStrip(HeroComposition* hero) : QWidget(hero), hero_(hero) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        hero_->paintPiece(p, geometry());
    }

private:
    HeroComposition* hero_;
};

HeroStyle HeroStyle::welcome(bool dark) {
    const theme::ThemePalette& tide = theme::ThemePalette::tide();
    HeroStyle s;
    s.anchor = tide.accent().toQColor(dark);
    s.load = tide.loadPair().toQColor(dark);
    s.discFill = theme::ColorPair(0xFFFFFF, 0x26242A).toQColor(dark);
    s.discStroke = withOpacity(s.anchor, dark ? 0.32 : 0.16);
    s.discShadow = withOpacity(s.anchor, dark ? 0.22 : 0.12);
    s.isDark = dark;
    return s;
}

HeroComposition::HeroComposition(HeroKind kind, HeroStyle style, platform::Scheduler& scheduler,
                                 QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      previous_(kind),
      style_(std::move(style)),
      scheduler_(scheduler),
      loadFigure_(heroFigureFont(32)),
      usedFigure_(heroFigureFont(28)) {
    setAttribute(Qt::WA_TranslucentBackground);
    transitionSpring_ = new SpringAnimation(
        kPageSpring,
        [this](double v) {
            transition_ = v;
            syncStrips();
            update();
        },
        this);
    transitionSpring_->jumpTo(1);
    transitionSpring_->setLiveFrames(true);
    storageSpring_ = new SpringAnimation(
        kStorageSpring,
        [this](double v) {
            storageProgress_ = v;
            followUsed(!storageJumps_);
            update();
        },
        this);
    storageSpring_->setLiveFrames(true);
    usedRoll_ = new SpringAnimation(
        kFigureSpring,
        [this](double v) {
            usedProgress_ = v;
            if (v >= 1)
                usedFigure_.settle();
            if (kind_ == HeroKind::storage || isTransitioning())
                update();
        },
        this);
    usedRoll_->jumpTo(1);
    usedRoll_->setLiveFrames(true);
    loadFigure_.jumpTo(welcome::percentText(welcome::hardwareLoadFigure(t_)));
    usedFigure_.jumpTo(welcome::percentText(welcome::storageFigure(storageProgress_)));
    if (kind_ == HeroKind::storage)
        startStorageFill();
}

HeroComposition::~HeroComposition() {
    scheduler_.cancel(storageDelay_);
}

void HeroComposition::setKind(HeroKind kind, bool animated) {
    if (kind == kind_)
        return;
    previous_ = kind_;
    kind_ = kind;
    // The kept picture holds a picture that stands still.
    kept_ = QImage();
    if (animated && !still_) {
        transitionSpring_->jumpTo(0);
        transitionSpring_->animateTo(1);
    } else {
        transitionSpring_->jumpTo(1);
    }
    // Each arrival at the storage picture fills its ring from empty again.
    if (kind_ == HeroKind::storage)
        startStorageFill();
    // The load figure was left alone while another picture showed.
    if (kind_ == HeroKind::hardware)
        loadFigure_.jumpTo(welcome::percentText(welcome::hardwareLoadFigure(t_)));
    update();
}

void HeroComposition::startStorageFill() {
    scheduler_.cancel(storageDelay_);
    storageDelay_ = 0;
    jumpStorage(0);
    if (still_) {
        jumpStorage(welcome::kStorageTarget);
        return;
    }
    storageDelay_ = scheduler_.after(kStorageDelay, this, [this] {
        storageDelay_ = 0;
        if (still_)
            jumpStorage(welcome::kStorageTarget);
        else
            storageSpring_->animateTo(welcome::kStorageTarget);
    });
}

void HeroComposition::jumpStorage(double progress) {
    storageJumps_ = true;
    storageSpring_->jumpTo(progress);
    storageJumps_ = false;
}

void HeroComposition::setStyle(const HeroStyle& style) {
    if (style == style_)
        return;
    style_ = style;
    stage_ = QImage();
    kept_ = QImage();
    sparkleGlow_ = QImage();
    beacon_ = QImage();
    update();
}

void HeroComposition::setTime(double t) {
    const double next = welcome::sanitizedTime(t);
    if (next == t_)
        return;
    const double previous = t_;
    t_ = next;
    followLoad(previous);
    updateMoving();
}

double HeroComposition::loadFigureProgress() const {
    if (!loadFigure_.isRolling())
        return 1;
    return std::clamp(springProgress(kFigureSpring, t_ - loadRollStart_), 0.0, 1.0);
}

double HeroComposition::usedFigureProgress() const {
    return usedFigure_.isRolling() ? std::clamp(usedProgress_, 0.0, 1.0) : 1.0;
}

void HeroComposition::followLoad(double previous) {
    // Only the hardware picture shows the figure; it is brought up to date when it comes back.
    if (kind_ != HeroKind::hardware && !(previous_ == HeroKind::hardware && isTransitioning()))
        return;
    if (loadFigure_.isRolling() && t_ - loadRollStart_ >= springSettleTime(kFigureSpring))
        loadFigure_.settle();
    const QString text = welcome::percentText(welcome::hardwareLoadFigure(t_));
    if (text == loadFigure_.text())
        return;
    const double step = t_ - previous;
    if (still_ || !isVisible() || step <= 0 || step > kLongestStep) {
        loadFigure_.jumpTo(text);
        return;
    }
    // The new value came between the frame drawn last and this one: its roll starts from what
    // that frame drew and has run since.
    const double drawn =
        loadFigure_.isRolling()
            ? std::clamp(springProgress(kFigureSpring, previous - loadRollStart_), 0.0, 1.0)
            : 1.0;
    loadFigure_.rollTo(text, drawn);
    loadRollStart_ = previous;
}

void HeroComposition::followUsed(bool roll) {
    const QString text = welcome::percentText(welcome::storageFigure(storageProgress_));
    if (text == usedFigure_.text())
        return;
    if (!roll || still_ || !isVisible()) {
        usedRoll_->jumpTo(1);
        usedFigure_.jumpTo(text);
        return;
    }
    usedFigure_.rollTo(text, usedFigureProgress());
    usedRoll_->jumpTo(usedFigure_.isRolling() ? 0 : 1);
    if (usedFigure_.isRolling())
        usedRoll_->animateTo(1);
}

void HeroComposition::setRippleTime(double t) {
    const double next = welcome::sanitizedTime(t);
    if (next == rippleT_)
        return;
    rippleT_ = next;
    if (showsRipples())
        updateMoving();
}

void HeroComposition::updateMoving() {
    if (strips_.isEmpty() || !strips_.front()->isVisible()) {
        update();
        return;
    }
    // The ring's pieces, and a moving picture's box (clear of the pieces: one rectangle).
    for (QWidget* strip : std::as_const(strips_))
        strip->update();
    if (!illustrationStandsStill(kind_))
        update(designTransform().mapRect(illustrationBox(kind_)).toAlignedRect());
}

void HeroComposition::syncStrips() {
    const bool show = backdrop_ && !isTransitioning() && isVisible();
    if (show && strips_.isEmpty()) {
        for (int i = 0; i < 2 * kStripRows; ++i)
            strips_.append(new OrbitStrip(this));
        placeStrips();
    }
    for (QWidget* strip : std::as_const(strips_))
        strip->setVisible(show && !strip->geometry().isEmpty());
}

void HeroComposition::placeStrips() {
    // The band in horizontal slabs: a slab across the ring's top or bottom takes one piece, a
    // slab through its sides two (left and right of the hole).
    if (strips_.isEmpty())
        return;
    const QTransform t = designTransform();
    const double k = t.m11();
    const QPointF c = t.map(kCentre);
    const double outer = (kSide / 2) * k + 1;
    const double inner = std::max(0.0, (228.0 / 2 - 1.4) * k - 1);
    const double top = c.y() - outer;
    const double slab = 2 * outer / kStripRows;
    int used = 0;
    auto place = [&](double l, double t0, double r, double b) {
        const QRect rect(QPoint(int(std::floor(l)), int(std::floor(t0))),
                         QPoint(int(std::ceil(r)) - 1, int(std::ceil(b)) - 1));
        strips_[used++]->setGeometry(rect & this->rect());
    };
    for (int i = 0; i < kStripRows; ++i) {
        // Whole pixels, each slab starting where the last one ended.
        const double y0 = std::floor(top + i * slab);
        const double y1 =
            i + 1 == kStripRows ? std::ceil(c.y() + outer) : std::floor(top + (i + 1) * slab);
        const double near = (y0 <= c.y() && c.y() <= y1)
                                ? 0.0
                                : std::min(std::abs(y0 - c.y()), std::abs(y1 - c.y()));
        const double far = std::max(std::abs(y0 - c.y()), std::abs(y1 - c.y()));
        const double xo = std::sqrt(std::max(0.0, outer * outer - near * near));
        if (far < inner) {
            const double xi = std::sqrt(inner * inner - far * far);
            place(c.x() - xo, y0, c.x() - xi, y1);
            place(c.x() + xi, y0, c.x() + xo, y1);
        } else {
            place(c.x() - xo, y0, c.x() + xo, y1);
        }
    }
    while (used < strips_.size())
        strips_[used++]->setGeometry(QRect());
    syncStrips();
}

void HeroComposition::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncStrips();
}

void HeroComposition::setBackdrop(Backdrop backdrop) {
    backdrop_ = std::move(backdrop);
    setAttribute(Qt::WA_TranslucentBackground, !backdrop_);
    setAttribute(Qt::WA_OpaquePaintEvent, bool(backdrop_));
    syncStrips();
    backdropChanged();
}

void HeroComposition::backdropChanged() {
    kept_ = QImage();
    update();
}

std::chrono::milliseconds HeroComposition::frameInterval(HeroKind kind, double pixelsPerPoint) {
    double speed = kOrbitSpeed;
    std::chrono::milliseconds shortest = kShortestFrame;
    switch (kind) {
        case HeroKind::hardware:
            speed = std::max(speed, kWaveSpeed);
            break;
        case HeroKind::intelligence:
            speed = std::max(speed, kSweepSpeed);
            break;
        case HeroKind::remote:
            speed = std::max(speed, kRippleSpeed);
            shortest = kShortestRippleFrame;
            break;
        case HeroKind::brand:
        case HeroKind::storage:
        case HeroKind::signin:
            break;
    }
    const double pixels = std::isfinite(pixelsPerPoint) && pixelsPerPoint > 0 ? pixelsPerPoint : 1;
    // One device pixel of travel per frame.
    const auto wait = std::chrono::milliseconds(int(std::floor(1000 / (speed * pixels))));
    return std::clamp(wait, shortest, kLongestFrame);
}

std::chrono::milliseconds HeroComposition::frameInterval() const {
    const double pixels = std::min(width(), height()) / kSide * devicePixelRatioF();
    auto wait = frameInterval(kind_, pixels);
    if (isTransitioning())
        wait = std::min(wait, frameInterval(previous_, pixels));
    // A rolling figure slides its line's height in a fraction of a second.
    if (kind_ == HeroKind::hardware && loadFigure_.isRolling())
        wait = std::min(wait, kShortestFrame);
    return wait;
}

QTransform HeroComposition::designTransform() const {
    const double side = std::min(width(), height());
    QTransform t;
    t.translate((width() - side) / 2, (height() - side) / 2);
    t.scale(side / kSide, side / kSide);
    return t;
}

QRectF HeroComposition::illustrationBox(HeroKind kind) {
    // The ripples grow to 1.2 times their 130-point circle; every other picture keeps inside
    // its 130-point frame. A point and a half more holds the edges' shading.
    const double side = kind == HeroKind::remote ? 130 * 1.2 + 3 : 133;
    return centredBox(side, side);
}

bool HeroComposition::illustrationStandsStill(HeroKind kind) {
    return kind == HeroKind::brand || kind == HeroKind::signin;
}

void HeroComposition::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // What lies beneath has moved.
    if (backdrop_)
        kept_ = QImage();
}

void HeroComposition::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    kept_ = QImage();
    placeStrips();
}

void HeroComposition::setStill(bool still) {
    still_ = still;
    if (still)
        finishAnimations();
}

bool HeroComposition::showsRipples() const {
    return kind_ == HeroKind::remote || (previous_ == HeroKind::remote && isTransitioning());
}

bool HeroComposition::isTransitioning() const {
    return transitionSpring_->isMoving() || transition_ < 1;
}

void HeroComposition::finishAnimations() {
    transitionSpring_->jumpTo(1);
    loadFigure_.settle();
    usedRoll_->jumpTo(1);
    usedFigure_.settle();
    if (kind_ == HeroKind::storage) {
        scheduler_.cancel(storageDelay_);
        storageDelay_ = 0;
        jumpStorage(welcome::kStorageTarget);
    }
    update();
}

void HeroComposition::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing is drawn while hidden: the cross-fade has nothing left to show.
    if (transitionSpring_->isMoving())
        transitionSpring_->jumpTo(1);
}

void HeroComposition::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double v = std::clamp(transition_, 0.0, 1.0);
    const bool fading = v < 1 && previous_ != kind_;
    if (backdrop_ && !fading) {
        paintFromKept(p);
        return;
    }
    if (backdrop_) {
        p.save();
        p.translate(-pos());
        backdrop_(p);
        p.restore();
    }
    p.setTransform(designTransform(), true);
    if (fading)
        paintHero(p, previous_, 1 - v, 1);
    paintHero(p, kind_, v, 0.93 + 0.07 * v);
}

void HeroComposition::composeFrame(double scale) {
    // What does not move (the background, the halo and the disc, and a picture that stands
    // still) comes from the kept picture, made again only when the background, the size, the
    // scale, the colours or the picture change. A frame starts from it where things move: the
    // ring's band, drawn again at its new angle without a painter (whose span blending would
    // hand this thin, long shape to a thread pool on every frame), and the moving picture's box.
    const QSize pixels = (QSizeF(size()) * scale).toSize();
    const QTransform design = designTransform();
    if (kept_.isNull() || kept_.size() != pixels ||
        std::abs(kept_.devicePixelRatio() - scale) > 1e-3) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter s(&image);
        s.setRenderHint(QPainter::Antialiasing);
        s.setRenderHint(QPainter::TextAntialiasing);
        s.setRenderHint(QPainter::SmoothPixmapTransform);
        s.save();
        s.translate(-pos());
        backdrop_(s);
        s.restore();
        s.setTransform(design, true);
        paintStill(s);
        if (illustrationStandsStill(kind_))
            paintIllustration(s, kind_);
        s.end();
        kept_ = image;
        frame_ = kept_.copy();
        framedAngle_.reset();
        framedPicture_.reset();
    }
    const double angle = welcome::orbitAngle(t_);
    if (framedAngle_ != angle) {
        const double k = design.m11() * scale;
        const QPointF centre = design.map(kCentre) * scale;
        const double radius = (228 - 1.4) / 2 * k;
        // Which pixels the band covers depends on the size alone: worked out once, each frame
        // only turns the dashes over them.
        orbitBand_.prepare(frame_.size(), centre, radius, 1.4 * k);
        orbitBand_.draw(frame_, kept_, 4 * k, 5 * k, angle * std::numbers::pi / 180, orbitColor());
        framedAngle_ = angle;
    }
    const std::array<double, 4> picture{t_, rippleT_, storageProgress_, usedFigureProgress()};
    if (!illustrationStandsStill(kind_) && framedPicture_ != picture) {
        const QRectF box = design.mapRect(illustrationBox(kind_));
        const QRect device =
            QRectF(box.topLeft() * scale, box.size() * scale).toAlignedRect() & frame_.rect();
        const qsizetype rowBytes = qsizetype(device.width()) * qsizetype(sizeof(QRgb));
        for (int y = device.top(); y <= device.bottom(); ++y)
            std::memcpy(frame_.scanLine(y) + device.left() * qsizetype(sizeof(QRgb)),
                        kept_.constScanLine(y) + device.left() * qsizetype(sizeof(QRgb)),
                        size_t(rowBytes));
        QPainter f(&frame_);
        f.setRenderHint(QPainter::Antialiasing);
        f.setRenderHint(QPainter::TextAntialiasing);
        f.setRenderHint(QPainter::SmoothPixmapTransform);
        f.setClipRect(box);
        f.setTransform(design, true);
        paintIllustration(f, kind_);
        framedPicture_ = picture;
    }
}

void HeroComposition::paintFromKept(QPainter& p) {
    composeFrame(pixelScale(p));
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPointF(0, 0), frame_);
}

void HeroComposition::paintPiece(QPainter& p, const QRect& piece) {
    composeFrame(pixelScale(p));
    const double scale = frame_.devicePixelRatio();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRectF(0, 0, piece.width(), piece.height()), frame_,
                QRectF(piece.x() * scale, piece.y() * scale, piece.width() * scale,
                       piece.height() * scale));
}

QColor HeroComposition::orbitColor() const {
    return withOpacity(style_.anchor, style_.isDark ? 0.42 : 0.55);
}

void HeroComposition::paintHero(QPainter& p, HeroKind kind, double opacity, double scale) {
    if (opacity <= 0)
        return;
    p.save();
    p.setOpacity(opacity);
    if (scale != 1) {
        p.translate(kCentre);
        p.scale(scale, scale);
        p.translate(-kCentre);
    }
    paintStage(p);
    paintIllustration(p, kind);
    p.restore();
}

void HeroComposition::paintStage(QPainter& p) {
    paintStill(p);
    paintOrbit(p);
}

void HeroComposition::paintStill(QPainter& p) {
    const bool dark = style_.isDark;
    // The halo, the disc and its shadows do not move: one picture per style and scale.
    const double scale = pixelScale(p);
    if (stage_.isNull() || std::abs(stage_.devicePixelRatio() - scale) > 1e-3) {
        const int px = int(std::ceil(kSide * scale));
        QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter s(&image);
            s.setRenderHint(QPainter::Antialiasing);
            s.scale(scale, scale);
            QRadialGradient halo(kCentre, 115);
            halo.setColorAt(0, withOpacity(style_.anchor, dark ? 0.22 : 0.14));
            halo.setColorAt(1, withOpacity(style_.anchor, 0));
            s.setPen(Qt::NoPen);
            s.setBrush(halo);
            s.drawEllipse(centredBox(220, 220));

            drawCentred(s, blurredDisc(168, dark ? 18 : 26, style_.discShadow, scale), scale,
                        kCentre + QPointF(0, dark ? 0 : 12));
            if (!dark)
                drawCentred(s, blurredDisc(168, 2, QColor(0, 0, 0, 10), scale), scale,
                            kCentre + QPointF(0, 1));
            s.setBrush(style_.discFill);
            s.drawEllipse(centredBox(168, 168));
            const double line = dark ? 0.8 : 1.0;
            QPen stroke(style_.discStroke, line);
            stroke.setCapStyle(Qt::FlatCap);
            s.setPen(stroke);
            s.setBrush(Qt::NoBrush);
            s.drawEllipse(insetCircle(168, line));
        }
        image.setDevicePixelRatio(scale);
        stage_ = image;
    }
    p.drawImage(QRectF(0, 0, kSide, kSide), stage_);
}

void HeroComposition::paintOrbit(QPainter& p) {
    // The orbit ring: dashes of 4 and gaps of 5 along a 228 circle, one turn a minute. The
    // dashes are outlined once; a frame fills them turned.
    if (orbitDashes_.isEmpty()) {
        QPainterPath circle;
        circle.addEllipse(insetCircle(228, 1.4));
        QPainterPathStroker dashes;
        dashes.setWidth(1.4);
        dashes.setCapStyle(Qt::FlatCap);
        dashes.setJoinStyle(Qt::MiterJoin);
        dashes.setDashPattern(QList<qreal>{4 / 1.4, 5 / 1.4});
        dashes.setDashOffset(0);
        orbitDashes_ = dashes.createStroke(circle);
    }
    p.save();
    p.translate(kCentre);
    p.rotate(welcome::orbitAngle(t_));
    p.translate(-kCentre);
    p.setPen(Qt::NoPen);
    p.setBrush(orbitColor());
    p.drawPath(orbitDashes_);
    p.restore();
}

}  // namespace velnor::ui
