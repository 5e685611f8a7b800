#include "kit/Spring.h"

#include <QList>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/Environment.h"
#include "kit/LiveFrames.h"
#include "kit/OnScreen.h"

namespace velnor::ui {

double springProgress(const SpringParams& spring, double t) {
    if (!(t > 0))
        return 0;
    const double response = spring.response > 0 ? spring.response : 0.001;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = std::clamp(spring.damping, 0.0, 1.0);
    if (zeta >= 1) {
        // Critically damped: x = 1 - (1 + wt) e^(-wt).
        const double wt = omega * t;
        return 1 - (1 + wt) * std::exp(-wt);
    }
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    const double envelope = std::exp(-zeta * omega * t);
    return 1 - envelope * (std::cos(wd * t) + zeta * omega / wd * std::sin(wd * t));
}

namespace {
// How close to its target, as a share of the move, a spring counts as settled.
constexpr double kSettleTolerance = 0.001;
}  // namespace

double springSettleTime(const SpringParams& spring) {
    // Scan backwards in 1 ms steps from a generous bound for the last moment the spring is
    // visibly away from its target.
    constexpr double kTolerance = kSettleTolerance;
    const double bound = std::max(0.05, spring.response * 6);
    for (double t = bound; t > 0; t -= 0.001) {
        if (std::abs(1 - springProgress(spring, t)) > kTolerance)
            return t + 0.001;
    }
    return 0.001;
}

namespace {

// The spring's angular frequency and damping fraction as the motion uses them.
struct SpringTerms {
    double omega;
    double zeta;
};

SpringTerms termsOf(const SpringParams& spring) {
    const double response = spring.response > 0 ? spring.response : 0.001;
    return {2 * std::numbers::pi / response, std::clamp(spring.damping, 0.0, 1.0)};
}

}  // namespace

SpringState springStateAt(const SpringParams& spring, const SpringState& start, double t) {
    if (!(t > 0))
        return start;
    const auto [omega, zeta] = termsOf(spring);
    const double x0 = start.offset;
    const double v0 = start.velocity;
    if (zeta >= 1) {
        // Critically damped: x = (A + B t) e^(-wt), A = x0, B = v0 + w x0.
        const double a = x0;
        const double b = v0 + omega * x0;
        const double e = std::exp(-omega * t);
        return {(a + b * t) * e, (b - omega * (a + b * t)) * e};
    }
    // Underdamped: x = e^(-zwt) (A cos(wd t) + B sin(wd t)), A = x0, B = (v0 + zw x0) / wd.
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    const double a = x0;
    const double b = (v0 + zeta * omega * x0) / wd;
    const double e = std::exp(-zeta * omega * t);
    const double c = std::cos(wd * t);
    const double s = std::sin(wd * t);
    return {e * (a * c + b * s),
            e * ((-zeta * omega * a + wd * b) * c + (-zeta * omega * b - wd * a) * s)};
}

double springSettleTime(const SpringParams& spring, const SpringState& start, double tolerance) {
    const double bound = std::max(0.05, spring.response * 6);
    if (!(tolerance > 0))
        return bound;
    // Plain names, not a structured binding: the envelope below captures omega.
    const SpringTerms terms = termsOf(spring);
    const double omega = terms.omega;
    const double zeta = terms.zeta;
    if (zeta >= 1) {
        // The envelope (|A| + |B| t) e^(-wt) rises at most until t = 1/w - |A|/|B|, then falls.
        const double a = std::abs(start.offset);
        const double b = std::abs(start.velocity + omega * start.offset);
        auto envelope = [&](double t) { return (a + b * t) * std::exp(-omega * t); };
        double lo = b > 0 ? std::max(0.0, 1 / omega - a / b) : 0.0;
        if (envelope(lo) <= tolerance)
            return lo;
        double hi = bound;
        if (envelope(hi) > tolerance)
            return bound;
        for (int i = 0; i < 40; ++i) {
            const double mid = (lo + hi) / 2;
            (envelope(mid) > tolerance ? lo : hi) = mid;
        }
        return hi;
    }
    if (zeta <= 0)
        return bound;
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    const double b = (start.velocity + zeta * omega * start.offset) / wd;
    const double radius = std::hypot(start.offset, b);
    if (radius <= tolerance)
        return 0;
    return std::min(bound, std::log(radius / tolerance) / (zeta * omega));
}

LiveFrameClock* liveFrameClockFor(const QObject* parent) {
    if (!parent || !parent->isWidgetType())
        return nullptr;
    return frameClock(*static_cast<const QWidget*>(parent));
}

LiveFrameClock::LiveFrameClock(platform::Clock& clock, platform::Scheduler& scheduler,
                               QObject* parent)
    : QObject(parent), clock_(clock), scheduler_(scheduler) {}

LiveFrameClock::~LiveFrameClock() {
    if (handle_)
        scheduler_.cancel(handle_);
}

qint64 LiveFrameClock::now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.monotonic()).count();
}

