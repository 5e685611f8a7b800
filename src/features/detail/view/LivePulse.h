#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <chrono>
#include <optional>

#include "features/detail/view/DetailFrame.h"
#include "platform/Clock.h"

namespace velnor::ui {

class AppearanceWatch;
class LiveFrameTicker;
class OnScreenWatch;

namespace detail {

// The "live" dot beside a live figure: a 6-point circle that swells and fades between full
// opacity at full size and 0.35 opacity at 0.85 size, easing in and out over 1.1 s each way, for
// as long as it is on screen. The dot is drawn in kSteps steps of the swell each way (opacity
// steps of about 0.05, a thirteenth of a point of size: finer steps cannot be told apart on a dot
// this small), each a picture made once, and a frame comes only when the next step is due:
// about 11 a second on average, fewer where the easing is slow, never more than 30. While the
// window's live frame clock is drawing frames for its gauges, a step due before the clock's next
// frame is drawn on the present one (at most a frame early), so the dot wakes nothing of its own
// then. With a backdrop (the card's fill) it paints its own background, so a frame repaints its
// 6-point square alone. It stops while hidden, minimised or scrolled away; under reduce motion it
// stays still at full size. Screen readers skip it.
class LivePulse final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSize = 6;
    static constexpr double kHalfCycleSeconds = 1.1;
    static constexpr int kSteps = 12;
    static constexpr std::chrono::milliseconds kShortestFrame{33};

    LivePulse(const ColorPair& tint, platform::Clock& clock, platform::Scheduler& scheduler,
              QWidget* parent = nullptr);
    ~LivePulse() override;

    struct Look {
        double opacity = 1;
        double scale = 1;
        bool operator==(const Look&) const = default;
    };
    // The dot `seconds` after it was first shown (it starts small and faint).
    static Look lookAt(double seconds);
    // The step of the swell drawn `seconds` after the first showing: 0 (faint) to kSteps (full).
    static int stepAt(double seconds);
    static Look lookOfStep(int step);
    // How long after `seconds` the drawn step next changes (at least kShortestFrame).
    static std::chrono::milliseconds nextChangeAfter(double seconds);
    // What the dot shows now.
    Look look() const;

    void setTint(const ColorPair& tint);
    const ColorPair& tint() const { return tint_; }
    // The plain colour the dot sits on (a card's fill), or none.
    void setBackdrop(std::optional<ColorPair> backdrop);
    // Whether a frame is due: the dot is moving.
    bool isPulsing() const { return frame_ != 0; }
    // Frames that drew a new step since it was made (tests).
    int framesDrawn() const { return framesDrawn_; }
    // Of those, the ones its own timer had to wake for (tests).
    int framesWokenFor() const { return framesWokenFor_; }
    // The step drawn last (tests).
    int drawnStep() const { return drawnStep_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void scheduleFrame();
    void frame();
    void ride();
    // The time the dot is drawn for: now, or a little later when a step was taken early.
    double drawnTime() const;
    int shownStep() const;

    ColorPair tint_;
    std::optional<ColorPair> backdrop_;
    platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    OnScreenWatch* watch_;
    AppearanceWatch* appearance_;
    LiveFrameTicker* rider_;
    platform::Scheduler::Handle frame_ = 0;
    std::optional<double> startedAt_;
    double aheadTo_ = 0;
    bool woken_ = false;
    int drawnStep_ = -1;
    int framesDrawn_ = 0;
    int framesWokenFor_ = 0;
    // One picture per step, for the colours and pixel ratio they were made with.
    struct PictureKey {
        QRgb tint = 0;
        QRgb backdrop = 0;
        bool hasBackdrop = false;
        qreal dpr = 0;
        bool operator==(const PictureKey&) const = default;
    } pictureKey_;
    std::array<QImage, kSteps + 1> pictures_;
};

}  // namespace detail
}  // namespace velnor::ui
