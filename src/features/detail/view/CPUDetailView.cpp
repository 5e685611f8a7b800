/*
 * Builds the processor screen from cards, one of them holding a grid with an animated bar for each
 * core. The cards are built once; signals from the monitor and the device facts request refreshes,
 * which read the current records and write them into the card. The per-core and processor cards
 * share one slot, and the processor's record decides which takes it. The grid paints in two
 * layers: its own paint event draws a cached picture and the figures, while a child piece per core
 * draws its part of that picture and the bar, so a moving bar needs only its piece repainted.
 */
#include "features/detail/view/CPUDetailView.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "engine/DeviceInfoService.h"
#include "engine/SystemMonitor.h"
#include "features/detail/view/InsightSection.h"
#include "kit/BarSprings.h"
#include "kit/FigureText.h"
#include "kit/HeroCard.h"
#include "kit/KitColors.h"
#include "kit/MeterRing.h"
#include "kit/MiniBar.h"
#include "kit/OnScreen.h"
#include "kit/Sparkline.h"
#include "kit/Spring.h"
#include "kit/SymbolView.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/Formatters.h"

namespace velnor::ui::detail {

namespace {

// A core's figure under its bar.
QString coreValueText(double value) {
    // setValues compares these texts to find the figures to paint again, so a change too small to
    // alter the rounded text costs no repaint.
    return theme::formatPercent(value, 0);
}

QList<double> historyValues(const engine::SystemMonitor& monitor) {
    const auto values = monitor.cpuHistory().values();
    return QList<double>(values.begin(), values.end());
}

// A plate of the primary colour at 0.035 under a load tile.
class LoadTilePlate final : public QWidget {
public:
    // The width hint is ignored, so the plates, which have equal stretch in their row, get equal
    // widths however long their figures are.
    LoadTilePlate() { setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(*this, primaryLabelColor(), 0.035));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

}  // namespace

// ---- Core grid -------------------------------------------------------------------------------

CoreGrid::CoreGrid(QWidget* parent) : QWidget(parent) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The number of columns follows from the width and the number of rows from the columns, so the
    // layout has to ask for the height at a given width.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

int CoreGrid::columns(double width) {
    // n columns need n * kMinColumn + (n - 1) * kSpacing. Adding one kSpacing to the width makes
    // that a plain division. A grid narrower than one column still gets 1, which also keeps the
    // divisions by the column count valid.
    return std::max(1, int(std::floor((width + kSpacing) / (kMinColumn + kSpacing))));
}

double CoreGrid::cellHeight() const {
    // The fonts never change; measuring them is not free and layouts and frames ask often.
    if (cellHeight_ <= 0) {
        labelHeight_ = std::ceil(QFontMetricsF(font::caption2(QFont::Medium)).height());
        valueHeight_ = std::ceil(QFontMetricsF(font::system(10, QFont::DemiBold)).height());
        // From top to bottom: padding, label, gap, bar, gap, figure, padding. With a label of 14
        // and a figure of 13 that is 53 plus the bar's height. barRect and valueRect use the same
        // 8s and 5s, so a change here has to be made there too.
        cellHeight_ = 8 + labelHeight_ + 5 + kCoreBarHeight + 5 + valueHeight_ + 8;
    }
    return cellHeight_;
}

int CoreGrid::heightForWidth(int width) const {
    const int cols = columns(width);
    // Rounded up: 10 cores in 4 columns give (10 + 3) / 4 = 3 rows. Without cores the height is 0;
    // the formula below would otherwise subtract a spacing for a row that does not exist.
    const int rows = int((to_.size() + size_t(cols) - 1) / size_t(cols));
    return rows == 0 ? 0 : int(std::ceil(rows * cellHeight() + (rows - 1) * kSpacing));
}

// The springs' own values at this moment, before drawnHeight adjusts them for the screen's pixels.
std::vector<double> CoreGrid::shownHeights() const {
    std::vector<double> heights(springs_.size());
    for (size_t i = 0; i < springs_.size(); ++i)
        heights[i] = springs_[i]->value();
    return heights;
}

// Takes a new pass of core loads. A different number of cores rebuilds springs and pieces; the
// same number keeps them and only gives the springs new targets. Values and colours that both
// equal the last ones end the call at once.
void CoreGrid::setValues(const std::vector<double>& values, const DetailColors& colors) {
    if (values == to_ && colors == colors_)
        return;
    const bool recolour = !(colors == colors_);
    colors_ = colors;
    const bool relayout = values.size() != to_.size();
    // The old values are kept before to_ is overwritten, since the loop at the end compares the
    // two. After a rebuild they are not needed, as that loop is not reached.
    const std::vector<double> before = relayout ? std::vector<double>() : to_;
    to_ = values;
    if (relayout) {
        qDeleteAll(springs_);
        springs_.clear();
        qDeleteAll(pieces_);
        pieces_.clear();
        for (size_t i = 0; i < to_.size(); ++i) {
            // The callback holds the core's index, not a pointer, and finds spring and piece
            // through the lists. That is why both lists are emptied and refilled together, in core
            // order.
            auto* spring = new SpringAnimation(
                {0.4, 1.0}, [this, i](double) { barMoved(i); }, this);
            spring->setLiveFrames(true);
            springs_.push_back(spring);
            // The piece shows the grid's base picture under its bar.
            auto* piece = new BarPiece(this, [this, i](QPainter& p, const QWidget& piece) {
                paintBar(p, i, piece.geometry());
            });
            // A child created after its parent is already on display stays hidden until it is
            // shown explicitly.
            piece->show();
            pieces_.push_back(piece);
        }
        // No bar has been drawn yet, and -1 marks that; paintBar puts in the real height when it
        // first draws the piece.
        painted_.assign(to_.size(), -1);
        placePieces();
    }
    // A bar on its way takes its new figure from where it is drawn, at the speed it has.
    std::vector<double> targets;
    targets.reserve(to_.size());
    for (double value : to_)
        targets.push_back(coreFillHeight(value));
    // The flag covers the cases with no movement to show: springs that were just made, reduced
    // motion, and a grid that is not on screen.
    moveBarSprings(springs_, targets, relayout || reduceMotion(*this) || !isOnScreen(this),
                   devicePixelRatioF());
    // Another number of cores can mean another number of rows, so the layout has to ask for the
    // height again.
    if (relayout)
        updateGeometry();
    // A new count changes the cached picture and new theme colours can change any figure, so the
    // whole grid is repainted. Past this point the count is unchanged, and before and to_ can be
    // compared index by index.
    if (relayout || recolour) {
        update();
        return;
    }
    // A new pass: the figures that read otherwise are written again, and a bar that takes
    // another colour is drawn again (its height follows its spring).
    const Geometry g = geometry();
    for (size_t i = 0; i < to_.size(); ++i) {
        const bool recoloured = !(coreColor(before[i], colors_) == coreColor(to_[i], colors_));
        if (recoloured || coreValueText(before[i]) != coreValueText(to_[i]))
            update(valueRect(g, i).toAlignedRect().adjusted(-1, -1, 1, 1));
        if (recoloured && i < pieces_.size())
            pieces_[i]->update();
    }
}

CoreGrid::Geometry CoreGrid::geometry() const {
    Geometry g;
    g.cols = columns(width());
    g.cellW = (width() - (g.cols - 1) * kSpacing) / g.cols;
    // Must come before the next two lines: cellHeight measures the fonts on its first call and
    // fills labelHeight_ and valueHeight_ as it does so.
    g.cellH = cellHeight();
    g.labelH = labelHeight_;
    g.valueH = valueHeight_;
    return g;
}

double CoreGrid::drawnHeight(double height) const {
    // Used both by barMoved and by paintBar, so the height recorded in painted_ and the one a
    // spring step is compared with are adjusted in the same way.
    return quarterPixelHeight(height, kCoreBarHeight, devicePixelRatioF());
}

void CoreGrid::setBackdrop(std::optional<ColorPair> backdrop) {
    setPaintedBackdrop(*this, backdrop_, std::move(backdrop));
}

// The bar stands inside the cell's padding of 6 at the sides and 8 at the top, one label height
// and a gap of 5 further down. The pieces, the track and the bar's fill all take their place from
// here.
QRectF CoreGrid::barRect(const Geometry& g, size_t index) {
    const QRectF inner = cellRect(g, index).adjusted(6, 8, -6, -8);
    return QRectF(inner.left(), inner.top() + g.labelH + 5, inner.width(), kCoreBarHeight);
}

void CoreGrid::barMoved(size_t index) {
    // The lists can differ in length for a moment, since setValues adds springs one at a time and
    // resizes painted_ only after the last.
    if (index >= springs_.size() || index >= painted_.size())
        return;
    stepBarSpring(*springs_[index], painted_[index],
                  index < pieces_.size() ? pieces_[index] : nullptr,
                  [this](double h) { return drawnHeight(h); });
}

void CoreGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePieces();
}

void CoreGrid::placePieces() {
    const Geometry g = geometry();
    for (size_t i = 0; i < pieces_.size(); ++i) {
        // Widgets sit on whole pixels while cells may have fractional widths, so the piece is the
        // bar's rectangle grown outwards. paintBar makes up for the difference by placing the bar
        // relative to the piece's corner.
        pieces_[i]->setGeometry(barRect(g, i).toAlignedRect());
    }
}

void CoreGrid::paintBar(QPainter& p, size_t index, const QRect& piece) {
    const Geometry g = geometry();
    const QImage& base = baseLayer(g);
    const qreal dpr = base.devicePixelRatio();
    // The target is in the piece's own coordinates, the source in the picture's device pixels. At
    // a ratio of 2, a piece at x 10 and 30 wide copies from x 20, 60 wide. Drawing the picture
    // here first also wipes the bar's previous height.
    p.drawImage(
        QRectF(0, 0, piece.width(), piece.height()), base,
        QRectF(piece.x() * dpr, piece.y() * dpr, piece.width() * dpr, piece.height() * dpr));
    if (index >= springs_.size() || index >= to_.size())
        return;
    const double h = drawnHeight(springs_[index]->value());
    // Recorded before the early return below, so that a bar of height 0 counts as drawn too.
    if (index < painted_.size())
        painted_[index] = h;
    // Written this way round so that a height that is not a number also ends here.
    if (!(h > 0))
        return;
    // The bar's sides on whole device pixels: a rounded rectangle with sharp sides takes one span
    // a row, few enough for the painter to fill it on this thread.
    const QRectF bar = barRect(g, index).translated(-piece.topLeft());
    const double left = std::round(bar.left() * dpr) / dpr;
    const double right = std::round(bar.right() * dpr) / dpr;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(resolveColor(*this, coreColor(to_[index], colors_), 0.85));
    // The corner radius is at most half the height, so a low bar keeps a regular shape: 3 high
    // gives 1.5, and from 8 upwards it is 4. The bar is anchored at its bottom edge and grows
    // upwards.
    const double r = std::min(4.0, h / 2);
    p.drawRoundedRect(QRectF(left, bar.bottom() - h, right - left, h), r, r);
}

QRectF CoreGrid::cellRect(const Geometry& g, size_t index) {
    // Cells fill row by row: with 4 columns, index 5 is in row 1, column 1.
    const int row = int(index) / g.cols, col = int(index) % g.cols;
    return QRectF(col * (g.cellW + kSpacing), row * (g.cellH + kSpacing), g.cellW, g.cellH);
}

QRectF CoreGrid::valueRect(const Geometry& g, size_t index) {
    const QRectF inner = cellRect(g, index).adjusted(6, 8, -6, -8);
    return QRectF(inner.left(), barRect(g, index).bottom() + 5, inner.width(), g.valueH);
}

const QImage& CoreGrid::baseLayer(const Geometry& g) {
    // Plates, tracks and core labels only change with the size, the count or the appearance:
    // they are drawn once into a picture and the bars and figures go over it.
    const qreal dpr = devicePixelRatioF();
    const QColor plate = resolveColor(*this, controlBackgroundColor());
    const QColor track = resolveColor(*this, primaryLabelColor(), 0.06);
    // The core labels in the secondary grey's readable form on their plates.
    const QColor labelColor = textColor(*this, secondaryLabelColor(), font::caption2(QFont::Medium),
                                        controlBackgroundColor());
    const QColor backdrop = backdrop_ ? resolveColor(*this, *backdrop_) : QColor(Qt::transparent);
    // The key holds everything the picture depends on, with colours already resolved, so a switch
    // between light and dark changes it as well. Whatever is newly drawn into the picture needs
    // its input here, or the old picture stays in use.
    const BaseKey key{
        size(), dpr, to_.size(), plate.rgba(), track.rgba(), labelColor.rgba(), backdrop.rgba()};
    if (key == baseKey_ && !base_.isNull())
        return base_;
    base_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    base_.setDevicePixelRatio(dpr);
    // Without a backdrop this fills with transparency, and whatever lies beneath the grid shows
    // between the plates.
    base_.fill(backdrop);
    QPainter p(&base_);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont labelFont = font::caption2(QFont::Medium);
    p.setFont(labelFont);
    for (size_t i = 0; i < to_.size(); ++i) {
        const QRectF cell = cellRect(g, i);
        p.setPen(Qt::NoPen);
        p.setBrush(plate);
        p.drawRoundedRect(cell, 8, 8);
        const QRectF inner = cell.adjusted(6, 8, -6, -8);
        p.setPen(labelColor);
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), g.labelH), Qt::AlignCenter,
                   coreLabel(qsizetype(i)));
        p.setPen(Qt::NoPen);
        p.setBrush(track);
        const QRectF bar = barRect(g, i);
        // Rounded exactly as in paintBar, so that the bar's sides fall on the track's.
        const double left = std::round(bar.left() * dpr) / dpr;
        const double right = std::round(bar.right() * dpr) / dpr;
        p.drawRoundedRect(QRectF(left, bar.top(), right - left, bar.height()), 4, 4);
    }
    baseKey_ = key;
    return base_;
}

