/*
 * Builds the cards of the GPU screen once, then refills them from the system monitor and the
 * device info as those change. Each build method creates a card's widgets, keeps pointers to the
 * ones that vary and registers a refresh callback, and the constructor connects service signals to
 * requests on those callbacks. A refresh reads the current records, has the model rules turn them
 * into display figures and writes these into the widgets, hiding or removing surplus rows. The
 * cards have to exist before arrange() runs, because the arrangement methods hand out their
 * pointers.
 */
#include "features/detail/view/GPUDetailView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/DeviceInfoService.h"
#include "engine/SystemMonitor.h"
#include "features/detail/model/CPURules.h"
#include "features/detail/view/InsightSection.h"
#include "kit/HeroCard.h"
#include "kit/KitColors.h"
#include "kit/MeterRing.h"
#include "kit/MiniBar.h"
#include "kit/Sparkline.h"
#include "kit/SymbolView.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/Formatters.h"

namespace velnor::ui::detail {

namespace {

// Shared by the title of the "unavailable" panel and the names in the hardware rows, so the two
// keep the same weight and size.
QFont headline() {
    return font::subheadline(QFont::DemiBold);
}

}  // namespace

// ---- Workload tile -----------------------------------------------------------------------------

WorkloadTile::WorkloadTile(QWidget* parent) : QWidget(parent) {
    // With the horizontal hint ignored, the length of a tile's text has no say in its width.
    // Together with the equal stretch given in buildSplit() this keeps the tiles equally wide.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(6);
    value_ = label({}, font::system(20, QFont::DemiBold), primaryLabelColor());
    value_->setAlignment(Qt::AlignHCenter);
    label_ = label({}, font::caption2(), secondaryLabelColor());
    label_->setAlignment(Qt::AlignHCenter);
    col->addWidget(value_);
    col->addWidget(label_);
}

// The figure and the caption are separate text widgets, so only a new border colour needs a
// repaint of the tile itself. Setting the same colour again costs no update() here.
void WorkloadTile::set(double value, const QString& text, const QString& label,
                       const ColorPair& color) {
    value_->setFigure(value, text);
    value_->setColor(color);
    label_->setText(label);
    if (color != color_) {
        color_ = color;
        update();
    }
}

QString WorkloadTile::valueText() const {
    return value_->text();
}
QString WorkloadTile::labelText() const {
    return label_->text();
}

void WorkloadTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is 0.5 wide and centred on the outline, so it reaches 0.25 to either side. Insetting
    // the rectangle by 0.25 keeps the whole stroke inside the widget, where it would otherwise be
    // clipped.
    const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    p.setBrush(resolveColor(*this, controlBackgroundColor()));
    // Colours are resolved against this widget on each paint instead of being stored resolved. The
    // border takes the tile's colour at an opacity of 0.2.
    p.setPen(QPen(resolveColor(*this, color_, 0.2), 0.5));
    p.drawRoundedRect(r, 10, 10);
}

// ---- Screen ------------------------------------------------------------------------------------

GPUDetailView::GPUDetailView(const DetailServices& services, IssueFilter insightFilter,
                             QWidget* parent)
    : DetailScreen(QStringLiteral("GPU"), services, ColumnRule::widthOnly, parent),
      filter_(std::move(insightFilter)) {
    // The build calls come before the connections and arrange(), since the slots use the refresh
    // pointers and the arrangement uses the card pointers that they set. The insight section gets
    // filter_ because the constructor's parameter has already been moved from.
    buildHero();
    insight_ = addInsightSection(colors().accent, filter_);
    buildHardware();
    buildSplit();
    buildThermal();
    buildImpact();

    // The constructor's parameter is also called services and hides the accessor, hence the
    // explicit this->.
    auto& monitor = this->services().monitor;
    // A new graphics record can make the workload split appear or disappear, so the cards are
    // arranged again as well as refilled.
    connect(&monitor, &engine::SystemMonitor::gpuChanged, this, [this] {
        heroRefresh_->request();
        splitRefresh_->request();
        arrange();
    });
    // The thermal state is part of the CPU record. It feeds the hero's figures, the split tiles
    // through the hero's colour, and the thermal badge, so all three are refreshed although no GPU
    // figure has changed.
    connect(&monitor, &engine::SystemMonitor::cpuChanged, this, [this] {
        heroRefresh_->request();
        splitRefresh_->request();
        thermalRefresh_->request();
    });
    connect(&monitor, &engine::SystemMonitor::gpuHistoryChanged, this,
            [this] { historyRefresh_->request(); });
    connect(&monitor, &engine::SystemMonitor::processesChanged, this,
            [this] { impactRefresh_->request(); });
    // The device info service is optional. Without it there is no signal to follow, and
    // deviceFacts() supplies an empty record.
    if (auto* info = this->services().deviceInfo)
        connect(info, &engine::DeviceInfoService::infoChanged, this,
                [this] { hardwareRefresh_->request(); });
    // The first arrangement is made here and not left to the base constructor, because a virtual
    // call made there would not reach the overrides of this class.
    arrange();
}

