#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <array>

namespace velnor::ui {

// The picture each welcome page shows above its text.
enum class HeroKind { brand, hardware, intelligence, remote, storage, signin };

struct WelcomePage {
    QString eyebrow;
    QString title;
    QString body;
    HeroKind kind;
};

namespace welcome {

inline constexpr int kPageCount = 6;
inline constexpr int kLastPage = kPageCount - 1;

// The six pages, in order.
const std::array<WelcomePage, kPageCount>& pages();

// A page index kept within the pages.
int clampPage(int page);
// "01 / 06" for the first page.
QString counterText(int page);
// How much of the progress bar is filled: one sixth on the first page, all on the last.
double progressFraction(int page);

// Which controls a page offers.
struct PageControls {
    bool skip = false;
    bool continueButton = false;
    bool back = false;
    // The privacy line, the diagnostics check box, the sign-in button and "Continue Without
    // Signing In".
    bool signInSection = false;
    bool operator==(const PageControls&) const = default;
};
PageControls controlsFor(int page);

// Animation time: seconds since 1 January 2001 UTC. A reading that is not finite counts as 0.
double sanitizedTime(double t);

// The background's breathing: 0 to 1 and back over about 63 s.
double breathing(double t);
// The offset from the window's centre of blob 0, 1 or 2.
QPointF blobOffset(int blob, double t);

// The dashed orbit ring's turn in degrees (one turn a minute), kept within 0 to 360.
double orbitAngle(double t);
// The turning ring of the intelligence picture, in degrees within 0 to 360.
double intelligenceRingAngle(double t);

// The processor figure of the hardware picture: 26 to 70.
int hardwareLoadFigure(double t);
// Its text: the figure and "%".
QString percentText(int figure);
// The wave's signal at point i: within -1.6 to 1.6.
double waveSignal(int i, double t);
// The height of a point whose signal is `s` in a canvas `h` high: 0.85 h at -1.6, 0.15 h at 1.6.
double waveY(double s, double h);
inline constexpr int kWavePoints = 30;
// The wave's points across a canvas of w x h.
QList<QPointF> wavePoints(double w, double h, double t);

// The phase of ripple ring i (0, 1, 2): within 0 (inclusive) and 1 (exclusive) for any time.
double ripplePhase(int ring, double t);
inline double rippleScale(double phase) {
    return 0.35 + 0.85 * phase;
}
inline double rippleOpacity(double phase) {
    return 0.65 * (1 - phase);
}

// The storage ring's fill once its spring has run, and the figure shown for a fill.
inline constexpr double kStorageTarget = 0.68;
int storageFigure(double progress);

}  // namespace welcome
}  // namespace velnor::ui
