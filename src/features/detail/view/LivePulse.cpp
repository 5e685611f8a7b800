/*
 * Draws a small pulsing dot whose opacity and size follow the time since it first showed, cut into
 * whole steps so that the motion asks for a repaint only when the step changes. follow() starts
 * and stops it as the widget goes on or off screen or the appearance changes. While it runs, one
 * timer waits for the next step change, and ride(), called by the frame ticker, may take that step
 * early and reset the timer. paintEvent() records the step it drew, and the other methods compare
 * against that record to tell whether a repaint is due.
 */
#include "features/detail/view/LivePulse.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/KitColors.h"
#include "kit/LiveFrames.h"
#include "kit/OnScreen.h"
#include "kit/Spring.h"
#include "platform/gui/Appearance.h"

namespace velnor::ui::detail {

namespace {

// Screen readers skip the pulse: it carries no information of its own.
class PulseAccessible final : public QAccessibleWidget {
public:
    explicit PulseAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
};

QAccessibleInterface* pulseAccessibleFactory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || className != QLatin1String(LivePulse::staticMetaObject.className()))
        return nullptr;
    return new PulseAccessible(widget);
}

void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(pulseAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace

LivePulse::LivePulse(const ColorPair& tint, platform::Clock& clock, platform::Scheduler& scheduler,
                     QWidget* parent)
    : QWidget(parent),
      tint_(tint),
      clock_(clock),
      scheduler_(scheduler),
      watch_(new OnScreenWatch(this)),
      rider_(new LiveFrameTicker([this] { ride(); }, this, LiveFrameTicker::Kind::rides)) {
    installAccessibleFactory();
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(watch_, &OnScreenWatch::onScreenChanged, this, &LivePulse::follow);
    appearance_ = new AppearanceWatch(this, [this] { follow(); });
    follow();
}

LivePulse::~LivePulse() {
    // The widget is hidden as it goes: nothing may call back into the half-destroyed pulse.
    delete appearance_;
    appearance_ = nullptr;
    delete watch_;
    watch_ = nullptr;
    delete rider_;
    rider_ = nullptr;
    // Cancelled last, so that a frame scheduled by a late follow() is withdrawn too; its callback
    // captures this.
    scheduler_.cancel(frame_);
}

QSize LivePulse::sizeHint() const {
    return QSize(int(kSize), int(kSize));
}

namespace {

// The swell's eased progress over one half cycle: 0 (faint) to 1 (full).
double pulseEase(double progress) {
    static const QEasingCurve ease = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return ease.valueForProgress(std::clamp(progress, 0.0, 1.0));
}

// Where `seconds` falls in the swell: its eased progress, 0 to 1 and back each cycle.
double pulseProgress(double seconds) {
    // Negative times count as 0. The phase runs from 0 to 2 and its second half is mirrored: at
    // 1.65 s it is 1.5, which eases as 0.5, the same point as 0.55 s on the way up.
    const double cycles = std::max(0.0, seconds) / LivePulse::kHalfCycleSeconds;
    const double phase = std::fmod(cycles, 2.0);
    return pulseEase(phase <= 1 ? phase : 2 - phase);
}

// The moments within one cycle (two half cycles, in seconds) at which the drawn step changes:
// where the eased progress crosses half a step, going up and then coming back down.
const std::vector<double>& stepChangeMoments() {
    static const std::vector<double> moments = [] {
        constexpr double half = LivePulse::kHalfCycleSeconds;
        std::vector<double> up;
        for (int k = 0; k < LivePulse::kSteps; ++k) {
            // stepAt() rounds to the nearest step, so step k gives way to k + 1 at progress (k +
            // 0.5) / 12: step 0 ends at about 0.042, step 11 at about 0.958.
            const double level = (k + 0.5) / LivePulse::kSteps;
            double lo = 0, hi = 1;
            // The crossing is found by halving the range 40 times. hi stays on the side where the
            // level has been reached, so the stored moment does not fall short of it.
            for (int i = 0; i < 40; ++i) {
                const double mid = (lo + hi) / 2;
                (pulseEase(mid) < level ? lo : hi) = mid;
            }
            up.push_back(hi * half);
        }
        std::vector<double> all = up;
        // The fall mirrors the rise. Walking the rise backwards keeps the list ascending, which
        // the first-match search in nextChangeAfter() depends on.
        for (auto it = up.rbegin(); it != up.rend(); ++it)
            all.push_back(2 * half - *it);
        return all;
    }();
    return moments;
}

}  // namespace

LivePulse::Look LivePulse::lookAt(double seconds) {
    // Swells towards full for one half cycle, then back, forever.
    const double e = pulseProgress(seconds);
    return {0.35 + 0.65 * e, 0.85 + 0.15 * e};
}

int LivePulse::stepAt(double seconds) {
    return int(std::lround(pulseProgress(seconds) * kSteps));
}

LivePulse::Look LivePulse::lookOfStep(int step) {
    const double e = std::clamp(step, 0, kSteps) / double(kSteps);
    return {0.35 + 0.65 * e, 0.85 + 0.15 * e};
}

std::chrono::milliseconds LivePulse::nextChangeAfter(double seconds) {
    const double cycle = 2 * kHalfCycleSeconds;
    const double earliest = std::max(0.0, seconds) + kShortestFrame.count() / 1000.0;
    const double base = std::floor(earliest / cycle) * cycle;
    const double phase = earliest - base;
    // Holds when this cycle has no crossing left: from 2.1 s the earliest frame is at 2.133 s,
    // past the last crossing at about 2.04 s, so the wait runs to the next cycle's first, at about
    // 2.36 s.
    double next = base + cycle + stepChangeMoments().front();
    for (double m : stepChangeMoments()) {
        if (m >= phase) {
            next = base + m;
            break;
        }
    }
    // A millisecond past the crossing, so the frame finds the new step.
    const double wait = next - std::max(0.0, seconds);
    return std::chrono::milliseconds(int(std::ceil(wait * 1000)) + 1);
}

// ride() can push aheadTo_ past the clock. Taking the later of the two keeps the dot from dropping
// back a step until the clock catches up.
double LivePulse::drawnTime() const {
    return std::max(clock_.monotonicSeconds(), aheadTo_);
}

int LivePulse::shownStep() const {
    if (reduceMotion(*this) || !startedAt_)
        return kSteps;
    return stepAt(drawnTime() - *startedAt_);
}

LivePulse::Look LivePulse::look() const {
    return lookOfStep(shownStep());
}

void LivePulse::setTint(const ColorPair& tint) {
    if (tint_ == tint)
        return;
    tint_ = tint;
    update();
}

void LivePulse::setBackdrop(std::optional<ColorPair> backdrop) {
    setPaintedBackdrop(*this, backdrop_, std::move(backdrop));
}

void LivePulse::follow() {
    const bool run = watch_ && watch_->isOnScreen() && !reduceMotion(*this);
    // Set once and kept through hiding, so a returning pulse picks up where the clock has got to
    // instead of starting faint again.
    if (run && !startedAt_)
        startedAt_ = clock_.monotonicSeconds();
    if (run) {
        scheduleFrame();
        // On the frame clock of the window it is in now.
        rider_->stop();
        rider_->start();
    } else {
        scheduler_.cancel(frame_);
        frame_ = 0;
        rider_->stop();
    }
    if (shownStep() != drawnStep_)
        update();
}

void LivePulse::scheduleFrame() {
    if (frame_ || !startedAt_)
        return;
    const double now = clock_.monotonicSeconds();
    const double from = drawnTime();
    // The next change is reckoned from the drawn time, so its lead over the clock is added: drawn
    // 16 ms ahead, the timer waits those 16 ms as well.
    const auto wait = std::chrono::milliseconds(int(std::ceil((from - now) * 1000))) +
                      nextChangeAfter(from - *startedAt_);
    frame_ = scheduler_.after(wait, this, [this] {
        // Cleared first, or scheduleFrame() would take the timer as still pending and the chain of
        // frames would end.
        frame_ = 0;
        frame();
    });
}

void LivePulse::frame() {
    if (shownStep() != drawnStep_) {
        woken_ = true;
        update();
    }
    scheduleFrame();
}

void LivePulse::ride() {
    if (!frame_ || !startedAt_)
        return;
    // A step due before the clock's next frame goes out with this one.
    const double next = clock_.monotonicSeconds() + kLiveFrameMs / 1000.0;
    if (stepAt(next - *startedAt_) == drawnStep_)
        return;
    // From here shownStep() reports the step taken early, and the timer set below aims at the
    // change after it. woken_ is not set, so this repaint is not put down to the timer.
    aheadTo_ = std::max(aheadTo_, next);
    update();
    scheduler_.cancel(frame_);
    frame_ = 0;
    scheduleFrame();
}

void LivePulse::paintEvent(QPaintEvent*) {
    const int step = shownStep();
    if (step != drawnStep_) {
        ++framesDrawn_;
        if (woken_)
            ++framesWokenFor_;
    }
    woken_ = false;
    drawnStep_ = step;
    const qreal dpr = devicePixelRatioF();
    const PictureKey key{resolveColor(*this, tint_).rgba(),
                         backdrop_ ? resolveColor(*this, *backdrop_).rgba() : QRgb(0),
                         backdrop_.has_value(), dpr};
    if (!(key == pictureKey_)) {
        pictureKey_ = key;
        pictures_.fill(QImage());
    }
    QImage& picture = pictures_[size_t(step)];
    if (picture.isNull()) {
        // Each step is drawn once, with the backdrop under it when there is one.
        picture = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(dpr);
        picture.fill(key.hasBackdrop ? QColor::fromRgba(key.backdrop) : QColor(Qt::transparent));
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const Look look = lookOfStep(step);
        p.setBrush(resolveColor(*this, tint_, look.opacity));
        const double d = kSize * look.scale;
        // QRectF gives the true centre, 3 on a 6-point side; the integer QRect would round it to 2
        // and shift the dot.
        const QPointF centre = QRectF(rect()).center();
        p.drawEllipse(QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d));
    }
    QPainter p(this);
    if (key.hasBackdrop)
        p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPointF(0, 0), picture);
}

}  // namespace velnor::ui::detail