void CoreGrid::paintEvent(QPaintEvent* event) {
    const Geometry g = geometry();
    const QImage& base = baseLayer(g);
    const QRect dirty = event->rect();
    QPainter p(this);
    const qreal dpr = base.devicePixelRatio();
    // Copies only the part that needs painting; as in paintBar, the source is counted in device
    // pixels.
    p.drawImage(
        QRectF(dirty), base,
        QRectF(dirty.x() * dpr, dirty.y() * dpr, dirty.width() * dpr, dirty.height() * dpr));
    p.setRenderHint(QPainter::Antialiasing);
    const QFont valueFont = figureFont(font::system(10, QFont::DemiBold));
    p.setFont(valueFont);
    // The bars are the pieces' (children drawn over this); here the cells and the figures.
    for (size_t i = 0; i < to_.size(); ++i) {
        const QRectF value = valueRect(g, i);
        // setValues asks for single figures to be repainted, so the cells outside the requested
        // area are skipped.
        if (!dirty.intersects(value.toAlignedRect()))
            continue;
        p.setPen(textColor(*this, coreColor(to_[i], colors_), p.font()));
        drawFigureText(p, value, Qt::AlignCenter, coreValueText(to_[i]));
    }
}

// ---- Screen ----------------------------------------------------------------------------------

