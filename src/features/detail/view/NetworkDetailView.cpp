#include "features/detail/view/NetworkDetailView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/SystemMonitor.h"
#include "features/detail/view/InsightSection.h"
#include "kit/HeroCard.h"
#include "kit/KitColors.h"
#include "kit/MiniBar.h"
#include "kit/Sparkline.h"
#include "kit/SymbolView.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/Formatters.h"

namespace velnor::ui::detail {

namespace {

QFont callout(QFont::Weight weight = QFont::Normal, bool monoDigits = false) {
    return tilefont::make(13, weight, monoDigits);
}

constexpr double kUploadLineOpacity = 0.65;

}  // namespace

NetworkDetailView::NetworkDetailView(const DetailServices& services,
                                     IssueFilter networkInsightFilter, QWidget* parent)
    : DetailScreen(QStringLiteral("Network"), services, ColumnRule::widthAndProcesses, parent),
      filter_(std::move(networkInsightFilter)) {
    buildThroughput();
    insight_ = addInsightSection(networkColor(colors()), filter_);
    buildInterface();
    buildActivity();

    auto& monitor = this->services().monitor;
    connect(&monitor, &engine::SystemMonitor::networkChanged, this, [this] {
        ratesRefresh_->request();
        interfaceRefresh_->request();
    });
    connect(&monitor, &engine::SystemMonitor::downloadHistoryChanged, this,
            [this] { historiesRefresh_->request(); });
    connect(&monitor, &engine::SystemMonitor::uploadHistoryChanged, this,
            [this] { historiesRefresh_->request(); });
    connect(&monitor, &engine::SystemMonitor::processesChanged, this,
            [this] { activityRefresh_->request(); });
    arrange();
}

NetworkDetailView::~NetworkDetailView() = default;

QWidget* NetworkDetailView::insightSection() const {
    return insight_;
}

DetailScreen::Wide NetworkDetailView::wideArrangement() const {
    return {{throughputCard_, insight_}, {interfaceCard_}, {activityCard_}};
}

QList<QWidget*> NetworkDetailView::narrowArrangement() const {
    // Narrow, the activity card stands above the Interface card.
    QList<QWidget*> cards{throughputCard_, insight_};
    if (!processes().empty())
        cards.append(activityCard_);
    cards.append(interfaceCard_);
    return cards;
}

// ---- Live throughput ----

NetworkDetailView::RateBlockView NetworkDetailView::addRateBlock(QBoxLayout* row,
                                                                 const QString& symbol,
                                                                 const QString& title) {
    auto* block = new QWidget;
    auto* col = vbox(block, 4);
    auto* labelRow = hbox(4);
    RateBlockView v;
    v.symbol = new SymbolView(symbol, tilefont::kCaption2, {});
    labelRow->addWidget(v.symbol, 0, Qt::AlignVCenter);
    labelRow->addWidget(label(title, font::caption2(QFont::Medium), secondaryLabelColor()));
    labelRow->addStretch(1);
    col->addLayout(labelRow);
    v.rate = label({}, font::system(28, QFont::DemiBold), primaryLabelColor());
    col->addWidget(v.rate);
    row->addWidget(block, 0, Qt::AlignVCenter);
    return v;
}

void NetworkDetailView::buildThroughput() {
    const DetailColors c = colors();
    throughputCard_ = new HeroCard(networkColor(c));
    adoptCard(throughputCard_);
    throughputColumn_ = new QWidget;
    throughputColumn_->setFixedHeight(kThroughputHeight);
    auto* col = vbox(throughputColumn_, 12);
    throughputHeader_ =
        new CardHeader(QStringLiteral("wifi"), QStringLiteral("Live Throughput"), networkColor(c));
    throughputHeader_->setHeroHeight();
    col->addWidget(throughputHeader_);

    auto* rates = hbox(20);
    download_ = addRateBlock(rates, QStringLiteral("arrow.down"), QStringLiteral("Download"));
    auto* divider = new TileDivider(Qt::Vertical);
    divider->setFixedHeight(60);
    rates->addWidget(divider, 0, Qt::AlignVCenter);
    upload_ = addRateBlock(rates, QStringLiteral("arrow.up"), QStringLiteral("Upload"));
    rates->addStretch(1);
    col->addLayout(rates);

    // The two histories lie over each other, the upload line on top; each has its own scale.
    auto* charts = new QWidget;
    auto* stack = new QGridLayout(charts);
    stack->setContentsMargins(0, 0, 0, 0);
    downloadLine_ = new Sparkline({}, networkColor(c));
    uploadLine_ = new Sparkline({}, tileblocks::scaled(uploadColor(c), kUploadLineOpacity));
    stack->addWidget(downloadLine_, 0, 0);
    stack->addWidget(uploadLine_, 0, 0);
    col->addWidget(charts, 1);
    throughputCard_->addContent(throughputColumn_);

    ratesRefresh_ = addCardRefresh(throughputCard_, [this] { refreshRates(); });
    historiesRefresh_ = addCardRefresh(throughputCard_, [this] { refreshHistories(); });
}

bool NetworkDetailView::networkRead() const {
    return isRead(engine::SystemMonitor::Record::network);
}

void NetworkDetailView::refreshRates() {
    const bool read = networkRead();
    const engine::NetworkStats& n = shownRecord(services().monitor.network(), read);
    const DetailColors c = colors();
    throughputCard_->setAccent(networkColor(c));
    throughputHeader_->setColor(networkColor(c));
    download_.symbol->setColor(networkColor(c));
    upload_.symbol->setColor(uploadColor(c));
    const theme::ByteUnits units = byteUnits(*this);
    download_.rate->setFigure(n.downloadBytesPerSec, rateText(n.downloadBytesPerSec, read, units));
    upload_.rate->setFigure(n.uploadBytesPerSec, rateText(n.uploadBytesPerSec, read, units));
    downloadLine_->setColor(networkColor(c));
    uploadLine_->setColor(tileblocks::scaled(uploadColor(c), kUploadLineOpacity));
}

void NetworkDetailView::refreshHistories() {
    const auto& monitor = services().monitor;
    downloadLine_->setValues(rateHistoryValues(monitor.downloadHistory().values()));
    uploadLine_->setValues(rateHistoryValues(monitor.uploadHistory().values()));
}

QString NetworkDetailView::downloadText() const {
    return download_.rate->text();
}

QString NetworkDetailView::uploadText() const {
    return upload_.rate->text();
}

// ---- Interface ----

void NetworkDetailView::buildInterface() {
    interfaceCard_ = new DetailCard(8);
    adoptCard(interfaceCard_);
    interfaceCard_->addContent(label(QStringLiteral("Interface"),
                                     font::subheadline(QFont::DemiBold), primaryLabelColor()));
    const auto rows = interfaceRows({}, byteUnits(*this));
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i == kInterfaceRowsBeforeDivider)
            interfaceCard_->addContent(new TileDivider(Qt::Horizontal));
        auto* row = new QWidget;
        auto* line = hbox(8);
        row->setLayout(line);
        auto* name = label(rows[i].label, callout(), secondaryLabelColor());
        auto* value = label({}, callout(QFont::Normal, true), primaryLabelColor());
        value->setAlignment(Qt::AlignRight);
        line->addWidget(name);
        line->addStretch(1);
        line->addWidget(value);
        interfaceCard_->addContent(row);
        interfaceRows_.emplace_back(name, value);
    }
    interfaceRefresh_ = addCardRefresh(interfaceCard_, [this] { refreshInterface(); });
}

