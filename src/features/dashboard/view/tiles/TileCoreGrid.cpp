/*
 * Draws one cell per core, with labels and figures painted by the grid and each bar painted by a
 * small child widget. set stores the loads and gives every bar's spring a new target; a moving
 * spring calls barMoved, which has the bar's widget repainted, and paintBar notes the height it
 * drew for the next comparison. loads_, springs_, bars_ and painted_ run in parallel by core index
 * and are rebuilt together when the number of cores changes. All positions come from geometry(),
 * so painting and bar placement agree.
 */
#include "features/dashboard/view/tiles/TileCoreGrid.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "kit/BarSprings.h"
#include "kit/Environment.h"
#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/OnScreen.h"
#include "kit/SoftTile.h"
#include "kit/Spring.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/Formatters.h"
#include "zones/TileRules.h"

namespace velnor::ui {

namespace {

// A cell: the label, 3 points, the bar's track, 3 points, the figure.
constexpr double kLabelHeight = 9;
constexpr double kValueHeight = 11;
constexpr double kGap = 3;
// 9 + 3 + 28 + 3 + 11 = 54 points.
constexpr double kCellHeight =
    kLabelHeight + kGap + TileCoreGrid::kTrackHeight + kGap + kValueHeight;
constexpr SpringParams kBarSpring{0.4, 1.0};

QFont labelFont() {
    return tilefont::make(9, QFont::Medium);
}

QFont valueFont() {
    return tilefont::make(8.5, QFont::DemiBold, true);
}

}  // namespace

TileCoreGrid::TileCoreGrid() {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

TileCoreGrid::~TileCoreGrid() = default;

int TileCoreGrid::columns(double width) {
    // n columns need n * 48 + (n - 1) * 6 points, hence the added spacing on both sides of the
    // division. At 220 points, 226 / 54 gives 4 columns, which need 210. The minimum of 1 keeps a
    // very narrow grid from dividing by zero in the methods that use the count.
    return std::max(1, int(std::floor((width + kSpacing) / (kMinColumn + kSpacing))));
}

int TileCoreGrid::heightForWidth(int width) const {
    const int cols = columns(width);
    // Rounds up so that a part-filled row counts: 10 cores in 4 columns give 13 / 4 = 3 rows, and
    // a height of 3 * 54 + 2 * 6 = 174. No cores give no rows and a height of 0, not a negative
    // spacing.
    const int rows = int((loads_.size() + size_t(cols) - 1) / size_t(cols));
    return rows == 0 ? 0 : int(std::ceil(rows * kCellHeight + (rows - 1) * kSpacing));
}

TileCoreGrid::Geometry TileCoreGrid::geometry() const {
    Geometry g;
    g.cols = columns(width());
    // The width left over is shared among the columns: 220 points in 4 columns make cells of (220
    // - 18) / 4 = 50.5.
    g.cellW = (width() - (g.cols - 1) * kSpacing) / g.cols;
    return g;
}

QRectF TileCoreGrid::cellRect(const Geometry& g, size_t index) const {
    // Cells fill row by row. With 4 columns, index 5 lies in row 1, column 1.
    const int row = int(index) / g.cols, col = int(index) % g.cols;
    return QRectF(col * (g.cellW + kSpacing), row * (kCellHeight + kSpacing), g.cellW, kCellHeight);
}

QRectF TileCoreGrid::trackRectF(const Geometry& g, size_t index) const {
    const QRectF cell = cellRect(g, index);
    // The bar is centred and at most 18 points wide. In a 50.5 point cell it starts (50.5 - 18) /
    // 2 = 16.25 in, rounded to 16.
    const double w = std::min(g.cellW, kMaxBarWidth);
    // On whole pixels: the bar is a widget of its own.
    return QRectF(std::round(cell.left() + (g.cellW - w) / 2),
                  std::round(cell.top()) + kLabelHeight + kGap, std::round(w), kTrackHeight);
}

QRect TileCoreGrid::trackRect(size_t index) const {
    return trackRectF(geometry(), index).toRect();
}

QRectF TileCoreGrid::valueRect(const Geometry& g, size_t index) const {
    const QRectF cell = cellRect(g, index);
    return QRectF(cell.left(), cell.bottom() - kValueHeight, cell.width(), kValueHeight);
}

std::vector<double> TileCoreGrid::shownHeights() const {
    std::vector<double> heights;
    heights.reserve(springs_.size());
    for (const SpringAnimation* s : springs_)
        heights.push_back(s->value());
    return heights;
}

SpringAnimation* TileCoreGrid::barSpring(size_t index) const {
    return index < springs_.size() ? springs_[index] : nullptr;
}

void TileCoreGrid::set(const std::vector<double>& loads, const theme::ColorPair& status,
                       bool read) {
    // The same input costs nothing: no new targets, no repaint.
    if (loads == loads_ && status == status_ && read == read_)
        return;
    const bool relayout = loads.size() != loads_.size();
    const bool recolour = status != status_ || read != read_;
    // The old loads are needed at the end to see which cells changed. After a change in their
    // number they cannot be matched by index, so the copy stays empty and that path returns before
    // reading it.
    const std::vector<double> before = relayout ? std::vector<double>() : loads_;
    loads_ = loads;
    status_ = status;
    read_ = read;
    if (relayout) {
        qDeleteAll(springs_);
        springs_.clear();
        qDeleteAll(bars_);
        bars_.clear();
        for (size_t i = 0; i < loads_.size(); ++i) {
            // The callbacks keep the core's index, not a pointer to its bar. That index stays
            // right because springs and bars are all replaced whenever the number of cores
            // changes.
            auto* spring = new SpringAnimation(
                kBarSpring, [this, i](double) { barMoved(i); }, this);
            spring->setLiveFrames(true);
            springs_.push_back(spring);
            auto* bar = new BarPiece(this, [this, i](QPainter& p, const QWidget& piece) {
                paintBar(p, i, piece.size());
            });
            bar->show();
            bars_.push_back(bar);
        }
        // No bar is drawn at a height of -1, so the first step of a new spring differs from what
        // is noted here.
        painted_.assign(loads_.size(), -1);
        placeBars();
        // Another number of cores can mean another number of rows, so the parent layout has to ask
        // for the height again.
        updateGeometry();
    }
    // A bar on its way takes its new figure from where it is drawn, at the speed it has.
    std::vector<double> targets;
    targets.reserve(loads_.size());
    for (double load : loads_)
        targets.push_back(read_ ? tiles::coreBarHeight(load, kTrackHeight) : 0.0);
    moveBarSprings(springs_, targets, relayout || reduceMotion(*this) || !isOnScreen(this),
                   devicePixelRatioF());
    // A new status or read flag can alter every cell, so everything is repainted. The return also
    // keeps the loop below away from an empty `before`.
    if (relayout || recolour) {
        update();
        for (QWidget* bar : bars_)
            bar->update();
        return;
    }
    // The figures that read otherwise are written again; a bar that takes another colour is drawn
    // again (its height follows its spring).
    const Geometry g = geometry();
    for (size_t i = 0; i < loads_.size(); ++i) {
        // Old and new load are judged with the same status, which is right only because a changed
        // status has already returned above.
        const bool recoloured =
            tiles::coreCellColor(before[i], status_) != tiles::coreCellColor(loads_[i], status_);
        // Compares the written figures, not the loads: 0.421 and 0.424 both read 42%, so that cell
        // is not repainted. The extra point on each side leaves room for soft glyph edges.
        if (recoloured || theme::formatPercent(before[i], 0) != theme::formatPercent(loads_[i], 0))
            update(valueRect(g, i).toAlignedRect().adjusted(-1, -1, 1, 1));
        if (recoloured)
            bars_[i]->update();
    }
}

double TileCoreGrid::drawnHeight(double height) const {
    return quarterPixelHeight(height, kTrackHeight, devicePixelRatioF());
}

void TileCoreGrid::barMoved(size_t index) {
    // set fills the vectors one after another, so a call that comes in between can find them of
    // different lengths; it then does nothing.
    if (index >= springs_.size() || index >= painted_.size())
        return;
    stepBarSpring(*springs_[index], painted_[index], index < bars_.size() ? bars_[index] : nullptr,
                  [this](double h) { return drawnHeight(h); });
}

void TileCoreGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width can change the number of columns, and the bars, being widgets, must be moved to
    // follow the cells the grid paints.
    placeBars();
}

void TileCoreGrid::placeBars() {
    const Geometry g = geometry();
    for (size_t i = 0; i < bars_.size(); ++i)
        bars_[i]->setGeometry(trackRectF(g, i).toRect());
}

void TileCoreGrid::paintBar(QPainter& p, size_t index, const QSize& size) {
    // Fills the whole widget first, so the corners outside the rounded track show the card's
    // colour.
    p.fillRect(QRect(QPoint(0, 0), size), resolveColor(*this, softTileFill()));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track(0, 0, size.width(), size.height());
    p.setBrush(resolveColor(*this, primaryLabelColor(), 0.06));
    p.drawRoundedRect(track, 3, 3);
    if (index >= springs_.size() || index >= loads_.size())
        return;
    const double h = drawnHeight(springs_[index]->value());
    // Noted before the return for an empty bar, so that a height of 0 is remembered as drawn too.
    if (index < painted_.size())
        painted_[index] = h;
    if (!(h > 0))
        return;
    p.setBrush(resolveColor(*this, figureColor(index), 0.85));
    // Grows from the bottom: in a 28 point track a height of 14 covers the range from 14 to 28.
    p.drawRoundedRect(QRectF(0, track.bottom() - h, track.width(), h), 3, 3);
}

void TileCoreGrid::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRect dirty = event->rect();
    const Geometry g = geometry();
    const QFont label = labelFont();
    const QFont value = valueFont();
    const QColor labelColor = textColor(*this, secondaryLabelColor());
    for (size_t i = 0; i < loads_.size(); ++i) {
        const QRectF cell = cellRect(g, i);
        if (!dirty.intersects(cell.toAlignedRect()))
            continue;
        const QRectF labelBox(cell.left(), cell.top(), cell.width(), kLabelHeight + 1);
        // The label is tested separately, so a repaint asked for by a changed figure leaves it out
        // when its box is not touched.
        if (dirty.intersects(labelBox.toAlignedRect())) {
            p.setFont(label);
            p.setPen(labelColor);
            p.drawText(labelBox, Qt::AlignCenter, tiles::coreCellLabel(qsizetype(i)));
        }
        // The figure in equal-width digits, in its colour's readable form.
        p.setFont(value);
        p.setPen(textColor(*this, figureColor(i), value));
        drawFigureText(p, valueRect(g, i), Qt::AlignCenter, figure(i));
    }
}

QString TileCoreGrid::figure(size_t index) const {
    // The index must be below the number of loads. The loads of unread cores are not shown,
    // whatever values were passed in.
    return read_ ? theme::formatPercent(loads_[index], 0) : tiles::kNotRead;
}

theme::ColorPair TileCoreGrid::figureColor(size_t index) const {
    return read_ ? tiles::coreCellColor(loads_[index], status_) : secondaryLabelColor();
}

}  // namespace velnor::ui
