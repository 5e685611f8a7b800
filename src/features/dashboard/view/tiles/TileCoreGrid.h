#pragma once

#include <QWidget>
#include <vector>

#include "theme/Color.h"

namespace velnor::ui {

class SpringAnimation;

// The processor tile's per-core grid: as many columns of at least 48 points as fit, 6 apart, one
// cell per logical processor (C1 first) with its label, its bar and its figure. A bar's height
// follows a new figure with a spring of response 0.4 s on the live frame clock (at once under
// reduce motion, off screen and when the number of cores changes); a frame repaints that bar
// alone, which paints the card's fill under itself. Cores not read yet keep their cells, with
// empty tracks and the figure "—", so the grid has its height before the first figures.
class TileCoreGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinColumn = 48, kSpacing = 6;
    static constexpr double kTrackHeight = 28, kMaxBarWidth = 18;

    TileCoreGrid();
    ~TileCoreGrid() override;

    // The loads (busy fractions), the tile's status colour, and whether the loads have been read:
    // before that only their number counts.
    void set(const std::vector<double>& loads, const theme::ColorPair& status, bool read = true);
    const std::vector<double>& loads() const { return loads_; }
    // The figure core `index`'s cell shows.
    QString figure(size_t index) const;
    // The bar heights drawn now (mid-spring included), in points.
    std::vector<double> shownHeights() const;
    // The spring of core `index`'s bar.
    SpringAnimation* barSpring(size_t index) const;
    static int columns(double width);
    // Where core `index`'s bar track lies.
    QRect trackRect(size_t index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return QSize(220, heightForWidth(220)); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry {
        int cols = 1;
        double cellW = 0;
    };
    Geometry geometry() const;
    QRectF cellRect(const Geometry& g, size_t index) const;
    QRectF trackRectF(const Geometry& g, size_t index) const;
    QRectF valueRect(const Geometry& g, size_t index) const;
    // One step of bar `index`'s spring: repaints the bar when its drawn height changed, and ends
    // the spring once the bar is drawn where it settles.
    void barMoved(size_t index);
    // A bar height rounded to a quarter of a device pixel: the height drawn.
    double drawnHeight(double height) const;
    void placeBars();
    // Paints bar `index` (track and fill on the card's fill) into its own widget.
    void paintBar(QPainter& p, size_t index, const QSize& size);

    // The colour of a cell's figure and bar.
    theme::ColorPair figureColor(size_t index) const;

    std::vector<double> loads_;
    theme::ColorPair status_;
    bool read_ = true;
    std::vector<SpringAnimation*> springs_;
    std::vector<QWidget*> bars_;
    // The heights the bars were last painted at.
    std::vector<double> painted_;
};

}  // namespace velnor::ui
