#pragma once

// What a row of springing bars shares, each bar a child widget that repaints alone (the
// dashboard's core tile and the processor screen's per-core grid): the height a bar is drawn
// at, a step of its spring and the move to new figures.

#include <QWidget>
#include <functional>
#include <vector>

class QPainter;

namespace velnor::ui {

class SpringAnimation;

// A bar height as drawn: clamped to 0…`full` and rounded to a quarter of a device pixel.
double quarterPixelHeight(double height, double full, double devicePixelRatio);

// One step of a bar's spring: repaints `bar` (none: nothing) when the height drawn for the
// spring's value, `drawn(value)`, differs from the one it was `painted` at, and only while the
// spring's owner is on screen (whoever shows it again repaints it); ends the spring once the
// bar is drawn where it settles, since the rest of it would draw nothing new.
void stepBarSpring(SpringAnimation& spring, double painted, QWidget* bar,
                   const std::function<double(double)>& drawn);

// One bar of such a row in a child widget of its own over the bar's track, so that a frame of
// its spring repaints that small rectangle alone, never the row's whole area. It lies on an
// opaque fill, which `paint` draws under the bar. `paint` gets the piece itself.
class BarPiece final : public QWidget {
public:
    using Paint = std::function<void(QPainter&, const QWidget& piece)>;
    BarPiece(QWidget* row, Paint paint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Paint paint_;
};

// Sends each spring to its target: at once when `jump`, otherwise from where it is drawn at the
// speed it has, a unit of the value one device pixel.
void moveBarSprings(const std::vector<SpringAnimation*>& springs,
                    const std::vector<double>& targets, bool jump, double devicePixelRatio);

}  // namespace velnor::ui
