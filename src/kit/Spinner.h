#pragma once

#include <QWidget>
#include <chrono>

class QPainter;
class QVariantAnimation;

namespace velnor::ui {

// The kit's indicator of work of unknown length, in the secondary label colour: spokes that
// fade behind a leading one, or an arc turning on a faint ring. It turns while shown, on Qt's
// animation timer, and stands still (at its first frame) under reduce motion.
class Spinner final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        enum class Shape { spokes, arc };
        Shape shape = Shape::spokes;
        int side = 16;  // the widget is a square of this side
        double lineWidth = 1.8;
        std::chrono::milliseconds turn{1000};  // one whole turn
        // Spokes: eight of them from `innerRadius` to `outerRadius` around the centre, the
        // leading one whole and each one behind it `fadePerSpoke` fainter. They move a spoke at
        // a time.
        double innerRadius = 0;
        double outerRadius = 0;
        double fadePerSpoke = 0.1;
        // Arc: a ring inset `inset` from the edges at `trackOpacity`, and an arc of `spanDegrees`
        // from `startDegrees` (Qt's angles: counter-clockwise from three o'clock) that turns
        // clockwise.
        double inset = 0;
        double trackOpacity = 0.3;
        double startDegrees = 0;
        double spanDegrees = 100;
    };

    // Spokes filling a square of `side`: the outer end a point inside the edge, the inner at 0.45
    // of it; a turn a second.
    static Look spokes(int side);
    // An arc of a hundred degrees on a faint ring, both an eighth of the side wide and inset as
    // much; a turn a second.
    static Look arc(int side);

    explicit Spinner(const Look& look, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(look_.side, look_.side); }
    const Look& look() const { return look_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr int kSpokes = 8;
    void paintSpokes(QPainter& p);
    void paintArc(QPainter& p);

    Look look_;
    QVariantAnimation* turn_;
    double phase_ = 0;  // 0…1 through a turn, as last drawn
};

}  // namespace velnor::ui
