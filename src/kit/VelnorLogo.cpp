/*
 * Draws a waveform logo in two widgets: one with a fixed tint or gradient, and one whose colours
 * follow a load level while a highlight sweeps back and forth. Both reduce their look to one
 * colour per device pixel column and hand it to paintColumns(), which tints a cached mask of the
 * stroke. In the live widget, setCpu() feeds a tracker that delays level changes, and a change
 * starts a colour fade. Sweep and fade are computed from clock times on one chain of scheduled
 * ticks, which showing, hiding, activation and the reduced motion setting start or stop.
 */
#include "kit/VelnorLogo.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "kit/KitColors.h"
#include "kit/OnScreen.h"
#include "kit/SoftRaster.h"
#include "theme/ThemeService.h"

namespace velnor::ui {

namespace {

// The box, in the units of defaultPoints(), that path() stretches onto its target rectangle. The
// default points fill it sideways, from 200 to 824, but keep between 18.75 % and 81.25 % of its
// height (360 and 632), which leaves the stroke room above and below.
constexpr double kBoxX = 200;
constexpr double kBoxY = 278.4;
constexpr double kBoxWidth = 624;
// 713.6 - 278.4 as the doubles give it.
constexpr double kBoxHeight = 713.6 - 278.4;

// The time of one pass in one direction; there and back takes twice this, 16 seconds.
constexpr double kShimmerSeconds = 8;

// The room the round caps need beyond the frame's leading and trailing edges.
double capMargin(double height) {
    return logoLineWidth(height) / 2;
}

QRectF centredFrame(const QRect& bounds, double height) {
    const QSizeF f = logoFrameSize(height);
    return QRectF(bounds.x() + (bounds.width() - f.width()) / 2,
                  bounds.y() + (bounds.height() - f.height()) / 2, f.width(), f.height());
}

// Rounded up, so that a fractional frame still fits. Room for the caps is added at the sides
// alone, and centredFrame() then splits it evenly between left and right.
QSize logoWidgetSize(double height) {
    const QSizeF f = logoFrameSize(height);
    return QSize(int(std::ceil(f.width() + 2 * capMargin(height))), int(std::ceil(f.height())));
}

QPen logoPen(const QBrush& brush, double height) {
    QPen pen(brush, logoLineWidth(height), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    return pen;
}

// Mixes each channel on its own, alpha included. `t` is not clamped here, so the caller keeps it
// between 0 and 1.
theme::Color lerp(const theme::Color& a, const theme::Color& b, double t) {
    return theme::Color{a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t,
                        a.blue + (b.blue - a.blue) * t, a.alpha + (b.alpha - a.alpha) * t};
}

QColor gradientColorAt(const QGradientStops& stops, double t) {
    if (stops.isEmpty())
        return QColor();
    // Written as a negation so that NaN also ends here and takes the first colour.
    if (!(t > stops.first().first))
        return stops.first().second;
    if (t >= stops.last().first)
        return stops.last().second;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].first) {
            const auto& [p0, c0] = stops[i - 1];
            const auto& [p1, c1] = stops[i];
            const double k = p1 > p0 ? (t - p0) / (p1 - p0) : 1.0;
            auto mixF = [k](float a, float b) { return float(a + (b - a) * k); };
            return QColor::fromRgbF(mixF(c0.redF(), c1.redF()), mixF(c0.greenF(), c1.greenF()),
                                    mixF(c0.blueF(), c1.blueF()), mixF(c0.alphaF(), c1.alphaF()));
        }
    }
    return stops.last().second;
}