void LiveFrameClock::add(SpringAnimation* animation) {
    if (!moving_.contains(animation))
        moving_.append(animation);
    startWhenIdle();
    hurry();
}

void LiveFrameClock::remove(SpringAnimation* animation) {
    moving_.removeOne(animation);
    stopWhenIdle();
}

void LiveFrameClock::addTicker(LiveFrameTicker* ticker) {
    if (ticker->kind_ == LiveFrameTicker::Kind::rides) {
        if (!riders_.contains(ticker))
            riders_.append(ticker);
        return;
    }
    if (!tickers_.contains(ticker))
        tickers_.append(ticker);
    startWhenIdle();
    hurry();
}

void LiveFrameClock::hurry() {
    // A motion that starts while the frames are spaced out gets its first frame on time.
    const qint64 t = now();
    if (!handle_ || due_ <= t + kLiveFrameMs)
        return;
    scheduler_.cancel(handle_);
    due_ = t + kLiveFrameMs;
    handle_ = scheduler_.after(std::chrono::milliseconds(kLiveFrameMs), this, [this] { frame(); });
}

void LiveFrameClock::removeTicker(LiveFrameTicker* ticker) {
    riders_.removeOne(ticker);
    tickers_.removeOne(ticker);
    stopWhenIdle();
}

void LiveFrameClock::startWhenIdle() {
    if (handle_)
        return;
    due_ = now() + kLiveFrameMs;
    handle_ = scheduler_.after(std::chrono::milliseconds(kLiveFrameMs), this, [this] { frame(); });
}

void LiveFrameClock::stopWhenIdle() {
    if (!handle_ || !moving_.isEmpty() || !tickers_.isEmpty())
        return;
    scheduler_.cancel(handle_);
    handle_ = 0;
}

void LiveFrameClock::frame() {
    handle_ = 0;
    const qint64 t = now();
    // One answer per window for the whole frame: every gauge of a window asks the same.
    OnScreenProbe probe;
    // A step may start or stop other animations: walk a copy.
    const QList<SpringAnimation*> moving = moving_;
    for (SpringAnimation* animation : moving)
        if (moving_.contains(animation))
            animation->liveFrame(t, probe);
    // The tickers that drive the clock, then those that ride on its frames.
    for (const QList<LiveFrameTicker*>* list : {&tickers_, &riders_}) {
        const QList<LiveFrameTicker*> copy = *list;
        for (LiveFrameTicker* ticker : copy)
            if (list->contains(ticker) && ticker->frame_)
                ticker->frame_();
    }
    // A step may have stopped the last motion, or started one (which scheduled a frame).
    if (handle_ || (moving_.isEmpty() && tickers_.isEmpty()))
        return;
    // Frames keep their cadence: the next one is due an interval after this one was, or an
    // interval from now when the app fell behind.
    const bool slow =
        tickers_.isEmpty() && std::all_of(moving_.cbegin(), moving_.cend(),
                                          [](const SpringAnimation* a) { return a->inSlowTail(); });
    const qint64 interval = slow ? kSlowLiveFrameMs : kLiveFrameMs;
    due_ += interval;
    if (due_ < t)
        due_ = t + interval;
    handle_ = scheduler_.after(std::chrono::milliseconds(due_ - t), this, [this] { frame(); });
}

LiveFrameTicker::LiveFrameTicker(std::function<void()> frame, QObject* parent, Kind kind)
    : QObject(parent), frame_(std::move(frame)), kind_(kind) {}

LiveFrameTicker::~LiveFrameTicker() {
    stop();
}

void LiveFrameTicker::start() {
    if (active_)
        return;
    active_ = true;
    clock_ = liveFrameClockFor(parent());
    if (clock_)
        clock_->addTicker(this);
}

void LiveFrameTicker::stop() {
    if (!active_)
        return;
    active_ = false;
    if (clock_)
        clock_->removeTicker(this);
    clock_ = nullptr;
}

SpringAnimation::SpringAnimation(SpringParams spring, std::function<void(double)> apply,
                                 QObject* parent)
    : QAbstractAnimation(parent),
      spring_(spring),
      apply_(std::move(apply)),
      restDurationMs_(int(std::ceil(springSettleTime(spring) * 1000))),
      durationMs_(restDurationMs_) {}

void SpringAnimation::setSpring(SpringParams spring) {
    if (spring.response == spring_.response && spring.damping == spring_.damping)
        return;
    finishNow();
    spring_ = spring;
    restDurationMs_ = int(std::ceil(springSettleTime(spring) * 1000));
    durationMs_ = restDurationMs_;
}

SpringAnimation::~SpringAnimation() {
    if (liveMoving_ && clock_)
        clock_->remove(this);
}

void SpringAnimation::setLiveFrames(bool live) {
    if (live_ == live)
        return;
    finishNow();
    live_ = live;
}

bool SpringAnimation::isMoving() const {
    return liveMoving_ || state() == Running;
}

