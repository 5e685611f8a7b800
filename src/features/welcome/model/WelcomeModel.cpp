/*
 * Holds the wording of the welcome pages and the arithmetic behind their controls and moving
 * pictures, with no state that changes between calls. Functions given a page number clamp it
 * first, and functions given a time replace a non-finite one with 0, so the same input always
 * gives the same result. The wave is built in steps: a signal for each point, its height on the
 * canvas, then the list of points.
 */
#include "features/welcome/model/WelcomeModel.h"

#include <algorithm>
#include <cmath>

namespace velnor::ui::welcome {

const std::array<WelcomePage, kPageCount>& pages() {
    // Built on the first call and then shared, so the returned reference stays valid. The order
    // here is the page order, and controlsFor gives the last entry the sign-in section.
    static const std::array<WelcomePage, kPageCount> list = {{
        {QStringLiteral(u"Velnor \u00B7 System Monitor"), QStringLiteral("Welcome"),
         QStringLiteral(u"Know exactly what your hardware is doing \u2014 in real time, across "
                        u"every device you own."),
         HeroKind::brand},
        {QStringLiteral("Hardware"), QStringLiteral("Deep Insight"),
         QStringLiteral(u"CPU load, memory pressure, GPU thermals, disk I/O \u2014 measured every "
                        u"second and told plainly."),
         HeroKind::hardware},
        {QStringLiteral("Intelligence"), QStringLiteral("On-Device AI"),
         QStringLiteral(u"On-device analysis turns raw signals into specific, actionable "
                        u"guidance. Fully private \u2014 nothing leaves your device."),
         HeroKind::intelligence},
        {QStringLiteral("Devices"), QStringLiteral("Watch Anywhere"),
         QStringLiteral("All your computers on one dashboard. Live signals from every device you "
                        "own, wherever you are."),
         HeroKind::remote},
        {QStringLiteral("Storage"), QStringLiteral("Reclaim Space"),
         QStringLiteral(u"Deep-scan surfaces the largest files and purgeable caches. Reclaim "
                        u"space with surgical precision \u2014 no guesswork."),
         HeroKind::storage},
        {QStringLiteral("Get started"), QStringLiteral("Use Velnor Sync"),
         QStringLiteral(u"Velnor Sync uses a folder you already share between your computers "
                        u"\u2014 nothing new to create, no password to type. It's what enables "
                        u"Remote Monitoring: live stats from your other devices, synced privately "
                        u"through your own folder. Skip it and local monitoring still works "
                        u"fully."),
         HeroKind::signin},
    }};
    return list;
}

int clampPage(int page) {
    return std::clamp(page, 0, kLastPage);
}

QString counterText(int page) {
    // Page 2 reads "03 / 06", and a page of 9 is clamped and reads "06 / 06".
    return QString::asprintf("%02d / %02d", clampPage(page) + 1, kPageCount);
}

double progressFraction(int page) {
    // The cast comes before the division, which would otherwise drop the fraction: page 2 gives 3
    // / 6 = 0.5.
    return double(clampPage(page) + 1) / kPageCount;
}

PageControls controlsFor(int page) {
    page = clampPage(page);
    const bool last = page == kLastPage;
    // Page 0 offers skip and continue, pages 1 to 4 add back, and page 5 shows the sign-in section
    // alone.
    return PageControls{
        .skip = !last, .continueButton = !last, .back = !last && page >= 1, .signInSection = last};
}

double sanitizedTime(double t) {
    return std::isfinite(t) ? t : 0.0;
}

double breathing(double t) {
    // Shifts the sine from -1..1 to 0..1: time 0 gives 0.5, and the peak of 1 comes after about
    // 15.7 s.
    return (std::sin(0.1 * sanitizedTime(t)) + 1) * 0.5;
}

// Each axis drifts at its own rate around a fixed point; blob 0 is at (180, -190) at time 0. Any
// index other than 0 or 1 is placed as blob 2.
QPointF blobOffset(int blob, double t) {
    t = sanitizedTime(t);
    switch (blob) {
        case 0:
            return QPointF(180 + 14 * std::sin(0.07 * t), -200 + 10 * std::cos(0.06 * t));
        case 1:
            return QPointF(-180 + 12 * std::cos(0.05 * t), 280 + 10 * std::sin(0.08 * t));
        default:
            return QPointF(60 + 16 * std::sin(0.045 * t), 80 + 14 * std::cos(0.065 * t));
    }
}

namespace {

// Degrees turned at `degreesPerSecond`, folded into 0 to 360 before the multiplication loses
// the fraction of a huge time.
double turn(double degreesPerSecond, double t) {
    t = sanitizedTime(t);
    // Seconds for one full turn. At 6 degrees a second this is 60, so a time of 75 is 1.25 cycles
    // and gives 90 degrees; a time of -15 gives 270, because floor rounds downwards.
    const double period = 360.0 / degreesPerSecond;
    const double cycles = t / period;
    const double phase = cycles - std::floor(cycles);
    return std::isfinite(phase) ? phase * 360.0 : 0.0;
}

}  // namespace

double orbitAngle(double t) {
    return turn(6, t);
}

double intelligenceRingAngle(double t) {
    return turn(22, t);
}

int hardwareLoadFigure(double t) {
    // Truncated toward zero, as the figure is shown; never outside 26 to 70.
    return std::clamp(int(48 + 22 * std::sin(0.8 * sanitizedTime(t))), 26, 70);
}

QString percentText(int figure) {
    return QString::number(figure) + QLatin1Char('%');
}

double waveSignal(int i, double t) {
    t = sanitizedTime(t);
    // The two sines add up to at most 1 + 0.6 = 1.6 either way, the range waveY is scaled for.
    return std::sin(0.42 * i + 1.6 * t) + 0.6 * std::sin(0.2 * i + 0.85 * t);
}

double waveY(double s, double h) {
    // A signal of 0 on a canvas 28 high lands at 14. Larger signals give smaller values, which lie
    // higher on the screen.
    return h * (0.85 - 0.7 * (s + 1.6) / 3.2);
}

QList<QPointF> wavePoints(double w, double h, double t) {
    QList<QPointF> points;
    points.reserve(kWavePoints);
    // Thirty points have 29 gaps between them, so dividing by 29 puts the last point exactly at
    // the right edge.
    for (int i = 0; i < kWavePoints; ++i)
        points.append(QPointF(w * i / (kWavePoints - 1), waveY(waveSignal(i, t), h)));
    return points;
}

double ripplePhase(int ring, double t) {
    // A cycle lasts 2.6 s and the rings are 0.33 apart: at time 0 their phases are 0, 0.33 and
    // 0.66.
    const double x = 0.33 * ring + sanitizedTime(t) / 2.6;
    const double phase = x - std::floor(x);
    // Rounding can give exactly 1 for a value just below a whole number.
    return (std::isfinite(phase) && phase < 1.0 && phase >= 0.0) ? phase : 0.0;
}

int storageFigure(double progress) {
    // Checked before the conversion, since turning NaN or infinity into an int is undefined.
    if (!std::isfinite(progress))
        return 0;
    // Truncates, so 0.675 shows 67; a fill that overshoots to 1.02 still shows 100.
    return std::clamp(int(progress * 100), 0, 100);
}

}  // namespace velnor::ui::welcome