// Paints the mark with one colour per pixel column, over `backdrop` when given. The stroke's
// coverage is drawn once per size into `mask`; each repaint only colours it column by column.
// Over an opaque backdrop the picture is opaque too and goes onto the widget as one copy.
void paintColumns(QWidget& widget, double height, const QRectF& frame,
                  const std::vector<QColor>& columns, QImage& mask, QImage& picture,
                  const std::optional<QColor>& backdrop) {
    const qreal dpr = widget.devicePixelRatioF();
    const QSize pixels = (QSizeF(widget.size()) * dpr).toSize();
    // `columns` needs exactly one entry per device pixel column. Callers therefore compute the
    // width with the same rounding as `pixels`; a count that is off by one paints nothing.
    if (pixels.isEmpty() || columns.size() != size_t(pixels.width()))
        return;
    // The pixel size is the mask's whole key. A caller that changes the height or the frame at an
    // unchanged size has to clear the mask first, or the old stroke stays.
    if (mask.size() != pixels) {
        QImage coverage(pixels, QImage::Format_ARGB32_Premultiplied);
        coverage.fill(Qt::transparent);
        QPainter mp(&coverage);
        mp.setRenderHint(QPainter::Antialiasing);
        // The path and pen stay in the widget's logical units while the image counts device
        // pixels.
        mp.scale(dpr, dpr);
        mp.strokePath(VelnorWaveformShape{}.path(frame), logoPen(QBrush(Qt::white), height));
        mp.end();
        // Just the alpha is kept, so the white of the pen has no influence on the final colours.
        mask = coverage.convertToFormat(QImage::Format_Alpha8);
    }
    const bool opaque = backdrop && backdrop->alpha() == 255;
    const QImage::Format format =
        opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    if (picture.size() != pixels || picture.format() != format)
        picture = QImage(pixels, format);
    // The picture is reused from one repaint to the next, so the previous frame has to be wiped
    // before the stroke is tinted in.
    picture.fill(opaque ? *backdrop : QColor(Qt::transparent));
    raster::tintMask(picture, mask, columns);
    // With the ratio set, the picture covers the widget pixel for pixel: at a ratio of 2, 120
    // image pixels span 60 logical units.
    picture.setDevicePixelRatio(dpr);
    QPainter p(&widget);
    // Source mode replaces the widget's pixels instead of blending, which is enough because the
    // opaque picture already contains the backdrop. A translucent backdrop is filled onto the
    // widget first, and the picture, transparent around the stroke, is blended over it.
    if (opaque) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
    } else if (backdrop) {
        p.fillRect(widget.rect(), *backdrop);
    }
    p.drawImage(QPointF(0, 0), picture);
}

// The column colours of `brush` (a solid colour or a horizontal linear gradient).
std::vector<QColor> brushColumns(const QWidget& widget, const QBrush& brush) {
    const qreal dpr = widget.devicePixelRatioF();
    const int width = (QSizeF(widget.size()) * dpr).toSize().width();
    std::vector<QColor> columns(size_t(std::max(0, width)));
    const QGradient* g = brush.gradient();
    if (g && g->type() == QGradient::LinearGradient) {
        const auto* linear = static_cast<const QLinearGradient*>(g);
        // Gradient ends come in logical units and are scaled to device pixels to match the loop
        // below.
        const double xs = linear->start().x() * dpr;
        const double xe = linear->finalStop().x() * dpr;
        for (int x = 0; x < width; ++x) {
            // Sampled at the pixel's centre: for a gradient from 0 to 100 device pixels, column 49
            // gets 0.495. A gradient of no length takes its first colour instead of dividing by
            // zero.
            const double t = xe != xs ? (x + 0.5 - xs) / (xe - xs) : 0.0;
            columns[size_t(x)] = gradientColorAt(linear->stops(), t);
        }
    } else {
        std::fill(columns.begin(), columns.end(), brush.color());
    }
    return columns;
}

void paintLogo(QWidget& widget, double height, const QRectF& frame, const QBrush& brush,
               QImage& mask, QImage& picture) {
    paintColumns(widget, height, frame, brushColumns(widget, brush), mask, picture, std::nullopt);
}

// The strip's length: the highlight's colours at this many evenly spaced points.
constexpr int kStripSteps = 256;

}  // namespace

