#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <optional>

#include "features/welcome/model/WelcomeModel.h"
#include "kit/RollingFigure.h"
#include "kit/SoftRaster.h"
#include "platform/Clock.h"

namespace velnor::ui {

class OrbitStrip;
class SpringAnimation;

// The colours a hero is drawn with, resolved for one appearance.
struct HeroStyle {
    QColor anchor;
    QColor load;
    QColor discFill;
    QColor discStroke;
    QColor discShadow;
    bool isDark = false;

    // The welcome's colours: the built-in Tide palette in the given appearance.
    static HeroStyle welcome(bool dark);
    bool operator==(const HeroStyle&) const = default;
};

// A welcome hero: the common stage (a slowly turning dashed ring, a soft halo and a raised
// disc) with the page's picture in its middle, drawn in a 230 x 230 design box scaled to the
// widget. The moving parts take their place from the time handed in (setTime for the ring and
// the gauges, setRippleTime for the ripples), so two pictures shown together agree. A change of
// kind cross-fades, the new picture growing from 0.93. The storage ring fills once each time it
// is shown: 0.15 s after, with a 1.6 s spring to 68 %.
//
// Given the background it stands on (setBackdrop), the hero is opaque and keeps what does not
// move (that background, the halo and the disc, and a picture that stands still) in one
// picture: a new time repaints the hero's own rectangle alone, from that picture, with only the
// ring's band and a moving picture's box drawn again. frameInterval() says how often a new time
// is worth drawing.
//
// The two figures count up as rolling figures (the kit's roll, new digits coming in from below
// whichever way the value moves): CPU LOAD on the hero's own time, as each new time brings a
// new value, and USED on a spring of its own as the storage ring fills. A time that jumps (the
// first one after a pause), a figure not shown and reduce motion take the new value at once.
class HeroComposition : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSide = 230;

    HeroComposition(HeroKind kind, HeroStyle style, platform::Scheduler& scheduler,
                    QWidget* parent = nullptr);
    ~HeroComposition() override;

    HeroKind kind() const { return kind_; }
    // Shows another picture; with `animated` the two cross-fade.
    void setKind(HeroKind kind, bool animated);
    void setStyle(const HeroStyle& style);
    const HeroStyle& style() const { return style_; }

    double time() const { return t_; }
    void setTime(double t);
    double rippleTime() const { return rippleT_; }
    void setRippleTime(double t);
    // Springs end at once and the storage ring fills without moving (reduce motion).
    void setStill(bool still);

    // Whether the ripples are drawn (the remote picture is shown or fading out).
    bool showsRipples() const;
    // The storage ring's fill, 0 to 0.68.
    double storageProgress() const { return storageProgress_; }
    // The two figures as drawn: their rolls and how far each has come (1 when settled).
    const FigureRoll& loadFigure() const { return loadFigure_; }
    double loadFigureProgress() const;
    const FigureRoll& usedFigure() const { return usedFigure_; }
    double usedFigureProgress() const;
    bool isTransitioning() const;
    // Brings the cross-fade and the storage spring to their ends.
    void finishAnimations();

    // Draws the whole hero for `kind` into a box of kSide x kSide at the painter's origin.
    void paintHero(QPainter& painter, HeroKind kind, double opacity, double scale);

    // Paints what lies under the hero, with the painter in the parent's coordinates.
    using Backdrop = std::function<void(QPainter&)>;
    // With a backdrop the hero paints it under itself and is opaque; without, it is see-through.
    void setBackdrop(Backdrop backdrop);
    // The background under the hero has changed: the kept picture is made again.
    void backdropChanged();

    // The longest wait between frames that still moves `kind` smoothly at `pixelsPerPoint`
    // device pixels per design point: no moving part travels more than a device pixel from one
    // frame to the next. Never shorter than the pictures' shortest intervals: 1/24 s, and 1/30 s
    // for the ripples.
    static std::chrono::milliseconds frameInterval(HeroKind kind, double pixelsPerPoint);
    // The interval for the picture shown now, at the widget's size and screen.
    std::chrono::milliseconds frameInterval() const;
    // Whether `kind`'s middle picture never changes with the time (it is kept with the stage).
    static bool illustrationStandsStill(HeroKind kind);

    QSize sizeHint() const override { return QSize(int(kSide), int(kSide)); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class OrbitStrip;
    // Slabs of the ring's band, each covered by one or two pieces.
    static constexpr int kStripRows = 8;

    // Repaints what a new time moves: the ring's pieces and a moving picture's box.
    void updateMoving();
    // Shows the ring's pieces while frames come from the kept picture (with a backdrop, outside
    // a cross-fade), and lays them over the band.
    void syncStrips();
    void placeStrips();
    // Brings the latest frame up to the time: the kept picture, the ring, the moving picture.
    void composeFrame(double scale);
    // Paints the part of the latest frame under `piece` (widget coordinates).
    void paintPiece(QPainter& p, const QRect& piece);
    // The design box's placement in the widget.
    QTransform designTransform() const;
    // The box (design points) the moving middle picture of `kind` stays in.
    static QRectF illustrationBox(HeroKind kind);
    // A frame from the kept picture (with a backdrop, outside a cross-fade).
    void paintFromKept(QPainter& p);
    QColor orbitColor() const;
    void paintStage(QPainter& p);
    void paintStill(QPainter& p);
    void paintOrbit(QPainter& p);
    void paintIllustration(QPainter& p, HeroKind kind);
    void paintHardware(QPainter& p);
    void paintIntelligence(QPainter& p);
    void paintRemote(QPainter& p);
    void paintStorage(QPainter& p);
    void paintSignIn(QPainter& p);
    void paintBrand(QPainter& p);
    void startStorageFill();
    // Sets the storage ring's fill at once (USED follows without a roll).
    void jumpStorage(double progress);
    // Brings CPU LOAD to the value of the time now, the time before being `previous`.
    void followLoad(double previous);
    // Brings USED to the storage ring's fill; with `roll` the figure rolls to it.
    void followUsed(bool roll);

    HeroKind kind_;
    HeroKind previous_;
    HeroStyle style_;
    platform::Scheduler& scheduler_;
    double t_ = 0;
    double rippleT_ = 0;
    bool still_ = false;
    double transition_ = 1;
    double storageProgress_ = 0;
    SpringAnimation* transitionSpring_;
    SpringAnimation* storageSpring_;
    FigureRoll loadFigure_;
    // The hero time the load figure's roll under way started at.
    double loadRollStart_ = 0;
    FigureRoll usedFigure_;
    bool storageJumps_ = false;
    SpringAnimation* usedRoll_ = nullptr;
    double usedProgress_ = 1;
    platform::Scheduler::Handle storageDelay_ = 0;
    // Pictures of the parts that never move (the halo and the disc with its shadows, the
    // sparkles' glow, the beacon's glow), made once per style and scale.
    QImage stage_;
    // The backdrop, the halo and the disc as the widget shows them, for its size and scale.
    Backdrop backdrop_;
    QImage kept_;
    // The picture shown last: the kept one with the moving parts drawn over it, and the ring's
    // angle and the moving picture's times it was drawn for.
    QImage frame_;
    std::optional<double> framedAngle_;
    std::optional<std::array<double, 4>> framedPicture_;
    QList<QWidget*> strips_;
    // The ring's pixels at this size, worked out once.
    raster::DashedRing orbitBand_;
    // The dashes of the orbit ring, outlined once; each frame fills them turned.
    QPainterPath orbitDashes_;
    QImage sparkleGlow_;
    QImage beacon_;
};

}  // namespace velnor::ui