GPUDetailView::~GPUDetailView() = default;

// A default-constructed record stands in when there is no service, so refreshHardware() needs no
// branch of its own for that case.
engine::DeviceInfo GPUDetailView::deviceFacts() const {
    return services().deviceInfo ? services().deviceInfo->info() : engine::DeviceInfo{};
}

// This getter and insightSection() are defined here because the header only forward-declares the
// two classes, and converting their pointers to QWidget* needs the full definitions.
QWidget* GPUDetailView::hardwareCard() const {
    return hardware_;
}

QWidget* GPUDetailView::insightSection() const {
    return insight_;
}

// Both the decision to show the split and the contents of its tiles go through this record, so
// they cannot disagree about whether the graphics figures have been read.
const engine::GPUStats& GPUDetailView::gpuShown() const {
    return shownRecord(services().monitor.gpu(), isRead(engine::SystemMonitor::Record::gpu));
}

// Computed afresh on each call from both records, each passed with its own "has been read" flag,
// since one can arrive before the other. refreshHero() and refreshSplit() both use it, which keeps
// the tiles' colour in step with the hero.
gpu::HeroFigures GPUDetailView::heroNow() const {
    const auto& monitor = services().monitor;
    return gpu::heroFigures(monitor.gpu(), isRead(engine::SystemMonitor::Record::gpu),
                            monitor.cpu().thermalState, isRead(engine::SystemMonitor::Record::cpu),
                            colors());
}

// Decides whether the split card takes part in either arrangement. Since it depends on the
// graphics record, a change of that record has to be followed by arrange().
bool GPUDetailView::splitShown() const {
    return gpu::showsWorkloadSplit(gpuShown());
}

bool GPUDetailView::impactShown() const {
    return !processes().empty();
}

DetailScreen::Wide GPUDetailView::wideArrangement() const {
    // The hardware card starts the left column and the thermal card the right one. The optional
    // cards are appended below them: the split on the left, the process impact on the right.
    Wide w{{hero_.card, insight_}, {hardware_}, {thermal_}};
    // The hardware card keeps its own height (its rows end where its content does); the split
    // card below it, when shown, takes the spare height.
    w.stretchLeft = splitShown();
    if (splitShown())
        w.left.append(split_);
    if (impactShown())
        w.right.append(impact_);
    return w;
}

// One column from top to bottom. The order is that of the list, so the optional split has to be
// appended before the thermal card to land between it and the hardware card.
QList<QWidget*> GPUDetailView::narrowArrangement() const {
    QList<QWidget*> cards{hero_.card, insight_, hardware_};
    if (splitShown())
        cards.append(split_);
    cards.append(thermal_);
    if (impactShown())
        cards.append(impact_);
    return cards;
}

// ---- Utilisation hero ----

