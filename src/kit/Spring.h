#pragma once

#include <QAbstractAnimation>
#include <QPointer>
#include <functional>

namespace velnor::ui {

// A spring given as a response time (seconds) and a damping fraction (1 = critically damped).
struct SpringParams {
    double response = 0.5;
    double damping = 1.0;
};

// How far a spring released from rest has travelled towards its target after `t` seconds:
// 0 at t = 0, approaching 1 (overshooting first when damping < 1).
double springProgress(const SpringParams& spring, double t);
// The time after which the spring stays within a tiny distance of its target; animations end there.
double springSettleTime(const SpringParams& spring);

// Where a moving spring stands: its distance from the target (value minus target) and its speed,
// in the value's units per second.
struct SpringState {
    double offset = 0;
    double velocity = 0;
    bool operator==(const SpringState&) const = default;
};
// The state `t` seconds after the spring was let go in `start`.
SpringState springStateAt(const SpringParams& spring, const SpringState& start, double t);
// The time after which a spring let go in `start` stays within `tolerance` of its target (an
// upper bound, worked out from the motion's envelope).
double springSettleTime(const SpringParams& spring, const SpringState& start, double tolerance);

// The frame interval of gauges that follow live figures (30 frames a second). Once every moving
// gauge is in the slow tail of its spring (under a device pixel a frame), frames come half as
// often: each still moves a pixel or two, as a frame of the fast part does.
inline constexpr int kLiveFrameMs = 33;
inline constexpr int kSlowLiveFrameMs = 2 * kLiveFrameMs;

class LiveFrameClock;
class OnScreenProbe;

// Animates one number with a spring. Each step hands the new value to `apply`. A new target while
// moving retargets the running spring: the motion goes on from where it is drawn, at the speed
// it has there, towards the new target (no fresh start from rest, no jump in speed), and ends
// when that motion settles. A move from or to a non-finite value is a jump. Reduce motion is the
// caller's call: use jumpTo.
class SpringAnimation final : public QAbstractAnimation {
    Q_OBJECT
public:
    SpringAnimation(SpringParams spring, std::function<void(double)> apply,
                    QObject* parent = nullptr);

    // Moves from the current value to `target` (nothing happens when already there and idle).
    void animateTo(double target);
    // Stops and sets the value at once.
    void jumpTo(double value);
    // Stops where the animation would end.
    void finishNow();
    // Stops where it is (hides the base class's stop, which knows nothing of the live clock).
    void stop();
    // Gauges that follow live figures move every second; a live spring runs on the frame clock
    // liveFrameClockFor(parent()) gives (LiveFrames.h: its parent widget's window's, looked up as
    // each motion starts) instead of the animation timer, so that they wake the app half as often
    // and all move on the same frames (one repaint for them all); without one it runs on the
    // animation timer. Either way it is Running while it moves and emits finished() when a
    // motion reaches its end. A live spring whose parent widget is off screen (isOnScreen) jumps
    // to its target on its next frame.
    void setLiveFrames(bool live);
    ~SpringAnimation() override;

    // How many device pixels on screen one unit of the value moves (a ring's circumference, a
    // bar's width, a roll's slide); 0 (the default) when unknown. The live clock slows its frames
    // only for motions that say how far they move.
    void setPixelsPerUnit(double pixels) { pixelsPerUnit_ = pixels; }
    double pixelsPerUnit() const { return pixelsPerUnit_; }

    // Running, on either clock.
    bool isMoving() const;
    // Running while a motion runs, on either clock (a live motion leaves the animation timer
    // alone, so the base class's state alone would not say).
    State state() const { return liveMoving_ ? Running : QAbstractAnimation::state(); }
    double value() const { return value_; }
    // Whether the parent widget can be seen now, for `apply` to decide whether to repaint: a
    // frame of the live clock has just found it on screen, any other step asks isOnScreen().
    bool isOwnerOnScreen() const;
    double target() const { return to_; }
    // The speed at the frame drawn last (value units per second); 0 at rest.
    double velocity() const;
    const SpringParams& spring() const { return spring_; }
    // Moves with another spring from now on; a running motion first ends where it was going.
    void setSpring(SpringParams spring);
    // The length of the running motion; at rest, that of a move from rest.
    int duration() const override { return durationMs_; }

protected:
    void updateCurrentTime(int currentTime) override;

private:
    friend class LiveFrameClock;
    void liveFrame(qint64 now, OnScreenProbe& probe);
    // Starts or stops a motion on the live clock, telling listeners as the animation timer's
    // motions do.
    void setLiveMoving(bool moving);

    // The motion at the frame drawn last, relative to the target.
    SpringState stateNow() const;
    // The value `ms` into the running motion.
    double valueAt(int ms) const;
    // Whether the next live frame would move this motion's picture by less than a device pixel.
    bool inSlowTail() const;

    SpringParams spring_;
    std::function<void(double)> apply_;
    // A move from rest lasts restDurationMs_; a retargeted one as long as its own motion needs.
    int restDurationMs_;
    int durationMs_;
    double from_ = 0;
    // The speed the running motion started with.
    double startVelocity_ = 0;
    // The running motion's time at the frame drawn last.
    int segmentMs_ = 0;
    double to_ = 0;
    double value_ = 0;
    bool live_ = false;
    bool liveMoving_ = false;
    bool shownFrame_ = false;
    double pixelsPerUnit_ = 0;
    qint64 liveStart_ = 0;
    QPointer<LiveFrameClock> clock_;
};

}  // namespace velnor::ui
