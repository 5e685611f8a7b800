/*
 * Moves a number to its target along a damped spring curve, timed by Qt's animation framework.
 * springProgress() gives the share of the way covered after t seconds, and springSettleTime()
 * derives from it the duration fixed at construction. SpringAnimation scales that share between
 * from_ and to_ and hands each value to the callback.
 */
#include "theme/components/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velnor::ui {

double springProgress(const SpringParams& spring, double t) {
    if (!(t > 0))
        return 0;
    const double response = spring.response > 0 ? spring.response : 0.001;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = std::clamp(spring.damping, 0.0, 1.0);
    // Must be split off because wd below would be zero and is a divisor. With response 0.5 and t
    // 0.25, wt is pi and the progress about 0.82.
    if (zeta >= 1) {
        // Critically damped: x = 1 - (1 + wt) e^(-wt).
        const double wt = omega * t;
        return 1 - (1 + wt) * std::exp(-wt);
    }
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    const double envelope = std::exp(-zeta * omega * t);
    return 1 - envelope * (std::cos(wd * t) + zeta * omega / wd * std::sin(wd * t));
}

double springSettleTime(const SpringParams& spring) {
    // Scan backwards in 1 ms steps from a generous bound for the last moment the spring is
    // visibly away from its target.
    constexpr double kTolerance = 0.001;
    const double bound = std::max(0.05, spring.response * 6);
    // Searching from the end matters because a spring with little damping crosses its target
    // several times before it settles.
    for (double t = bound; t > 0; t -= 0.001) {
        if (std::abs(1 - springProgress(spring, t)) > kTolerance)
            return t + 0.001;
    }
    return 0.001;
}

SpringAnimation::SpringAnimation(SpringParams spring, std::function<void(double)> apply,
                                 QObject* parent)
    : QAbstractAnimation(parent),
      spring_(spring),
      apply_(std::move(apply)),
      durationMs_(int(std::ceil(springSettleTime(spring) * 1000))) {}

void SpringAnimation::animateTo(double target) {
    if (state() != Running && value_ == target) {
        to_ = target;
        return;
    }
    // Repeating the current target must not restart the motion. A new target starts a fresh curve
    // from the value reached so far.
    if (state() == Running && to_ == target)
        return;
    stop();
    from_ = value_;
    to_ = target;
    start();
}

void SpringAnimation::jumpTo(double value) {
    stop();
    from_ = to_ = value;
    if (value_ != value) {
        value_ = value;
        if (apply_)
            apply_(value_);
    }
}

void SpringAnimation::finishNow() {
    jumpTo(to_);
}

void SpringAnimation::updateCurrentTime(int currentTime) {
    const double t = currentTime / 1000.0;
    // The last step takes the target itself, removing the small remainder the curve still has.
    value_ = currentTime >= durationMs_ ? to_ : from_ + (to_ - from_) * springProgress(spring_, t);
    if (apply_)
        apply_(value_);
}

}  // namespace velnor::ui