CPUDetailView::CPUDetailView(const DetailServices& services, IssueFilter cpuInsightFilter,
                             QWidget* parent)
    : DetailScreen(QStringLiteral("CPU"), services, ColumnRule::widthAndProcesses, parent),
      filter_(std::move(cpuInsightFilter)) {
    // The build calls come first because the slots below use the refresh pointers they set, and
    // arrange comes last because it places all of these cards.
    buildHero();
    insight_ = addInsightSection(colors().accent, filter_);
    buildPerCore();
    buildProcessor();
    buildLoad();
    buildTopConsumers();

    // The explicit this is needed: the constructor's parameter has the same name and hides the
    // accessor.
    auto& monitor = this->services().monitor;
    connect(&monitor, &engine::SystemMonitor::cpuChanged, this, [this] {
        heroRefresh_->request();
        perCoreRefresh_->request();
        loadRefresh_->request();
        // The record decides between the per-core card and the processor card, so a new one may
        // swap them.
        arrange();
    });
    connect(&monitor, &engine::SystemMonitor::cpuHistoryChanged, this,
            [this] { historyRefresh_->request(); });
    connect(&monitor, &engine::SystemMonitor::processesChanged, this,
            [this] { topRefresh_->request(); });
    // The device facts are optional. Without the service nothing is connected here, and
    // deviceFacts returns a default record.
    if (auto* info = this->services().deviceInfo) {
        connect(info, &engine::DeviceInfoService::infoChanged, this, [this] {
            processorRefresh_->request();
            // The load card uses the facts as well, for its core count.
            loadRefresh_->request();
        });
    }
    arrange();
}