// Built on the first call and handed out by reference afterwards. The line enters and leaves level
// at 512, with its peaks and dips in between; a smaller y is higher on screen.
const QList<QPointF>& VelnorWaveformShape::defaultPoints() {
    static const QList<QPointF> points{{200, 512}, {360, 512}, {426, 392}, {496, 632},
                                       {566, 360}, {632, 588}, {678, 512}, {824, 512}};
    return points;
}

QPainterPath VelnorWaveformShape::path(const QRectF& rect) const {
    QPainterPath path;
    if (pts.isEmpty())
        return path;
    // Each axis is scaled on its own, so a rectangle of other proportions stretches the mark. The
    // point (200, 512) lands on the left edge, about 53.7 % of the way down.
    auto map = [&](const QPointF& p) {
        return QPointF((p.x() - kBoxX) / kBoxWidth * rect.width() + rect.x(),
                       (p.y() - kBoxY) / kBoxHeight * rect.height() + rect.y());
    };
    path.moveTo(map(pts.first()));
    for (qsizetype i = 1; i < pts.size(); ++i)
        path.lineTo(map(pts[i]));
    return path;
}

// The limits for rising and falling differ, so a load hovering near one of them does not flip the
// level. From calm, 0.7 asks for warm; at 0.6 warm then stays, since it takes less than 0.55 to go
// back to calm.
LogoStressLevel logoTargetLevel(LogoStressLevel shown, double v) {
    switch (shown) {
        case LogoStressLevel::calm:
            return v > 0.9 ? LogoStressLevel::hot
                           : (v > 0.65 ? LogoStressLevel::warm : LogoStressLevel::calm);
        case LogoStressLevel::warm:
            return v > 0.9 ? LogoStressLevel::hot
                           : (v < 0.55 ? LogoStressLevel::calm : LogoStressLevel::warm);
        case LogoStressLevel::hot:
            // Hot holds down to 0.85. A load of 0.8 steps down to warm, while one below 0.55 goes
            // straight to calm.
            return v >= 0.85 ? LogoStressLevel::hot
                             : (v < 0.55 ? LogoStressLevel::calm : LogoStressLevel::warm);
    }
    return LogoStressLevel::calm;
}

// Returns true just on the call that changes the level. A new level has to be the target on
// successive calls until kHold has passed; time is looked at only here, so nothing changes between
// calls.
bool LogoStressTracker::update(double v, std::chrono::nanoseconds now) {
    const LogoStressLevel target = logoTargetLevel(level_, v);
    // Back at the current level: the wait is dropped, and a later excursion has to last the full
    // hold again.
    if (target == level_) {
        sustainedSince_.reset();
        candidate_ = level_;
        return false;
    }
    // A different candidate restarts the wait, so time spent asking for warm does not count
    // towards hot.
    if (target != candidate_) {
        candidate_ = target;
        sustainedSince_ = now;
        return false;
    }
    if (sustainedSince_ && now - *sustainedSince_ >= kHold) {
        level_ = target;
        sustainedSince_.reset();
        return true;
    }
    return false;
}

QString logoAccessibilityLabel(LogoStressLevel level) {
    switch (level) {
        case LogoStressLevel::calm:
            return QStringLiteral("Velnor — calm");
        case LogoStressLevel::warm:
            return QStringLiteral("Velnor — moderate system load");
        case LogoStressLevel::hot:
            return QStringLiteral("Velnor — high system load");
    }
    return QStringLiteral("Velnor — calm");
}