void GPUDetailView::buildHero() {
    const DetailColors c = colors();
    // The three empty strings ask for three rows whose labels are filled in later by
    // refreshHero(). The gauge factory stores ring_ as a side effect and captures locals by
    // reference, so it must be run before this method returns.
    hero_ = buildUsageHero(
        {QStringLiteral("display"), QStringLiteral("GPU Utilization"), c.accent, 0.12, c.accent,
         QStringLiteral("in use"), QStringList(3, QString())},
        [&](QWidget* gauge) { return ring_ = new MeterRing(0, 13, c.accent, nullptr, gauge); });
    adoptCard(hero_.card);
    // The rows' fills move to a new figure with a spring of 0.4 s; on the card's plain fill, a
    // frame repaints the bar alone.
    for (const UsageHeroRow& row : hero_.rows) {
        row.bar->animateFill(SpringParams{0.4, 1.0});
        row.bar->setBackdrop(softTileFill());
    }

    // Without a utilisation figure: what is missing and why, in place of the gauge.
    unavailable_ = new QWidget;
    auto* missing = hbox(16);
    missing->setContentsMargins(0, 8, 0, 8);
    // The layout is installed before any widget is added to it, so the widgets become children of
    // the panel as they are added.
    unavailable_->setLayout(missing);
    unavailableSymbol_ = new SymbolView(QStringLiteral("display"), 44, c.accent);
    missing->addWidget(unavailableSymbol_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    unavailableTitle_ = label(gpu::kUnavailableTitle, headline(), primaryLabelColor());
    texts->addWidget(unavailableTitle_);
    unavailableNote_ = detailText(gpu::kUnavailableNote, font::caption(), secondaryLabelColor());
    texts->addWidget(unavailableNote_);
    missing->addLayout(texts, 1);
    hero_.card->addContent(unavailable_);

    // Two refreshes share the card because the current figures and the history are announced by
    // separate signals. A new history then redraws the sparkline without recomputing the gauge and
    // the rows.
    heroRefresh_ = addCardRefresh(hero_.card, [this] { refreshHero(); });
    historyRefresh_ = addCardRefresh(hero_.card, [this] { refreshHistory(); });
}

// Switches the card between two states: gauge and sparkline when there is a total, the
// "unavailable" panel when there is none. Badge and colour are set first because they are shown in
// both.
void GPUDetailView::refreshHero() {
    const DetailColors c = colors();
    const gpu::HeroFigures f = heroNow();
    const ColorPair color = f.color;
    hero_.setColor(color);
    hero_.badge->set(f.badge.word, tintColor(f.badge.tint));
    unavailableSymbol_->setColor(c.accent);
    const auto total = f.total;
    hero_.gaugeRow->setVisible(total.has_value());
    hero_.sparkline->setVisible(total.has_value());
    unavailable_->setVisible(!total);
    // Without a total, the ring, the percentage and the rows are left as they were, since they are
    // not on show. The next refresh that has a total overwrites them.
    if (!total) {
        unavailableTitle_->setText(f.unavailableTitle);
        unavailableNote_->setVisible(f.showsUnavailableNote);
        return;
    }
    ring_->setColor(color);
    ring_->setValue(*total);
    hero_.percent->setFigure(*total, theme::formatPercent(*total, 0));
    hero_.percent->setColor(color);
    const auto& rows = f.rows;
    // The number of row widgets is fixed while the number of figures varies. With three widgets
    // and one figure, row 0 is filled and rows 1 and 2 are hidden, so rows[i] is not read past its
    // end.
    for (size_t i = 0; i < hero_.rows.size(); ++i) {
        const UsageHeroRow& v = hero_.rows[i];
        const bool shown = i < rows.size();
        v.box->setVisible(shown);
        if (!shown)
            continue;
        const gpu::UtilizationRow& r = rows[i];
        const ColorPair tint = tintColor(r.tint);
        v.label->setText(r.label);
        v.value->setText(gpu::utilizationText(r.value));
        v.value->setColor(tint);
        // The value is copied because the bar keeps the function and calls it with its own width
        // w, possibly after this method has returned. A reference into the local figures would
        // dangle by then.
        const double value = r.value;
        v.bar->setFill([value](double w) { return gpu::utilizationBarWidth(value, w); }, tint);
    }
}

void GPUDetailView::refreshHistory() {
    // The values are held in a local so that begin() and end() belong to the same container while
    // they are converted to the list the sparkline takes.
    const auto values = services().monitor.gpuHistory().values();
    hero_.sparkline->setValues(QList<double>(values.begin(), values.end()));
}

// ---- Workload split ----

void GPUDetailView::buildSplit() {
    split_ = new DetailCard(14);
    adoptCard(split_);
    split_->addContent(label(QStringLiteral("Workload Split"), font::subheadline(QFont::DemiBold),
                             primaryLabelColor()));
    auto* row = new QWidget;
    auto* tiles = hbox(16);
    row->setLayout(tiles);
    // Two tiles are made up front and reused. refreshSplit() hides those that have no figure, so a
    // rule that yields one tile leaves the second hidden.
    for (int i = 0; i < 2; ++i) {
        auto* tile = new WorkloadTile;
        tiles->addWidget(tile, 1);
        tiles_.push_back(tile);
    }
    split_->addContent(row);
    splitRefresh_ = addCardRefresh(split_, [this] { refreshSplit(); });
}

void GPUDetailView::refreshSplit() {
    // The hero's current colour is handed to the rule along with the record, which is why a change
    // of the thermal state also has to refresh this card.
    const auto tiles = gpu::workloadTiles(gpuShown(), heroNow().color);
    for (size_t i = 0; i < tiles_.size(); ++i) {
        const bool shown = i < tiles.size();
        tiles_[i]->setVisible(shown);
        if (shown)
            tiles_[i]->set(tiles[i].value, gpu::utilizationText(tiles[i].value), tiles[i].label,
                           tintColor(tiles[i].tint));
    }
}

// ---- Hardware ----

void GPUDetailView::buildHardware() {
    const DetailColors c = colors();
    hardware_ = new HeroCard(c.accent);
    adoptCard(hardware_);
    auto* header = new QWidget;
    auto* headerRow = hbox(6);
    header->setLayout(headerRow);
    headerRow->addWidget(
        label(QStringLiteral("HARDWARE"), font::cardTitle(), secondaryLabelColor()), 0,
        Qt::AlignVCenter);
    headerRow->addStretch(1);
    infoSymbol_ = new SymbolView(QStringLiteral("info.circle"), tilefont::kCaption, c.accent, 0.8);
    headerRow->addWidget(infoSymbol_, 0, Qt::AlignVCenter);
    hardware_->addContent(header);

    auto* rows = new QWidget;
    hardwareRowsLayout_ = new QVBoxLayout(rows);
    hardwareRowsLayout_->setContentsMargins(0, 0, 0, 0);
    hardwareRowsLayout_->setSpacing(12);
    hardware_->addContent(rows);
    hardwareDivider_ = new TileDivider(Qt::Horizontal);
    hardware_->addContent(hardwareDivider_);

    auto* grid = new QWidget;
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(12);
    gridLayout->setVerticalSpacing(8);
    // An empty record is enough here: only the labels and the number of cells are used. The values
    // stay blank until refreshHardware() writes them by the same index.
    const auto cells = gpu::hardwareCells({});
    for (size_t i = 0; i < cells.size(); ++i) {
        auto* cell = new QWidget;
        // Ignoring the width hint, along with the equal column stretch below, gives both columns
        // the same width however long a value is.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* col = new QVBoxLayout(cell);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        col->addWidget(label(cells[i].label, font::caption2(), secondaryLabelColor()));
        auto* value = label({}, font::caption(QFont::Medium), primaryLabelColor());
        col->addWidget(value);
        // Fills the grid two to a line, from left to right. Cell 3, for example, goes to row 1,
        // column 1.
        gridLayout->addWidget(cell, int(i / 2), int(i % 2));
        cellValues_.push_back(value);
    }
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 1);
    hardware_->addContent(grid);
    hardwareRefresh_ = addCardRefresh(hardware_, [this] { refreshHardware(); });
}

