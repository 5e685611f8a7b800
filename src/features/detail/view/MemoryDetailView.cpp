/*
 * Builds the memory screen: a usage hero, the insight section, a breakdown, a pressure and swap
 * card and a list of top consumers. The four build methods create their widgets once and register
 * refreshes for their cards; the refresh methods then rewrite texts, colours and bars from what
 * the monitor holds at that moment. Each monitor signal requests just the refreshes that use its
 * data. Hero rows, legend items and consumer rows are paired with new figures by position, so
 * building and refreshing must agree on the order.
 */
#include "features/detail/view/MemoryDetailView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/SystemMonitor.h"
#include "features/detail/model/CPURules.h"
#include "features/detail/view/InsightSection.h"
#include "kit/HeroCard.h"
#include "kit/KitColors.h"
#include "kit/MemorySegmentBar.h"
#include "kit/MeterRing.h"
#include "kit/MiniBar.h"
#include "kit/Sparkline.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/Formatters.h"

namespace velnor::ui::detail {

namespace {

// Copies the history into the list type handed to the sparkline, keeping its order.
QList<double> historyValues(const engine::SystemMonitor& monitor) {
    const auto& values = monitor.memoryHistory().values();
    return QList<double>(values.begin(), values.end());
}

}  // namespace

// ---- Screen ----------------------------------------------------------------------------------

MemoryDetailView::MemoryDetailView(const DetailServices& services, IssueFilter memoryInsightFilter,
                                   QWidget* parent)
    : DetailScreen(QStringLiteral("Memory"), services, ColumnRule::widthAndProcesses, parent),
      filter_(std::move(memoryInsightFilter)) {
    buildHero();
    insight_ = addInsightSection(colors().memory, filter_);
    buildBreakdown();
    buildPressure();
    buildTopConsumers();

    auto& monitor = this->services().monitor;
    connect(&monitor, &engine::SystemMonitor::memoryChanged, this, [this] {
        // One memory record feeds three cards, so all three are asked to refresh. The history and
        // the process list have signals of their own and leave these alone.
        heroRefresh_->request();
        breakdownRefresh_->request();
        pressureRefresh_->request();
    });
    connect(&monitor, &engine::SystemMonitor::memoryHistoryChanged, this,
            [this] { historyRefresh_->request(); });
    connect(&monitor, &engine::SystemMonitor::processesChanged, this,
            [this] { topRefresh_->request(); });
    // Laid out last, because the arrangement methods hand out card pointers that the build calls
    // and addInsightSection() set.
    arrange();
}

MemoryDetailView::~MemoryDetailView() = default;

QWidget* MemoryDetailView::insightSection() const {
    return insight_;
}
QWidget* MemoryDetailView::pressureAndSwapCard() const {
    return pressureCard_;
}

DetailScreen::Wide MemoryDetailView::wideArrangement() const {
    // The left column's cards keep their own heights; the consumers card takes the row's.
    return {.top = {hero_.card, insight_},
            .left = {breakdownCard_, pressureCard_},
            .right = {topCard_},
            .stretchLeft = false};
}

// In this arrangement the consumers card drops out while the process list is empty; the wide one
// keeps it, as it is the sole card in the right column.
QList<QWidget*> MemoryDetailView::narrowArrangement() const {
    QList<QWidget*> cards{hero_.card, insight_, breakdownCard_, pressureCard_};
    if (!processes().empty())
        cards.append(topCard_);
    return cards;
}

// ---- Usage hero ----

void MemoryDetailView::buildHero() {
    const DetailColors c = colors();
    QStringList rowLabels;
    // An empty record is enough here: just the labels are read, to fix the number and order of the
    // hero's rows before there are figures.
    for (const MemoryPartRow& part : memoryUsageRows({}, c))
        rowLabels.append(part.label);
    hero_ = buildUsageHero({QStringLiteral("memorychip"), QStringLiteral("Usage"), c.memory, 0.14,
                            primaryLabelColor(), QStringLiteral("used"), rowLabels, true},
                           [&](QWidget* gauge) {
                               return ring_ = new MemoryRing(engine::MemoryStats{}, c.memory, 13,
                                                             gauge);
                           });
    adoptCard(hero_.card);
    heroRefresh_ = addCardRefresh(hero_.card, [this] { refreshHero(); });
    // A second refresh on the same card lets a new history value redraw the sparkline without
    // working out the ring, percentage and rows again.
    historyRefresh_ = addCardRefresh(hero_.card, [this] { refreshHistory(); });
}

bool MemoryDetailView::memoryRead() const {
    return isRead(engine::SystemMonitor::Record::memory);
}

void MemoryDetailView::refreshHero() {
    const engine::MemoryStats& m = services().monitor.memory();
    const bool read = memoryRead();
    const MemoryHeroFigures f = memoryHero(m, read, colors(), byteUnits(*this));
    hero_.setColor(f.color);
    hero_.badge->set(f.badge.word, tintColor(f.badge.tint));
    ring_->setColor(f.color);
    ring_->setMemory(shownRecord(m, read));
    hero_.percent->setFigure(f.used, f.percentText);
    // Rows are matched by position and the loop ends with the shorter list, so a difference in
    // length leaves the extra rows as they were instead of reading past the end.
    for (size_t i = 0; i < hero_.rows.size() && i < f.rows.size(); ++i) {
        const UsageHeroRow& v = hero_.rows[i];
        const MemoryPartRow& r = f.rows[i];
        const ColorPair tint = tintColor(r.tint);
        v.key->setColor(tint);
        v.value->setText(r.bytesText);
        // The bar gets a function from its own width to the width of the fill. fraction and read
        // are copied into it because r refers into f, which is gone once this method returns.
        v.bar->setFill([fraction = r.fraction,
                        read = r.read](double w) { return memoryBarWidth(fraction, read, w); },
                       tint);
    }
}

void MemoryDetailView::refreshHistory() {
    hero_.sparkline->setValues(historyValues(services().monitor));
}

QString MemoryDetailView::usedPercentText() const {
    return hero_.percent->text();
}

std::vector<double> MemoryDetailView::usageFillWidths() const {
    std::vector<double> widths;
    for (const UsageHeroRow& v : hero_.rows)
        widths.push_back(v.bar->fillWidth());
    return widths;
}

// ---- Breakdown ----

void MemoryDetailView::buildBreakdown() {
    const DetailColors c = colors();
    breakdownCard_ = new DetailCard(14);
    adoptCard(breakdownCard_);
    auto* header = new QWidget;
    auto* line = hbox(8);
    header->setLayout(line);
    line->addWidget(label(QStringLiteral("Breakdown"), font::subheadline(QFont::DemiBold),
                          primaryLabelColor()));
    line->addStretch(1);
    totalText_ = label({}, font::caption2(), secondaryLabelColor());
    line->addWidget(totalText_);
    breakdownCard_->addContent(header);

    segments_ = new MemorySegmentBar(engine::MemoryStats{}, c.memory, &services().theme);
    segments_->setFixedHeight(12);
    breakdownCard_->addContent(segments_);

    auto* legend = new QWidget;
    auto* legendRow = hbox(16);
    legend->setLayout(legendRow);
    // The items are made once from an empty record, with 0 bytes to start with. legend_ keeps each
    // key and its texts in this order for refreshBreakdown() to fill in.
    for (const MemoryPartRow& part : memoryLegendItems({}, c)) {
        auto* item = hbox(5);
        auto* key = new KeySquare(8, 2);
        item->addWidget(key, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(0);
        const auto legendText = tileblocks::memoryLegendText(part.label, 0);
        texts->addWidget(legendText.label);
        texts->addWidget(legendText.bytes);
        item->addLayout(texts);
        legendRow->addLayout(item);
        legend_.push_back({key, legendText});
    }
    legendRow->addStretch(1);
    breakdownCard_->addContent(legend);
    breakdownRefresh_ = addCardRefresh(breakdownCard_, [this] { refreshBreakdown(); });
}

void MemoryDetailView::refreshBreakdown() {
    const bool read = memoryRead();
    // From here on m is the record as it is to be shown, so the total, the bar, its colour and the
    // legend all rest on the same values.
    const engine::MemoryStats& m = shownRecord(services().monitor.memory(), read);
    const DetailColors c = colors();
    const engine::DeviceInfoService* facts = services().deviceInfo;
    const theme::ByteUnits units = byteUnits(*this);
    // The device facts are optional: without that service a null pointer goes in, and the line has
    // just the memory record to draw on.
    totalText_->setText(memoryTotalLine(facts ? &facts->info() : nullptr, m, units));
    segments_->setMemory(m);
    segments_->setOverrideColor(memoryColor(m, c));
    const auto items = memoryLegendItems(m, read, c);
    for (size_t i = 0; i < legend_.size() && i < items.size(); ++i) {
        legend_[i].key->setColor(tintColor(items[i].tint));
        // An item that was not read shows the kNotRead text in place of a byte count, so it cannot
        // be mistaken for a real 0.
        if (items[i].read)
            legend_[i].texts.setBytes(items[i].bytes, units);
        else
            legend_[i].texts.bytes->setText(kNotRead);
    }
}

// ---- Pressure and swap ----

void MemoryDetailView::buildPressure() {
    const DetailColors c = colors();
    pressureCard_ = new HeroCard(c.memory);
    adoptCard(pressureCard_);
    cardBadge_ = new CapsuleBadge(font::caption(QFont::DemiBold), 10, 3, 0.14);
    pressureHeader_ = new CardHeader(QStringLiteral("gauge.with.dots.needle.bottom.50percent"),
                                     QStringLiteral("Pressure & Swap"), c.memory, cardBadge_);
    pressureHeader_->setHeroHeight();
    pressureCard_->addContent(pressureHeader_);

    auto* row = new QWidget;
    auto* line = hbox(10);
    row->setLayout(line);
    pressureDot_ = new ColorDot(8, c.memory);
    line->addWidget(pressureDot_, 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setContentsMargins(0, 0, 0, 0);
    words->setSpacing(1);
    pressureName_ = label({}, font::caption(QFont::DemiBold), c.memory);
    words->addWidget(pressureName_);
    pressureSentence_ = detailText({}, font::caption2(), secondaryLabelColor(), 2);
    words->addWidget(pressureSentence_);
    line->addLayout(words, 1);
    pressureCard_->addContent(row);

    swapBlock_ = new QWidget;
    auto* swapColumn = vbox(swapBlock_, 0);
    // The divider belongs to the swap block, so hiding the block takes the line away too. The
    // space below it copies the card's own spacing to keep the gaps even.
    swapColumn->addWidget(new TileDivider(Qt::Horizontal, 2));
    swapColumn->addSpacing(pressureCard_->contentLayout()->spacing());
    auto* swapLines = new QVBoxLayout;
    swapLines->setContentsMargins(0, 0, 0, 0);
    swapLines->setSpacing(6);
    auto* swapLine = hbox(8);
    swapLine->addWidget(
        label(QStringLiteral("Swap in use"), font::caption(QFont::Medium), secondaryLabelColor()));
    swapLine->addStretch(1);
    swapText_ = label({}, font::caption(QFont::DemiBold), primaryLabelColor());
    swapText_->setAlignment(Qt::AlignRight);
    swapLine->addWidget(swapText_);
    swapLines->addLayout(swapLine);
    swapBar_ = new CapsuleBar(5, 0.07);
    swapLines->addWidget(swapBar_);
    swapColumn->addLayout(swapLines);
    // Stays hidden until refreshPressure() finds swap to show.
    swapBlock_->hide();
    pressureCard_->addContent(swapBlock_);
    pressureRefresh_ = addCardRefresh(pressureCard_, [this] { refreshPressure(); });
}

void MemoryDetailView::refreshPressure() {
    const DetailColors c = colors();
    const PressureFigures f =
        pressureFigures(services().monitor.memory(), memoryRead(), c, byteUnits(*this));
    // The badge, dot and name take the level's colour. The card and its header stay in the memory
    // colour, set again here from the current colours.
    const ColorPair level = tintColor(f.badge.tint);
    pressureCard_->setAccent(c.memory);
    pressureHeader_->setColor(c.memory);
    cardBadge_->set(f.badge.word, level);
    pressureDot_->setColor(level);
    pressureName_->setText(f.badge.word);
    pressureName_->setColor(level);
    pressureSentence_->setText(f.sentence);
    // isHidden() tells whether the block itself was hidden, where isVisible() would also be false
    // while its window is. Equal values call for a change: hidden (true) with swap to show (true),
    // or not hidden (false) with none to show (false). Otherwise the block is left alone.
    if (swapBlock_->isHidden() == f.showsSwap)
        swapBlock_->setVisible(f.showsSwap);
    // Without swap the text and bar keep their last figures out of sight, so swapLineText() and
    // swapFillWidth() mean something only while swapShown() is true.
    if (!f.showsSwap)
        return;
    swapText_->setText(f.swapText);
    const double fraction = f.swapFraction;
    swapBar_->setFill([fraction](double w) { return memoryBarWidth(fraction, w); }, f.swapColor,
                      0.55);
}

QString MemoryDetailView::pressureRowText() const {
    return pressureName_->text() + QLatin1Char('/') + pressureSentence_->text();
}

bool MemoryDetailView::swapShown() const {
    // Asks for the block's own state, so the answer holds even while the screen as a whole is not
    // visible.
    return !swapBlock_->isHidden();
}

QString MemoryDetailView::swapLineText() const {
    return swapText_->text();
}

double MemoryDetailView::swapFillWidth() const {
    return swapBar_->fillWidth();
}

// ---- Top consumers ----

void MemoryDetailView::buildTopConsumers() {
    topCard_ = new DetailCard(14);
    adoptCard(topCard_);
    topCard_->addContent(
        consumersHeader(QStringLiteral("Top Memory Consumers"),
                        {{QStringLiteral("Memory"), 64}, {QStringLiteral("CPU %"), 40}}));
    // The rows are made once, up to the fixed count, and later shown or hidden. The widths 64 and
    // 40 repeat the header's, so a change to one must be made to both.
    consumerRows_ = addConsumerRows(topCard_, kTopConsumerCount, 64, 40);
    topRefresh_ = addCardRefresh(topCard_, [this] { refreshTopConsumers(); });
}

void MemoryDetailView::refreshTopConsumers() {
    ++topRebuilds_;
    const DetailColors c = colors();
    // processorCount may be unset; one processor is then assumed.
    const int processors = services().processorCount ? services().processorCount() : 1;
    const auto rows = topMemoryConsumers(processes(), processors, byteUnits(*this));
    for (size_t i = 0; i < consumerRows_.size(); ++i) {
        const ConsumerRowView& v = consumerRows_[i];
        const bool shown = i < rows.size();
        // The bounds test comes first, so rows[i] is not touched past the end: with three
        // consumers, the views from index 3 on are hidden and then skipped.
        showConsumerRow(v, shown, shown && rows[i].divider);
        if (!shown)
            continue;
        const MemoryConsumerRow& r = rows[i];
        v.dot->setColor(r.ownedByCurrentUser ? tileblocks::scaled(c.memory, 0.6) : secondary(0.3));
        v.name->setText(r.name);
        v.first->setText(r.memoryText);
        v.first->setColor(c.memory);
        // The limit of 40 is the width given to this column in buildTopConsumers(), so the two
        // must change together.
        fitText(v.second, r.shareText, font::caption2(), 40);
        v.bar->setFraction(r.barFraction);
        v.bar->setColor(c.memory);
    }
}

int MemoryDetailView::topConsumerRowCount() const {
    return shownConsumerRows(consumerRows_);
}

int MemoryDetailView::topConsumerDividerCount() const {
    return shownConsumerDividers(consumerRows_);
}

}  // namespace velnor::ui::detail