double logoEaseInOut(double progress) {
    // The cubic Bezier (0.42, 0) (0.58, 1): solve x(t) = progress for t, then take y(t).
    const double x = std::clamp(progress, 0.0, 1.0);
    // One coordinate of a Bezier curve that starts at 0 and ends at 1; `a` and `b` are the middle
    // control values.
    auto bez = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // Bisection works because x(t) rises steadily with t. The first guess is the progress itself,
    // which is exact at 0.5, where the result is 0.5 too; 40 halvings bound the work for other
    // values.
    double lo = 0;
    double hi = 1;
    double t = x;
    for (int i = 0; i < 40; ++i) {
        const double bx = bez(0.42, 0.58, t);
        if (std::abs(bx - x) < 1e-9)
            break;
        (bx < x ? lo : hi) = t;
        t = (lo + hi) / 2;
    }
    return bez(0.0, 1.0, t);
}

// Eased motion from 0 to 1 and back: 4 s gives 0.5, 8 s gives 1, 12 s gives 0.5 again and 16 s
// starts over at 0. Negative times and NaN give 0.
double shimmerPhase(double seconds) {
    if (!(seconds > 0))
        return 0;
    const double cycle = std::fmod(seconds, 2 * kShimmerSeconds) / kShimmerSeconds;
    return cycle <= 1 ? logoEaseInOut(cycle) : logoEaseInOut(2 - cycle);
}

// ---- VelnorLogoView

VelnorLogoView::VelnorLogoView(double height, std::optional<theme::ColorPair> tint, QWidget* parent)
    : QWidget(parent), height_(height > 0 ? height : 0), tint_(std::move(tint)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void VelnorLogoView::setTint(std::optional<theme::ColorPair> tint) {
    if (tint_ == tint)
        return;
    // A repaint is enough: the tint goes into the columns, while the cached mask holds just the
    // shape.
    tint_ = std::move(tint);
    update();
}

QSize VelnorLogoView::sizeHint() const {
    return logoWidgetSize(height_);
}

QRectF VelnorLogoView::frameRect() const {
    return centredFrame(rect(), height_);
}

void VelnorLogoView::paintEvent(QPaintEvent*) {
    if (height_ <= 0)
        return;
    const QRectF frame = frameRect();
    QBrush brush;
    if (tint_) {
        brush = QBrush(resolveColor(*this, *tint_));
    } else {
        // The gradient spans the frame and not the widget, so the round caps reaching past the
        // frame take the end colours.
        QLinearGradient g(frame.left(), 0, frame.right(), 0);
        g.setColorAt(0, theme::Color{0.659, 0.545, 0.922, 1}.toQColor());
        g.setColorAt(1, theme::Color{0.435, 0.694, 0.949, 1}.toQColor());
        brush = QBrush(g);
    }
    paintLogo(*this, height_, frame, brush, mask_, picture_);
}

// ---- LiveVelnorLogoView

LiveVelnorLogoView::LiveVelnorLogoView(double height, double cpu,
                                       std::optional<theme::ColorPair> tint,
                                       theme::ThemeService* theme, platform::Clock& clock,
                                       platform::Scheduler& scheduler, QWidget* parent)
    : QWidget(parent),
      height_(height > 0 ? height : 0),
      cpu_(cpu),
      tint_(std::move(tint)),
      theme_(theme),
      clock_(clock),
      scheduler_(scheduler) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(logoAccessibilityLabel(level()));
    if (theme) {
        connect(theme, &theme::ThemeService::activePresetIDChanged, this,
                qOverload<>(&QWidget::update));
        connect(theme, &theme::ThemeService::customThemesChanged, this,
                qOverload<>(&QWidget::update));
    }
    // The preference can change while the mark is on screen: start or stop the sweep with it.
    new AppearanceWatch(this, [this, still = reduceMotion(*this)]() mutable {
        if (reduceMotion(*this) == still)
            return;
        still = !still;
        // A hidden logo needs nothing here, since showEvent() calls startShimmer(), which reads
        // the preference again.
        if (isVisible())
            startShimmer();
    });
    onScreen_ = new OnScreenWatch(this);
    connect(onScreen_, &OnScreenWatch::onScreenChanged, this, &LiveVelnorLogoView::pauseOrResume);
}