// Brings the number of row widgets in line with the number of graphics processors, then rewrites
// the text of each row. Surviving rows are reused, so a change of device info does not rebuild the
// card.
void GPUDetailView::refreshHardware() {
    const engine::DeviceInfo info = deviceFacts();
    const DetailColors c = colors();
    const auto rows = gpu::hardwareRows(info);
    // Rows are kept by position: two graphics processors may share a name.
    while (hardwareRows_.size() < rows.size()) {
        HardwareRowView v;
        v.box = new QWidget;
        auto* row = hbox(16);
        v.box->setLayout(row);
        v.symbol = new SymbolView(QStringLiteral("display"), 36, c.accent);
        v.symbol->setFrameWidth(48);
        row->addWidget(v.symbol, 0, Qt::AlignVCenter);
        auto* texts = new QWidget;
        auto* col = new QVBoxLayout(texts);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        v.name = detailText({}, headline(), primaryLabelColor(), 2);
        v.kind = label({}, font::caption(), secondaryLabelColor());
        v.memory = label({}, font::caption2(), tertiary());
        col->addWidget(v.name);
        col->addWidget(v.kind);
        col->addWidget(v.memory);
        row->addWidget(texts, 1, Qt::AlignVCenter);
        hardwareRowsLayout_->addWidget(v.box);
        hardwareRows_.push_back(v);
    }
    // Surplus rows are taken from the end. Deleting the box also deletes its child widgets and
    // takes it out of the layout; the entry is dropped right after, so no pointer to them is left.
    // Going from two processors to one deletes the second row and rewrites the first.
    while (hardwareRows_.size() > rows.size()) {
        delete hardwareRows_.back().box;
        hardwareRows_.pop_back();
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        HardwareRowView& v = hardwareRows_[i];
        // The accent is applied to existing rows as well, since it may have changed after they
        // were created.
        v.symbol->setColor(c.accent);
        v.name->setText(rows[i].name);
        // A missing kind or memory line is hidden and not just emptied, so it takes up no height
        // in the column.
        v.kind->setText(rows[i].kind.value_or(QString()));
        v.kind->setVisible(rows[i].kind.has_value());
        v.memory->setText(rows[i].memory.value_or(QString()));
        v.memory->setVisible(rows[i].memory.has_value());
    }
    const auto cells = gpu::hardwareCells(info);
    // Bounded by both sizes, because the value labels were created from an empty record and these
    // cells come from the real one.
    for (size_t i = 0; i < cells.size() && i < cellValues_.size(); ++i)
        cellValues_[i]->setText(cells[i].value);
    hardware_->setAccent(c.accent);
    infoSymbol_->setColor(c.accent, 0.8);
}