CPUDetailView::~CPUDetailView() = default;

engine::DeviceInfo CPUDetailView::deviceFacts() const {
    return services().deviceInfo ? services().deviceInfo->info() : engine::DeviceInfo{};
}

QWidget* CPUDetailView::insightSection() const {
    return insight_;
}
QWidget* CPUDetailView::loadAverageCard() const {
    return loadCard_;
}

bool CPUDetailView::cpuRead() const {
    return isRead(engine::SystemMonitor::Record::cpu);
}

// Both cards are built at the start and keep their refreshes; this only picks the one that takes
// the shared slot. Both arrangements go through it, so they agree on the choice.
QWidget* CPUDetailView::perCoreOrProcessor() const {
    return showsPerCore(services().monitor.cpu(), cpuRead()) ? static_cast<QWidget*>(perCoreCard_)
                                                             : processorCard_;
}

DetailScreen::Wide CPUDetailView::wideArrangement() const {
    return {{hero_.card, insight_}, {perCoreOrProcessor(), loadCard_}, {topCard_}};
}

QList<QWidget*> CPUDetailView::narrowArrangement() const {
    QList<QWidget*> cards{hero_.card, insight_, perCoreOrProcessor(), loadCard_};
    // The single column leaves out the consumers card while there are no processes; the wide
    // arrangement lists it regardless.
    if (!processes().empty())
        cards.append(topCard_);
    return cards;
}