LiveVelnorLogoView::~LiveVelnorLogoView() {
    // As a child object the watch would otherwise live until the base destructors run, when this
    // class's members are already gone. Deleting it before stopTicking() also means that it cannot
    // schedule another tick after the cancel.
    delete onScreen_;
    stopTicking();
}

QSize LiveVelnorLogoView::sizeHint() const {
    return logoWidgetSize(height_);
}

QRectF LiveVelnorLogoView::frameRect() const {
    return centredFrame(rect(), height_);
}

void LiveVelnorLogoView::setCpu(double cpu) {
    // Non-finite loads carry no information (and NaN never equals itself, so it would count as
    // a new value every time).
    if (!std::isfinite(cpu) || cpu == cpu_)
        return;
    cpu_ = cpu;
    const LogoStressLevel before = tracker_.level();
    if (!tracker_.update(cpu, clock_.monotonic()))
        return;
    setAccessibleName(logoAccessibilityLabel(tracker_.level()));
    // The tracker already holds the new level, so without a fade the next paint shows its colours
    // outright.
    if (reduceMotion(*this) || !isVisible()) {
        fadeStart_.reset();
    } else {
        fadeFrom_ = before;
        fadeStart_ = clock_.monotonic();
        scheduleTick();
    }
    update();
}

void LiveVelnorLogoView::setTint(std::optional<theme::ColorPair> tint) {
    if (tint_ == tint)
        return;
    tint_ = std::move(tint);
    update();
}

void LiveVelnorLogoView::setBackdrop(std::optional<theme::ColorPair> backdrop) {
    setPaintedBackdrop(*this, backdrop_, std::move(backdrop));
}

// The pair is the base and the highlight of the sweep. Calm takes its colours from the theme,
// hence the repaints on theme changes; warm and hot are fixed and the same in light and dark.
std::pair<theme::ColorPair, theme::ColorPair> LiveVelnorLogoView::levelColors(
    LogoStressLevel level) const {
    switch (level) {
        case LogoStressLevel::calm:
            return {themeColor(theme_.data(), QStringLiteral("cpu")),
                    themeColor(theme_.data(), QStringLiteral("battery"))};
        case LogoStressLevel::warm: {
            const auto c1 = theme::Color::fromRgb255(244, 164, 120);
            const auto c2 = theme::Color::fromRgb255(224, 120, 152);
            return {theme::ColorPair(c1, c1), theme::ColorPair(c2, c2)};
        }
        case LogoStressLevel::hot: {
            const auto c1 = theme::Color::fromRgb255(224, 88, 88);
            const auto c2 = theme::Color::fromRgb255(184, 58, 90);
            return {theme::ColorPair(c1, c1), theme::ColorPair(c2, c2)};
        }
    }
    return levelColors(LogoStressLevel::calm);
}

bool LiveVelnorLogoView::fading() const {
    if (!fadeStart_)
        return false;
    const double t = std::chrono::duration<double>(clock_.monotonic() - *fadeStart_).count();
    return t < kLevelFadeSeconds;
}

std::pair<QColor, QColor> LiveVelnorLogoView::sweepColors() const {
    const bool dark = darkAppearance(*this);
    auto [p1, p2] = levelColors(level());
    theme::Color c1 = p1.resolve(dark);
    theme::Color c2 = p2.resolve(dark);
    if (fading()) {
        // The clock is read again after fading() read it, so `t` can slip just past the fade's
        // length; logoEaseInOut() clamps that to 1.
        const double t = std::chrono::duration<double>(clock_.monotonic() - *fadeStart_).count();
        const double k = logoEaseInOut(t / kLevelFadeSeconds);
        auto [f1, f2] = levelColors(fadeFrom_);
        c1 = lerp(f1.resolve(dark), c1, k);
        c2 = lerp(f2.resolve(dark), c2, k);
    }
    return {c1.toQColor(), c2.toQColor()};
}