// ---- Thermal ----

void GPUDetailView::buildThermal() {
    thermal_ = new DetailCard(0);
    adoptCard(thermal_);
    auto* row = new QWidget;
    auto* line = hbox(12);
    row->setLayout(line);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(
        label(QStringLiteral("Thermal State"), font::subheadline(), primaryLabelColor()));
    texts->addWidget(detailText(gpu::kThermalNote, font::caption2(), tertiary()));
    line->addLayout(texts, 1);
    thermalBadge_ = new CapsuleBadge(font::subheadline(QFont::DemiBold), 12, 5, 0.12);
    line->addWidget(thermalBadge_, 0, Qt::AlignVCenter);
    thermal_->addContent(row);
    thermalRefresh_ = addCardRefresh(thermal_, [this] { refreshThermal(); });
}

void GPUDetailView::refreshThermal() {
    // The read flag goes along with the state so that the rule can tell a reported state from the
    // default value of a record not yet read.
    const StateBadge badge = thermalBadge(services().monitor.cpu().thermalState,
                                          isRead(engine::SystemMonitor::Record::cpu), colors());
    thermalBadge_->set(badge.word, tintColor(badge.tint));
}

// ---- Process impact ----

void GPUDetailView::buildImpact() {
    const DetailColors c = colors();
    impact_ = new DetailCard(12);
    adoptCard(impact_);
    auto* estimated =
        label(QStringLiteral("Estimated from CPU activity"), font::caption2(), tertiary());
    impactHeader_ = new CardHeader(QStringLiteral("display"),
                                   QStringLiteral("GPU Impact by Process"), c.accent, estimated);
    impact_->addContent(impactHeader_);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    // A fixed pool of rows is created once. refreshImpact() fills as many as there are processes
    // to show and hides the rest, so no widgets are created or destroyed as the process list
    // changes.
    for (size_t i = 0; i < gpu::kImpactRowCount; ++i) {
        ImpactRowView v;
        v.box = new QWidget;
        auto* line = hbox(10);
        v.box->setLayout(line);
        v.dot = new ColorDot(5, {});
        v.name = label({}, font::caption(QFont::Medium), primaryLabelColor());
        v.name->setMinimumWidth(80);
        v.name->setMaximumWidth(160);
        v.name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        v.bar = new MiniBar(0, {});
        v.bar->setFixedHeight(4);
        v.bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        v.word = label({}, font::caption2(QFont::Medium), {});
        // The word and memory columns have fixed widths and the bar takes the space left over, so
        // the bars end at the same place in every row whatever the texts say.
        v.word->setFixedWidth(52);
        v.word->setAlignment(Qt::AlignRight);
        v.memory = label({}, font::caption2(), secondaryLabelColor());
        v.memory->setFixedWidth(60);
        v.memory->setAlignment(Qt::AlignRight);
        line->addWidget(v.dot, 0, Qt::AlignVCenter);
        line->addWidget(v.name, 0, Qt::AlignVCenter);
        line->addWidget(v.bar, 1, Qt::AlignVCenter);
        line->addWidget(v.word, 0, Qt::AlignVCenter);
        line->addWidget(v.memory, 0, Qt::AlignVCenter);
        rows->addWidget(v.box);
        // The divider sits beside the row's box and not inside it, so it has to be shown and
        // hidden separately.
        v.divider = new TileDivider(Qt::Horizontal);
        rows->addWidget(v.divider);
        impactRows_.push_back(v);
    }
    impact_->addContent(list);
    auto* note = detailText(gpu::kImpactNote, font::caption2(), tertiary());
    auto* noteBox = new QWidget;
    auto* noteLayout = new QVBoxLayout(noteBox);
    noteLayout->setContentsMargins(0, 4, 0, 0);
    noteLayout->addWidget(note);
    impact_->addContent(noteBox);
    impactRefresh_ = addCardRefresh(impact_, [this] { refreshImpact(); });
}