// ---- Usage hero ----

void CPUDetailView::buildHero() {
    const DetailColors c = colors();
    // The ring's factory refers to c, a local variable, so it may only run during this call.
    hero_ = buildUsageHero(
        {QStringLiteral("cpu"),
         QStringLiteral("Usage"),
         c.accent,
         0.12,
         primaryLabelColor(),
         QStringLiteral("in use"),
         {QStringLiteral("User"), QStringLiteral("System"), QStringLiteral("Idle"),
          QStringLiteral("Nice")}},
        [&](QWidget* gauge) { return ring_ = new CPURing(0, 0, c.accent, 13, gauge); });
    adoptCard(hero_.card);
    // The sparkline has a refresh of its own, because the history has its own signal and its
    // update leaves the figures alone.
    heroRefresh_ = addCardRefresh(hero_.card, [this] { refreshHero(); });
    historyRefresh_ = addCardRefresh(hero_.card, [this] { refreshHistory(); });
}

void CPUDetailView::refreshHero() {
    const CPUHeroFigures f = cpuHero(services().monitor.cpu(), cpuRead(), colors());
    hero_.setColor(f.color);
    hero_.badge->set(f.badge.word, tintColor(f.badge.tint));
    ring_->setColor(f.color);
    ring_->setUsage(f.user, f.system);
    hero_.percent->setFigure(f.usage, f.percentText);
    // Walks the rows that were built and hides those the figures do not fill, so nothing of an
    // earlier record stays in view.
    for (size_t i = 0; i < hero_.rows.size(); ++i) {
        const UsageHeroRow& v = hero_.rows[i];
        const bool shown = i < f.rows.size();
        v.box->setVisible(shown);
        if (!shown)
            continue;
        const UsageRow& r = f.rows[i];
        v.value->setText(r.valueText);
        v.value->setColor(tintColor(r.text));
        // The fill is worked out from the width the bar is given, so it has to outlive this call.
        // It copies the two values, since r points into f, which ends with the function.
        v.bar->setFill(
            [value = r.value, read = r.read](double w) { return usageBarWidth(value, read, w); },
            tintColor(r.bar));
    }
}

void CPUDetailView::refreshHistory() {
    hero_.sparkline->setValues(historyValues(services().monitor));
}

// ---- Per-core and processor cards ----

void CPUDetailView::buildPerCore() {
    perCoreCard_ = new DetailCard(14);
    adoptCard(perCoreCard_);
    auto* header = new QWidget;
    auto* row = hbox(6);
    header->setLayout(row);
    row->addWidget(label(QStringLiteral("Per-Core Load"), font::subheadline(QFont::DemiBold),
                         primaryLabelColor()));
    row->addStretch(1);
    coreCountText_ = label({}, font::caption2(), secondaryLabelColor());
    row->addWidget(coreCountText_);
    perCoreCard_->addContent(header);
    coreGrid_ = new CoreGrid;
    // Its bars move on every pass: it paints the card's fill under itself, so that a frame
    // repaints the moving bars alone, not the card and the screen beneath.
    coreGrid_->setBackdrop(softTileFill());
    perCoreCard_->addContent(coreGrid_);
    // In place of the grid until the processor's record is read.
    coresSampling_ = label(kSampling, font::caption2(), secondaryLabelColor());
    perCoreCard_->addContent(coresSampling_);
    perCoreRefresh_ = addCardRefresh(perCoreCard_, [this] { refreshPerCore(); });
}