QBrush LiveVelnorLogoView::fillStyle(const QRectF& frame) const {
    if (tint_)
        return QBrush(resolveColor(*this, *tint_));
    const auto [c1, c2] = sweepColors();
    const double w = frame.width();
    // The span is one frame wide and moves by two widths. For a frame from 0 to 100, the highlight
    // in its middle stands at -50 at phase 0, at 50 at phase 0.5 and at 150 at phase 1, so it is
    // outside the frame at both ends. paintEvent() repeats this formula for `xs`, and the two have
    // to agree.
    QLinearGradient g(frame.left() + (2 * phase_ - 1) * w, frame.center().y(),
                      frame.left() + 2 * phase_ * w, frame.center().y());
    g.setColorAt(0, c1);
    g.setColorAt(0.5, c2);
    g.setColorAt(1, c1);
    return QBrush(g);
}

void LiveVelnorLogoView::paintEvent(QPaintEvent*) {
    if (height_ <= 0)
        return;
    const QRectF frame = frameRect();
    const std::optional<QColor> backdrop =
        backdrop_ ? std::optional<QColor>(resolveColor(*this, *backdrop_)) : std::nullopt;
    if (tint_) {
        paintColumns(*this, height_, frame, brushColumns(*this, fillStyle(frame)), mask_, picture_,
                     backdrop);
        return;
    }
    // The sweep is fillStyle's gradient: base, highlight and base again across a span as wide as
    // the frame, the base beyond it. The strip holds those colours once; a frame only looks them
    // up, with no gradient to build.
    const auto [base, highlight] = sweepColors();
    // During a fade the colours shift, so the strip is rebuilt whenever either one differs in its
    // 8-bit value; in a plain sweep it is reused.
    if (strip_.empty() || base.rgba() != stripBase_ || highlight.rgba() != stripHighlight_) {
        const QGradientStops stops{{0, base}, {0.5, highlight}, {1, base}};
        // One more entry than steps, so that both ends are included: index 0 and 256 are the base,
        // 128 is the highlight.
        strip_.resize(kStripSteps + 1);
        for (int i = 0; i <= kStripSteps; ++i)
            strip_[size_t(i)] = gradientColorAt(stops, double(i) / kStripSteps);
        stripBase_ = base.rgba();
        stripHighlight_ = highlight.rgba();
    }
    const qreal dpr = devicePixelRatioF();
    const int width = (QSizeF(size()) * dpr).toSize().width();
    const double span = frame.width() * dpr;
    const double xs = (frame.left() + (2 * phase_ - 1) * frame.width()) * dpr;
    columns_.assign(size_t(std::max(0, width)), strip_.front());
    if (span > 0) {
        for (int x = 0; x < width; ++x) {
            const double t = (x + 0.5 - xs) / span;
            // Columns outside the span keep the base assigned above. Inside it the rounded index
            // stays within 0 to 256; a `t` of 0.25 reads entry 64.
            if (t > 0 && t < 1)
                columns_[size_t(x)] = strip_[size_t(std::lround(t * kStripSteps))];
        }
    }
    paintColumns(*this, height_, frame, columns_, mask_, picture_, backdrop);
}

void LiveVelnorLogoView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startShimmer();
}

void LiveVelnorLogoView::hideEvent(QHideEvent* event) {
    // Clearing the running flag and the fade as well as the tick makes pauseOrResume() return
    // early, so a change of activation cannot restart ticks for a hidden logo.
    stopTicking();
    shimmerRunning_ = false;
    pausedAt_.reset();
    fadeStart_.reset();
    QWidget::hideEvent(event);
}

void LiveVelnorLogoView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        pauseOrResume();
}

bool LiveVelnorLogoView::framesWanted() const {
    if (!isOnScreen(this))
        return false;
    // A window kept off the display has no activation to ask about.
    return window()->testAttribute(Qt::WA_DontShowOnScreen) || isActiveWindow();
}

