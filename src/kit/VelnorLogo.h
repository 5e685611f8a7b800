#pragma once

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "theme/Color.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

class OnScreenWatch;

// Velnor's mark: a flat line broken by two peaks and two troughs, as points in a design box
// 624 wide and 435.2 high (x from 200, y from 278.4, y growing downwards).
struct VelnorWaveformShape {
    QList<QPointF> pts = defaultPoints();

    static const QList<QPointF>& defaultPoints();
    // The open polyline through the points, mapped from the design box onto `rect`.
    QPainterPath path(const QRectF& rect) const;
};

// The logo's proportions at a given height: the stroke width and the frame the mark sits in.
inline constexpr double kLogoAspect = 1.4338235294117645;
inline double logoLineWidth(double height) {
    return 0.12 * height;
}
inline QSizeF logoFrameSize(double height) {
    return QSizeF(kLogoAspect * height, height);
}

// How much processor stress the live mark shows.
enum class LogoStressLevel { calm, warm, hot };

// The level a load of v points to, seen from the level shown now. Rising needs more than falling
// (hysteresis): calm turns warm above 0.65, warm turns calm below 0.55, hot stays at 0.85 or more.
LogoStressLevel logoTargetLevel(LogoStressLevel shown, double v);

// The level with its five-second hold: a new level is taken only when it has been pointed at
// without interruption for 5 s, checked each time a new load arrives.
class LogoStressTracker {
public:
    static constexpr std::chrono::seconds kHold{5};

    // Feeds one new load at time `now`; true when the shown level changed.
    bool update(double v, std::chrono::nanoseconds now);

    LogoStressLevel level() const { return level_; }
    LogoStressLevel candidateLevel() const { return candidate_; }
    std::optional<std::chrono::nanoseconds> sustainedSince() const { return sustainedSince_; }

private:
    LogoStressLevel level_ = LogoStressLevel::calm;
    LogoStressLevel candidate_ = LogoStressLevel::calm;
    std::optional<std::chrono::nanoseconds> sustainedSince_;
};

// The text assistive technologies read for the live mark at a level.
QString logoAccessibilityLabel(LogoStressLevel level);

// The ease-in-out timing curve of the logo's animations, progress 0...1 to 0...1.
double logoEaseInOut(double progress);
// The shimmer's phase `seconds` after it started: 0 to 1 over 8 s, back over the next 8 s.
double shimmerPhase(double seconds);

// The static mark, in its fixed violet-to-blue gradient or in a tint.
class VelnorLogoView : public QWidget {
    Q_OBJECT
public:
    explicit VelnorLogoView(double height, std::optional<theme::ColorPair> tint = std::nullopt,
                            QWidget* parent = nullptr);

    void setTint(std::optional<theme::ColorPair> tint);
    // Where the mark's frame lies inside the widget (the widget adds room for the round caps).
    QRectF frameRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double height_;
    std::optional<theme::ColorPair> tint_;
    QImage mask_;
    QImage picture_;
};

// The mark that reacts to the machine: coloured by the sustained processor load (calm, warm,
// hot), with a highlight sweeping slowly along it, and the level announced to assistive
// technologies. Feed it the smoothed load once per sampling pass with setCpu. The sweep pauses
// (and picks up where it was) while the window is inactive or the mark is off screen, and stops
// while hidden. Each frame colours the mark from a strip of the highlight's colours made once
// per colour pair; with a backdrop set the mark paints its own background, so a frame repaints
// nothing but the mark's rectangle.
class LiveVelnorLogoView : public QWidget {
    Q_OBJECT
public:
    LiveVelnorLogoView(double height, double cpu, std::optional<theme::ColorPair> tint,
                       theme::ThemeService* theme, platform::Clock& clock,
                       platform::Scheduler& scheduler, QWidget* parent = nullptr);
    ~LiveVelnorLogoView() override;

    double cpu() const { return cpu_; }
    // A new load; an unchanged or non-finite value is ignored.
    void setCpu(double cpu);
    void setTint(std::optional<theme::ColorPair> tint);
    // The opaque colour behind the mark (none: the parent shows through).
    void setBackdrop(std::optional<theme::ColorPair> backdrop);

    LogoStressLevel level() const { return tracker_.level(); }
    LogoStressLevel candidateLevel() const { return tracker_.candidateLevel(); }
    double phase() const { return phase_; }
    bool isShimmering() const { return shimmerRunning_; }

    // The two colours of a level: the stroke's base and its highlight.
    std::pair<theme::ColorPair, theme::ColorPair> levelColors(LogoStressLevel level) const;
    // The stroke's paint across the frame (the tint, else the level gradient at the phase).
    QBrush fillStyle(const QRectF& frame) const;
    QRectF frameRect() const;

    QSize sizeHint() const override;

    // The frame interval of a colour fade, which changes every pixel of the stroke at once.
    static constexpr std::chrono::milliseconds kFrameInterval{50};
    // The sweep's shortest frame interval: the highlight is a soft gradient as wide as the mark
    // and moves at most about 27 device pixels a second at its fastest, so a frame at this pace
    // moves it about a fifteenth of its width. The mark sits in the window for as long as the
    // app is open: a faster pace would make the sweep the app's largest cost at a slow refresh.
    static constexpr std::chrono::milliseconds kShimmerFrameInterval{160};
    // The distance, in device pixels, the highlight moves between two frames of the sweep: the
    // stroke is coloured per pixel column, and a move of a few columns across a gradient as wide
    // as the mark changes each column's colour by only a few steps.
    static constexpr double kShimmerStep = 3.0;
    // The most frame intervals the sweep waits for a visible move.
    static constexpr int kLongestFrameSteps = 20;
    static constexpr double kLevelFadeSeconds = 1.5;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Frames are drawn only for someone who can see them in an active window.
    bool framesWanted() const;
    void pauseOrResume();
    void startShimmer();
    void stopTicking();
    void scheduleTick();
    std::chrono::milliseconds nextFrameDelay() const;
    void tick();
    bool fading() const;
    // The sweep's base and highlight colours now, part way through a level's fade.
    std::pair<QColor, QColor> sweepColors() const;

    double height_;
    double cpu_;
    std::optional<theme::ColorPair> tint_;
    QPointer<theme::ThemeService> theme_;
    platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    LogoStressTracker tracker_;

    double phase_ = 0;
    bool shimmerRunning_ = false;
    std::chrono::nanoseconds shimmerStart_{0};
    // The fade from the previous level's colours to the new ones.
    LogoStressLevel fadeFrom_ = LogoStressLevel::calm;
    std::optional<std::chrono::nanoseconds> fadeStart_;
    platform::Scheduler::Handle tickHandle_ = 0;
    std::optional<std::chrono::nanoseconds> pausedAt_;
    std::optional<theme::ColorPair> backdrop_;
    OnScreenWatch* onScreen_ = nullptr;
    QImage mask_;
    QImage picture_;
    // The highlight's colours from its leading to its trailing end, and what they were made of.
    std::vector<QColor> strip_;
    std::vector<QColor> columns_;
    QRgb stripBase_ = 0;
    QRgb stripHighlight_ = 0;
};

}  // namespace velnor::ui
