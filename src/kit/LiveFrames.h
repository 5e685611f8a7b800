#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

#include "platform/Clock.h"

namespace velnor::ui {

class LiveFrameTicker;
class SpringAnimation;

// The clock the live gauges move on: one timer for all of them, kLiveFrameMs frames on the
// given clock's continuous time (kSlowLiveFrameMs while every moving gauge is in the slow tail of
// its spring), running only while a gauge moves or a ticker is started. The app makes one on the
// real clock and scheduler and hands it to its windows (Environment::frameClock); tests make one
// on virtual time.
class LiveFrameClock final : public QObject {
public:
    LiveFrameClock(platform::Clock& clock, platform::Scheduler& scheduler,
                   QObject* parent = nullptr);
    ~LiveFrameClock() override;

    // Whether the timer is running now.
    bool isRunning() const { return handle_ != 0; }
    // Milliseconds on the continuous clock.
    qint64 now() const;

private:
    friend class SpringAnimation;
    friend class LiveFrameTicker;
    void add(SpringAnimation* animation);
    void remove(SpringAnimation* animation);
    void addTicker(LiveFrameTicker* ticker);
    void removeTicker(LiveFrameTicker* ticker);
    void startWhenIdle();
    void stopWhenIdle();
    // Brings a frame that is further away than one interval to one interval from now.
    void hurry();
    void frame();

    platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    platform::Scheduler::Handle handle_ = 0;
    qint64 due_ = 0;
    QList<SpringAnimation*> moving_;
    QList<LiveFrameTicker*> tickers_;
    QList<LiveFrameTicker*> riders_;
};

// Which clock a live motion (a live spring, a ticker) runs on, the one rule: the frame clock of
// the window its parent widget is in (Environment::frameClock), looked up each time the motion
// starts, since a widget is usually made before it joins its window. A parent that is no widget,
// or a window without a frame clock, gives none: a live spring then moves on Qt's animation timer
// like any other animation, and a ticker does not tick.
LiveFrameClock* liveFrameClockFor(const QObject* parent);

// A client of the live frame clock that is not a spring: while started, `frame` runs on every
// frame of the clock liveFrameClockFor(parent) gives, on the same frames as the live gauges.
// A ticker that `rides` never makes the clock run: it is called on the frames the clock draws for
// its gauges and other tickers, after them, so what it repaints goes out with them instead of on
// a wake-up of its own (a slow motion of its own, a pulse, puts its steps on frames that come
// anyway).
class LiveFrameTicker final : public QObject {
    Q_OBJECT
public:
    enum class Kind { drives, rides };
    explicit LiveFrameTicker(std::function<void()> frame, QObject* parent = nullptr,
                             Kind kind = Kind::drives);
    ~LiveFrameTicker() override;

    void start();
    void stop();
    bool isActive() const { return active_; }

private:
    friend class LiveFrameClock;
    std::function<void()> frame_;
    QPointer<LiveFrameClock> clock_;
    Kind kind_;
    bool active_ = false;
};

}  // namespace velnor::ui