double SpringAnimation::velocity() const {
    return isMoving() && segmentMs_ < durationMs_ ? stateNow().velocity : 0.0;
}

SpringState SpringAnimation::stateNow() const {
    return springStateAt(spring_, {from_ - to_, startVelocity_}, segmentMs_ / 1000.0);
}

void SpringAnimation::animateTo(double target) {
    const bool moving = isMoving();
    if (!moving && value_ == target) {
        to_ = target;
        return;
    }
    if (moving && to_ == target)
        return;
    // From or to an undefined figure there is no path to draw: take the new value at once.
    if (!std::isfinite(value_) || !std::isfinite(target)) {
        jumpTo(target);
        return;
    }
    // A moving spring keeps its speed: the new motion starts where the last frame was drawn.
    const double speed = moving ? stateNow().velocity : 0.0;
    stop();
    from_ = value_;
    to_ = target;
    startVelocity_ = std::isfinite(speed) ? speed : 0.0;
    segmentMs_ = 0;
    durationMs_ = restDurationMs_;
    if (startVelocity_ != 0) {
        // The motion ends once it stays as close to its target as a move from rest would.
        const double reach =
            std::max(std::abs(from_ - to_),
                     std::abs(startVelocity_) * spring_.response / (2 * std::numbers::pi));
        const double settle =
            springSettleTime(spring_, {from_ - to_, startVelocity_}, reach * kSettleTolerance);
        durationMs_ = std::max(1, int(std::ceil(settle * 1000)));
    }
    if (!live_) {
        start();
        return;
    }
    // Live gauges move on their window's frame clock; one in no window with a clock moves on
    // the animation timer as other animations do.
    clock_ = liveFrameClockFor(parent());
    if (!clock_) {
        start();
        return;
    }
    liveStart_ = clock_->now();
    setLiveMoving(true);
}

void SpringAnimation::setLiveMoving(bool moving) {
    if (liveMoving_ == moving)
        return;
    liveMoving_ = moving;
    if (clock_) {
        if (moving)
            clock_->add(this);
        else
            clock_->remove(this);
    }
    emit stateChanged(moving ? Running : Stopped, moving ? Stopped : Running);
}

void SpringAnimation::liveFrame(qint64 now, OnScreenProbe& probe) {
    // A gauge nobody can see (its window minimised or unmapped, scrolled out of view) does not
    // move: it takes its target at once and draws when it is shown again.
    QObject* const owner = parent();
    const bool widget = owner && owner->isWidgetType();
    if (widget && !probe.isOnScreen(static_cast<QWidget*>(owner))) {
        finishNow();
        return;
    }
    const qint64 t = std::max<qint64>(0, now - liveStart_);
    // The last step sees the spring at rest, as a step of the animation timer's would.
    const bool last = t >= durationMs_;
    if (last) {
        liveMoving_ = false;
        if (clock_)
            clock_->remove(this);
    }
    shownFrame_ = widget;
    setCurrentTime(int(std::min<qint64>(t, durationMs_)));
    shownFrame_ = false;
    // Unless the step started another motion.
    if (last && !liveMoving_) {
        emit stateChanged(Stopped, Running);
        emit finished();
    }
}

bool SpringAnimation::isOwnerOnScreen() const {
    if (shownFrame_)
        return true;
    QObject* const owner = parent();
    return owner && owner->isWidgetType() && isOnScreen(static_cast<QWidget*>(owner));
}

void SpringAnimation::stop() {
    setLiveMoving(false);
    QAbstractAnimation::stop();
}

void SpringAnimation::jumpTo(double value) {
    stop();
    from_ = to_ = value;
    startVelocity_ = 0;
    segmentMs_ = 0;
    durationMs_ = restDurationMs_;
    if (value_ != value && !(std::isnan(value_) && std::isnan(value))) {
        value_ = value;
        if (apply_)
            apply_(value_);
    }
}

void SpringAnimation::finishNow() {
    jumpTo(to_);
}

double SpringAnimation::valueAt(int ms) const {
    if (ms >= durationMs_)
        return to_;
    const double t = ms / 1000.0;
    if (startVelocity_ == 0)
        return from_ + (to_ - from_) * springProgress(spring_, t);
    return to_ + springStateAt(spring_, {from_ - to_, startVelocity_}, t).offset;
}

bool SpringAnimation::inSlowTail() const {
    if (!(pixelsPerUnit_ > 0))
        return false;
    return std::abs(valueAt(segmentMs_ + kLiveFrameMs) - value_) * pixelsPerUnit_ < 1;
}

void SpringAnimation::updateCurrentTime(int currentTime) {
    segmentMs_ = currentTime;
    const double before = value_;
    value_ = valueAt(currentTime);
    // A step that lands where the last one did (the start of a motion) has nothing to draw.
    if (apply_ && value_ != before)
        apply_(value_);
}

}  // namespace velnor::ui