void NetworkDetailView::refreshInterface() {
    const auto rows = interfaceRows(services().monitor.network(), byteUnits(*this), networkRead());
    for (size_t i = 0; i < rows.size() && i < interfaceRows_.size(); ++i)
        interfaceRows_[i].second->setText(rows[i].value);
}

std::vector<InterfaceRow> NetworkDetailView::shownInterfaceRows() const {
    std::vector<InterfaceRow> rows;
    for (const auto& [name, value] : interfaceRows_)
        rows.push_back({name->text(), value->text()});
    return rows;
}

// ---- Top network activity ----

void NetworkDetailView::buildActivity() {
    const DetailColors c = colors();
    activityCard_ = new DetailCard(12);
    adoptCard(activityCard_);
    auto* trailing = label(QStringLiteral("Open sockets"), font::caption2(), tertiary());
    activityHeader_ =
        new CardHeader(QStringLiteral("antenna.radiowaves.left.and.right"),
                       QStringLiteral("Top Network Activity"), networkColor(c), trailing);
    activityCard_->addContent(activityHeader_);

    emptyText_ = new QWidget;
    auto* emptyBox = vbox(emptyText_, 0);
    emptyBox->setContentsMargins(0, 8, 0, 8);
    auto* empty = label(kNoSocketsText, font::caption(), secondaryLabelColor());
    empty->setAlignment(Qt::AlignHCenter);
    emptyBox->addWidget(empty);
    activityCard_->addContent(emptyText_);

    activityList_ = new QWidget;
    auto* list = vbox(activityList_, 6);
    for (size_t i = 0; i < kTopNetworkCount; ++i) {
        ActivityRowView v;
        v.box = new QWidget;
        auto* line = hbox(10);
        v.box->setLayout(line);
        v.dot = new ColorDot(5, {});
        v.name = label({}, font::caption(QFont::Medium), primaryLabelColor());
        v.name->setMinimumWidth(90);
        v.name->setMaximumWidth(180);
        v.bar = new MiniBar(0, {});
        v.bar->setFixedHeight(4);
        v.bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        v.sockets = label({}, font::caption(QFont::DemiBold), {});
        v.sockets->setFixedWidth(40);
        v.sockets->setAlignment(Qt::AlignRight);
        v.share = label({}, font::caption2(), secondaryLabelColor());
        v.share->setFixedWidth(50);
        v.share->setAlignment(Qt::AlignRight);
        line->addWidget(v.dot, 0, Qt::AlignVCenter);
        line->addWidget(v.name);
        line->addWidget(v.bar, 1, Qt::AlignVCenter);
        line->addWidget(v.sockets);
        line->addWidget(v.share);
        list->addWidget(v.box);
        v.divider = new TileDivider(Qt::Horizontal);
        list->addWidget(v.divider);
        activityRows_.push_back(v);
    }
    activityCard_->addContent(activityList_);

    auto* footnote = new QWidget;
    auto* footBox = vbox(footnote, 0);
    footBox->setContentsMargins(0, 4, 0, 0);
    footBox->addWidget(detailText(kSocketFootnote, font::caption2(), tertiary()));
    activityCard_->addContent(footnote);
    activityRefresh_ = addCardRefresh(activityCard_, [this] { refreshActivity(); });
}