void GPUDetailView::refreshImpact() {
    const DetailColors c = colors();
    impactHeader_->setColor(c.accent);
    const auto rows = gpu::impactRows(processes(), c, byteUnits(*this));
    for (size_t i = 0; i < impactRows_.size(); ++i) {
        ImpactRowView& v = impactRows_[i];
        const bool shown = i < rows.size();
        v.box->setVisible(shown);
        // The order of the test matters: rows[i] is read only when i is in range. A hidden row
        // thus hides its divider too, and a shown row has one only if the rule asks for it.
        v.divider->setVisible(shown && rows[i].divider);
        if (!shown)
            continue;
        const gpu::ImpactRow& r = rows[i];
        // Processes of the current user get a dot in the accent colour, the others a faint neutral
        // one.
        v.dot->setColor(r.ownedByCurrentUser ? c.accent.withAlpha(0.7) : secondary(0.3));
        v.name->setText(r.name);
        v.bar->setFraction(r.barFraction);
        v.bar->setColor(r.color);
        v.word->setText(r.word);
        v.word->setColor(r.color);
        v.memory->setText(r.memoryText);
    }
}

// ---- For tests ----

CapsuleBar* GPUDetailView::utilizationBar(int index) const {
    // The sign is tested before the cast, because -1 would turn into a huge size_t. An index
    // outside the rows gives null.
    return index >= 0 && size_t(index) < hero_.rows.size() ? hero_.rows[size_t(index)].bar
                                                           : nullptr;
}

bool GPUDetailView::showsUtilization() const {
    // isHidden() reports the widget's own flag, so the answer holds even while the window is not
    // on screen, when isVisible() would be false. The other test accessors rely on the same
    // property.
    return !hero_.gaugeRow->isHidden();
}

QStringList GPUDetailView::utilizationRowLabels() const {
    QStringList labels;
    // Without a total the rows keep their flags and texts from the last refresh that had one, so
    // they must not be read as shown.
    if (!showsUtilization())
        return labels;
    for (const UsageHeroRow& v : hero_.rows)
        if (!v.box->isHidden())
            labels.append(v.label->text());
    return labels;
}

QStringList GPUDetailView::workloadTileLabels() const {
    QStringList labels;
    for (const WorkloadTile* t : tiles_)
        if (!t->isHidden())
            labels.append(t->labelText());
    return labels;
}

int GPUDetailView::workloadTileWidth(int index) const {
    // The index is not checked, so callers must pass 0 or 1, the tiles made in buildSplit().
    return tiles_[size_t(index)]->width();
}

QList<QStringList> GPUDetailView::hardwareRowTexts() const {
    QList<QStringList> texts;
    for (const HardwareRowView& v : hardwareRows_)
        texts.append({v.name->text(), v.kind->isHidden() ? QString() : v.kind->text(),
                      v.memory->isHidden() ? QString() : v.memory->text()});
    return texts;
}

QString GPUDetailView::thermalWordShown() const {
    return thermalBadge_->text();
}

int GPUDetailView::impactRowCount() const {
    return int(std::count_if(impactRows_.begin(), impactRows_.end(),
                             [](const ImpactRowView& v) { return !v.box->isHidden(); }));
}

// Counted from the dividers' own flags, since a shown row may go without one and the number can be
// lower than impactRowCount().
int GPUDetailView::impactDividerCount() const {
    return int(std::count_if(impactRows_.begin(), impactRows_.end(),
                             [](const ImpactRowView& v) { return !v.divider->isHidden(); }));
}

}  // namespace velnor::ui::detail