void CPUDetailView::refreshPerCore() {
    const engine::CPUStats& cpu = services().monitor.cpu();
    const bool read = cpuRead();
    coreCountText_->setText(perCoreCountText(cpu, read));
    // Before the first reading the grid gets an empty list and holds no cores. The first real
    // record then changes the count, and setValues builds the springs and pieces.
    coreGrid_->setValues(read ? cpu.perCore : std::vector<double>(), colors());
    coreGrid_->setVisible(read);
    coresSampling_->setVisible(!read);
}

void CPUDetailView::buildProcessor() {
    processorCard_ = new DetailCard(14);
    adoptCard(processorCard_);
    processorCard_->addContent(
        new CardHeader(QStringLiteral("cpu.fill"), QStringLiteral("Processor"), colors().accent));
    auto* facts = new QWidget;
    factsRow_ = hbox(20);
    facts->setLayout(factsRow_);
    processorCard_->addContent(facts);
    processorCard_->addContent(new TileDivider(Qt::Horizontal));
    auto* note = new QWidget;
    auto* noteRow = hbox(8);
    note->setLayout(noteRow);
    noteRow->addWidget(
        new SymbolView(QStringLiteral("lock.fill"), tilefont::kCaption2, secondaryLabelColor()), 0,
        Qt::AlignVCenter);
    noteRow->addWidget(detailText(kPerCoreUnavailableNote, font::caption2(), secondaryLabelColor()),
                       1);
    processorCard_->addContent(note);
    processorRefresh_ = addCardRefresh(processorCard_, [this] { refreshProcessor(); });
}

void CPUDetailView::refreshProcessor() {
    const auto facts = processorFacts(deviceFacts());
    // The widgets are made again only when the number of facts changes; otherwise the loop further
    // down writes new texts into the existing ones. On the first run with facts, facts_ is empty
    // and the row is built here.
    if (facts_.size() != qsizetype(facts.size())) {
        // Empties the row completely, including the stretch at its end, which has neither widget
        // nor layout, so those deletes do nothing for it. Deleting a box deletes its two texts as
        // well, which leaves the pointers in facts_ invalid until the clear that follows.
        while (QLayoutItem* item = factsRow_->takeAt(0)) {
            delete item->widget();
            delete item->layout();
            delete item;
        }
        facts_.clear();
        for (size_t i = 0; i < facts.size(); ++i) {
            auto* box = new QWidget;
            auto* col = new QVBoxLayout(box);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(3);
            auto* value = label({}, font::system(22, QFont::DemiBold), primaryLabelColor());
            auto* name = label({}, font::caption2(), secondaryLabelColor());
            col->addWidget(value);
            col->addWidget(name);
            factsRow_->addWidget(box, 0, Qt::AlignVCenter);
            facts_.append(qMakePair(value, name));
        }
        factsRow_->addStretch(1);
    }
    const DetailColors c = colors();
    for (size_t i = 0; i < facts.size(); ++i) {
        facts_[qsizetype(i)].first->setText(QString::number(facts[i].value));
        facts_[qsizetype(i)].second->setText(facts[i].label);
    }
    // buildProcessor keeps no pointer to its header, so it is looked up among the card's children
    // in order to follow a change of theme.
    if (auto* header = processorCard_->findChild<CardHeader*>())
        header->setColor(c.accent);
}

// ---- Load averages ----