void NetworkDetailView::refreshActivity() {
    ++activityRebuilds_;
    const DetailColors c = colors();
    const ColorPair color = networkColor(c);
    activityHeader_->setColor(color);
    const int processors = services().processorCount ? services().processorCount() : 1;
    const auto top = topNetworkProcesses(processes());
    const auto rows = activityRows(top, maxSockets(top), processors);
    emptyText_->setVisible(rows.empty());
    activityList_->setVisible(!rows.empty());
    for (size_t i = 0; i < activityRows_.size(); ++i) {
        ActivityRowView& v = activityRows_[i];
        const bool shown = i < rows.size();
        v.box->setVisible(shown);
        v.divider->setVisible(shown && rows[i].divider);
        if (!shown)
            continue;
        const ActivityRow& r = rows[i];
        v.dot->setColor(r.ownedByCurrentUser ? tileblocks::scaled(color, 0.7) : secondary(0.3));
        v.name->setText(r.name);
        v.bar->setFraction(r.barFraction);
        v.bar->setColor(color);
        v.sockets->setText(r.socketsText);
        v.sockets->setColor(color);
        fitText(v.share, r.shareText, font::caption2(), 50);
    }
}

bool NetworkDetailView::showsNoSocketsText() const {
    return !emptyText_->isHidden();
}

int NetworkDetailView::activityRowCount() const {
    return int(std::count_if(activityRows_.begin(), activityRows_.end(),
                             [](const ActivityRowView& v) { return !v.box->isHidden(); }));
}

int NetworkDetailView::activityDividerCount() const {
    return int(std::count_if(activityRows_.begin(), activityRows_.end(),
                             [](const ActivityRowView& v) { return !v.divider->isHidden(); }));
}

}  // namespace velnor::ui::detail