void LiveVelnorLogoView::pauseOrResume() {
    if (!shimmerRunning_ && !fadeStart_)
        return;
    if (framesWanted()) {
        // Start and pause times shift together: a sweep begun at 10 s, paused at 13 s and resumed
        // at 20 s gets a start of 17 s and is still 3 s in. The fade's start is not shifted, so a
        // pause counts towards its length. `pausedAt_` has to be cleared before scheduleTick(),
        // which refuses to run while it is set.
        if (pausedAt_) {
            // The sweep goes on from where it stopped.
            shimmerStart_ += clock_.monotonic() - *pausedAt_;
            pausedAt_.reset();
        }
        scheduleTick();
        update();
    } else {
        // Repeated calls while paused keep the first pause time; overwriting it would make the
        // sweep jump ahead on resuming.
        if (!pausedAt_)
            pausedAt_ = clock_.monotonic();
        stopTicking();
    }
}

void LiveVelnorLogoView::startShimmer() {
    if (reduceMotion(*this)) {
        shimmerRunning_ = false;
        // The still picture has the highlight in the middle of the frame.
        phase_ = 0.5;
        fadeStart_.reset();
        stopTicking();
        update();
        return;
    }
    shimmerRunning_ = true;
    phase_ = 0;
    shimmerStart_ = clock_.monotonic();
    // A pause left over from an earlier sweep would push the fresh start time forward on resuming.
    pausedAt_.reset();
    update();
    // Schedules the first tick, or pauses at once when no frames are wanted yet.
    pauseOrResume();
}

void LiveVelnorLogoView::stopTicking() {
    if (tickHandle_) {
        scheduler_.cancel(tickHandle_);
        tickHandle_ = 0;
    }
}

void LiveVelnorLogoView::scheduleTick() {
    // At most one tick is pending, with a handle of 0 meaning none, so callers may ask freely.
    if (tickHandle_ || pausedAt_)
        return;
    tickHandle_ = scheduler_.after(nextFrameDelay(), this, [this] {
        // Cleared before tick(), whose own call to scheduleTick() would otherwise see a pending
        // tick and end the chain.
        tickHandle_ = 0;
        tick();
    });
}

std::chrono::milliseconds LiveVelnorLogoView::nextFrameDelay() const {
    // A colour fade changes every pixel of the stroke: every frame is a new picture.
    if (fadeStart_ || !shimmerRunning_)
        return kFrameInterval;
    // A frame comes once the highlight has moved a whole device pixel, so the slow stretches at
    // either end of the sweep wake nothing for frames that would look the same.
    const double travel = 2 * frameRect().width() * devicePixelRatioF();
    if (!(travel > 0))
        return kShimmerFrameInterval;
    const double now = std::chrono::duration<double>(clock_.monotonic() - shimmerStart_).count();
    const double step = std::chrono::duration<double>(kShimmerFrameInterval).count();
    // Looks ahead one interval at a time for the first moment the highlight is far enough from the
    // phase last set. The cap bounds both the search and the wait near the turning points.
    for (int k = 1; k < kLongestFrameSteps; ++k) {
        if (std::abs(shimmerPhase(now + k * step) - phase_) * travel >= kShimmerStep)
            return k * kShimmerFrameInterval;
    }
    return kLongestFrameSteps * kShimmerFrameInterval;
}

void LiveVelnorLogoView::tick() {
    if (shimmerRunning_) {
        const double t = std::chrono::duration<double>(clock_.monotonic() - shimmerStart_).count();
        phase_ = shimmerPhase(t);
    }
    // Dropping a finished fade lets nextFrameDelay() return to the sweep's slower pace; the update
    // below still paints the final colours.
    if (fadeStart_ && !fading())
        fadeStart_.reset();
    update();
    if (shimmerRunning_ || fadeStart_)
        scheduleTick();
}

}  // namespace velnor::ui