void CPUDetailView::buildLoad() {
    const DetailColors c = colors();
    loadCard_ = new HeroCard(c.accent);
    adoptCard(loadCard_);
    loadStatus_ = new CapsuleBadge(font::caption2(QFont::Medium), 7, 2, 0.14);
    loadCard_->addContent(new CardHeader(QStringLiteral("speedometer"),
                                         QStringLiteral("Load Average"), c.accent, loadStatus_));
    auto* tiles = new QWidget;
    auto* row = hbox(8);
    tiles->setLayout(row);
    // refreshLoad matches tiles and figures by position alone, so this order of 1, 5 and 15
    // minutes has to be the order of the tiles in LoadFigures.
    for (const QString& name :
         {QStringLiteral("1 min"), QStringLiteral("5 min"), QStringLiteral("15 min")}) {
        auto* plate = new LoadTilePlate;
        auto* col = new QVBoxLayout(plate);
        col->setContentsMargins(9, 8, 9, 8);
        col->setSpacing(3);
        auto* nameText = label(name, font::caption2(), secondaryLabelColor());
        nameText->setAlignment(Qt::AlignHCenter);
        auto* value = label({}, font::system(17, QFont::DemiBold), primaryLabelColor());
        value->setAlignment(Qt::AlignHCenter);
        auto* bar = new CapsuleBar(3, 0.07);
        col->addWidget(nameText);
        col->addWidget(value);
        col->addWidget(bar);
        row->addWidget(plate, 1);
        loadTiles_.push_back({value, bar});
    }
    loadCard_->addContent(tiles);
    explanation_ = detailText({}, font::caption2(), secondaryLabelColor(), 2);
    loadCard_->addContent(explanation_);
    loadRefresh_ = addCardRefresh(loadCard_, [this] { refreshLoad(); });
}

void CPUDetailView::refreshLoad() {
    const engine::CPUStats& cpu = services().monitor.cpu();
    // One core count serves both the load figures and the explanation below them, so the two
    // cannot disagree on the card.
    const int cores = coreCount(deviceFacts(), cpu);
    const LoadFigures f = loadFigures(cpu, cpuRead(), cores, colors());
    loadStatus_->set(f.status.word, tintColor(f.status.tint));
    for (size_t i = 0; i < loadTiles_.size() && i < f.tiles.size(); ++i) {
        const LoadTileFigures& t = f.tiles[i];
        const ColorPair color = tintColor(t.tint);
        loadTiles_[i].value->setFigure(t.load, t.text);
        loadTiles_[i].value->setColor(color);
        // Ratio and read flag are copied into the fill, because t refers to the local figures and
        // the bar may ask again at another width.
        loadTiles_[i].bar->setFill(
            [ratio = t.ratio, read = t.read](double w) { return loadBarWidth(ratio, read, w); },
            color, 0.85);
    }
    explanation_->setText(loadExplanation(cores));
}

// ---- Top consumers ----

void CPUDetailView::buildTopConsumers() {
    topCard_ = new DetailCard(14);
    adoptCard(topCard_);
    topCard_->addContent(
        consumersHeader(QStringLiteral("Top CPU Consumers"),
                        {{QStringLiteral("CPU %"), 40}, {QStringLiteral("Memory"), 64}}));
    // The widths 40 and 64 are those of the header's columns above, and refreshTopConsumers fits
    // the share text to the same 40. They have to change together for figures and headings to stay
    // aligned.
    consumerRows_ = addConsumerRows(topCard_, kTopConsumerCount, 40, 64);
    topRefresh_ = addCardRefresh(topCard_, [this] { refreshTopConsumers(); });
}

void CPUDetailView::refreshTopConsumers() {
    const DetailColors c = colors();
    // The count comes from a callback that may not be set; then 1 is used, which leaves the shares
    // as parts of the whole machine.
    const int processors = services().processorCount ? services().processorCount() : 1;
    const auto rows = topCPUConsumers(processes(), processors, c, byteUnits(*this));
    for (size_t i = 0; i < consumerRows_.size(); ++i) {
        const ConsumerRowView& v = consumerRows_[i];
        const bool shown = i < rows.size();
        // The test of shown comes first so that rows is not read past its end when there are fewer
        // consumers than row widgets.
        showConsumerRow(v, shown, shown && rows[i].divider);
        if (!shown)
            continue;
        const CPUConsumerRow& r = rows[i];
        // The dot tells the current user's processes, in the accent, from the others, in grey. The
        // share and the bar take the row's own colour instead.
        v.dot->setColor(r.ownedByCurrentUser ? c.accent.withAlpha(0.6) : secondary(0.3));
        v.name->setText(r.name);
        fitText(v.first, r.shareText, font::caption2(QFont::DemiBold), 40);
        v.first->setColor(r.color);
        v.second->setText(r.memoryText);
        v.bar->setFraction(r.barFraction);
        v.bar->setColor(r.color);
    }
}

// Counted from the row widgets and not from the process list, so it reflects what the last refresh
// put on display.
int CPUDetailView::topConsumerRowCount() const {
    return shownConsumerRows(consumerRows_);
}

int CPUDetailView::topConsumerDividerCount() const {
    return shownConsumerDividers(consumerRows_);
}

}  // namespace velnor::ui::detail
