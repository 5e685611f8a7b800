/*
 * Assembles the Disk page from five cards and keeps them in step with the scanner, the system
 * monitor and the theme. Signals from those services lead to refresh methods that read the current
 * values again, so no card depends on what a signal carried, and arrange places the cards that
 * have something to show. Clearing a cache passes from a row's button through the prompt to the
 * scanner, with pending_ holding the group in between. The line telling the age of the last scan
 * has a timer of its own that runs while it is on screen.
 */
#include "features/detail/view/DiskDetailView.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

#include "engine/SystemMonitor.h"
#include "features/detail/view/DetailFrame.h"
#include "features/detail/view/DiskCards.h"
#include "features/detail/view/DiskScreenWidgets.h"
#include "features/storage/model/StoragePanelRules.h"
#include "kit/CardStackLayout.h"
#include "kit/ConfirmationSheet.h"
#include "kit/KitColors.h"
#include "kit/OnScreen.h"
#include "kit/ScreenBar.h"
#include "kit/SoftTile.h"
#include "kit/Spinner.h"
#include "kit/StorageControls.h"
#include "kit/SymbolView.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/DesktopServices.h"
#include "platform/gui/Symbols.h"
#include "theme/Formatters.h"
#include "theme/ThemeService.h"
#include "zones/TileRules.h"

namespace velnor::ui::detail {

using storage::CacheGroup;
using storageui::StorageButton;
using namespace diskscreen;

namespace {

constexpr int kGap = 16;

QWidget* transparent(QWidget* w) {
    w->setAutoFillBackground(false);
    w->setAttribute(Qt::WA_NoSystemBackground);
    return w;
}

QFont monoFont(double px, QFont::Weight weight = QFont::Normal) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(int(std::round(px)));
    f.setWeight(weight);
    return f;
}

}  // namespace

// ---- Prompt
// --------------------------------------------------------------------------------------

CacheClearPrompt CacheClearPrompt::system() {
    return {[](QWidget* parent, const QString& title, const QString& message, Answer answer) {
        askDestructive(parent, title, message, QStringLiteral("Move to Trash"), std::move(answer));
    }};
}

// ---- Screen
// --------------------------------------------------------------------------------------

DiskDetailView::DiskDetailView(const DiskServices& services, CacheClearPrompt prompt,
                               QWidget* parent)
    : QWidget(parent), services_(services), prompt_(std::move(prompt)) {
    // Cards 16 apart and 16 from the edges, counted from the tiles.
    const ScrollPage page = buildScrollPage(this, QStringLiteral("Disk"), kGap);
    bar_ = page.bar;
    content_ = page.content;
    column_ = page.column;

    // The cards exist before the first connection, because the handlers and arrange use their
    // pointers without a null check. The refresh calls at the end fill them.
    buildAnalyzerCard();
    buildCachesCard();
    suggestionsCard_ = new SuggestionsCard(services_.theme);
    largestCard_ = new LargestFilesCard;
    connect(largestCard_, &LargestFilesCard::showAllRequested, this,
            &DiskDetailView::storageAnalyzerRequested);
    connect(largestCard_, &LargestFilesCard::revealRequested, this,
            &DiskDetailView::revealInFinder);
    volumesCard_ = new VolumesSection;
    // The content column keeps every card, placed or not.
    for (QWidget* card :
         {analyzerCard_, static_cast<QWidget*>(suggestionsCard_), cachesCard_,
          static_cast<QWidget*>(largestCard_), static_cast<QWidget*>(volumesCard_)}) {
        // Parented here so that a card that is never placed is still deleted with the page, and
        // hidden until arrange puts it in the column.
        card->setParent(content_);
        card->hide();
    }

    // The handlers for the total, the counts and the last scan leave arrange out, because cards
    // are placed by whether the item, cache and volume lists are empty, and by nothing else.
    auto& scanner = services_.scanner;
    connect(&scanner, &storage::StorageScanner::isScanningChanged, this, [this] {
        refreshAnalyzer();
        refreshSuggestions();
        arrange();
    });
    connect(&scanner, &storage::StorageScanner::itemsChanged, this, [this] {
        refreshAnalyzer();
        refreshSuggestions();
        refreshLargestFiles();
        arrange();
    });
    connect(&scanner, &storage::StorageScanner::cachesChanged, this, [this] {
        refreshCaches();
        refreshCounts();
        arrange();
    });
    connect(&scanner, &storage::StorageScanner::cacheTotalSizeChanged, this, [this] {
        refreshCaches();
        refreshCounts();
        refreshSuggestions();
    });
    connect(&scanner, &storage::StorageScanner::scannedCountChanged, this,
            &DiskDetailView::refreshCounts);
    connect(&scanner, &storage::StorageScanner::lastScanAtChanged, this,
            &DiskDetailView::refreshLastScan);
    // The volume rows follow the hub's figures and the theme's disk colour.
    connect(&services_.monitor, &engine::SystemMonitor::diskChanged, this, [this] {
        refreshDiskColor();
        refreshVolumes();
        arrange();
    });
    connect(&services_.theme, &theme::ThemeService::activePresetIDChanged, this,
            &DiskDetailView::refreshColors);
    connect(&services_.theme, &theme::ThemeService::customThemesChanged, this,
            &DiskDetailView::refreshColors);

    // refreshColors also fills the volumes, and refreshAnalyzer the counts and the last-scan line,
    // so those have no call of their own. arrange comes last so that cards are filled before they
    // are shown.
    refreshColors();
    refreshAnalyzer();
    refreshCaches();
    refreshSuggestions();
    refreshLargestFiles();
    arrange();
}

DiskDetailView::~DiskDetailView() {
    // Children are hidden as the widget goes: nothing may call back into the half-destroyed
    // screen.
    delete lastScanWatch_;
    // With the watch deleted nothing arms the timer again, so cancelling the one pending ends the
    // chain.
    if (lastScanTimer_)
        services_.scheduler.cancel(lastScanTimer_);
    // QObject would drop these links too, but only in its own destructor, when this class's
    // members are already gone.
    disconnect(&services_.scanner, nullptr, this, nullptr);
    disconnect(&services_.monitor, nullptr, this, nullptr);
    disconnect(&services_.theme, nullptr, this, nullptr);
}

ColorPair DiskDetailView::diskColor() const {
    // The qualifier picks the free function; without it the name would find this member, which
    // takes no arguments.
    return detail::diskColor(services_.monitor.disk().volumes, services_.theme.color("disk"));
}

// Puts together header, progress panel, stats row and last-scan line. The last three are shown and
// hidden by the refresh methods, and a hidden one takes neither height nor spacing in the column.
void DiskDetailView::buildAnalyzerCard() {
    auto* card = new DiskCard(0.8, 0.18);
    analyzerCard_ = card;
    auto* outer = vbox(card, 0);
    auto* body = transparent(new QWidget);
    auto* column = vbox(body, 16);
    column->setContentsMargins(18, 18 + 3, 18, 18);
    outer->addWidget(body);
    outer->addStretch(1);

    // Header: icon tile, titles, control. The icon's slot in the row is 60 points; the tile
    // itself lies on the card's content with room around it for its shadow.
    auto* header = transparent(new QWidget);
    auto* headerRow = hbox(header, 16);
    auto* slot = transparent(new QWidget);
    slot->setFixedSize(60, 60);
    headerRow->addWidget(slot, 0, Qt::AlignVCenter);
    // The icon is a child of the body and not of the slot, since a child is clipped to its parent
    // and the shadow would be cut at 60 points. No layout moves it, so eventFilter does.
    auto* icon = new IconTile;
    icon->setParent(body);
    iconTile_ = icon;
    iconSlot_ = slot;
    // Both are watched: the slot can move within the header, and the header within the body, and
    // either changes where the icon belongs.
    slot->installEventFilter(this);
    header->installEventFilter(this);
    auto* titles = transparent(new QWidget);
    auto* titleColumn = vbox(titles, 3);
    titleColumn->addWidget(
        new TileText(QStringLiteral("STORAGE ANALYZER"), font::cardTitle(), secondaryLabelColor()));
    titleColumn->addWidget(new TileText(QStringLiteral("Find what's taking up space"),
                                        font::system(20, QFont::Bold), primaryLabelColor()));
    subtitle_ = detailText({}, font::caption(), secondaryLabelColor());
    titleColumn->addWidget(subtitle_);
    headerRow->addWidget(titles, 1, Qt::AlignVCenter);
    headerRow->addSpacing(8);

    StorageButton::Metrics small{font::system(12, QFont::DemiBold), 10, 12, 6, 5};
    // The scan and cancel buttons share one place in the header; refreshAnalyzer shows one and
    // hides the other.
    scan_ = new StorageButton(StorageButton::Look::prominent, QStringLiteral("play.fill"),
                              QStringLiteral("Scan"), small);
    connect(scan_, &QAbstractButton::clicked, this, &DiskDetailView::startScan);
    cancel_ = new StorageButton(StorageButton::Look::destructive, {}, QStringLiteral("Cancel"),
                                StorageButton::regular());
    connect(cancel_, &QAbstractButton::clicked, this, &DiskDetailView::cancelScan);
    headerRow->addWidget(scan_, 0, Qt::AlignVCenter);
    headerRow->addWidget(cancel_, 0, Qt::AlignVCenter);
    column->addWidget(header);

    // The progress panel while scanning.
    auto* panel = new Plate(10, 0.08);
    progressPanel_ = panel;
    auto* panelColumn = vbox(panel, 6);
    panelColumn->setContentsMargins(12, 12, 12, 12);
    auto* panelRow = transparent(new QWidget);
    auto* row = hbox(panelRow, 10);
    row->addWidget(new Spinner(Spinner::arc(16)), 0, Qt::AlignVCenter);
    row->addWidget(new TileText(QStringLiteral("Scanning\u2026"), font::subheadline(QFont::Medium),
                                primaryLabelColor()),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    progressCount_ = new TileText({}, font::caption(), secondaryLabelColor());
    row->addWidget(progressCount_, 0, Qt::AlignVCenter);
    panelColumn->addWidget(panelRow);
    panelColumn->addWidget(detailText(
        QStringLiteral(
            "Continue browsing other pages \u2014 the scan keeps running in the background."),
        font::caption2(), tertiary()));
    column->addWidget(panel);

    // The stats row once files are listed.
    auto* stats = new Plate(10, 0.03);
    statsRow_ = stats;
    auto* statsLayout = hbox(stats, 0);
    statsLayout->setContentsMargins(0, 6, 0, 6);
    // Each text in its colour's readable form on the panel (the card's fill under the panel's
    // tint), worked out once: none of the colours follows the palette.
    const ColorPair statsSurface = stats->surfaceOn(softTileFill());
    // refreshCounts addresses these cells by position: 0 for the top files, 1 for the clearable
    // total, 2 for the scanned count. The order here and the indices there have to change
    // together.
    const QList<QPair<QString, ColorPair>> cells = {
        {QStringLiteral("Top Files"), storageui::systemBlue()},
        {QStringLiteral("Clearable"), tiles::systemOrange()},
        {QStringLiteral("Scanned"), secondaryLabelColor()}};
    const QFont valueFont = font::system(16, QFont::Bold);
    QFont labelFont = font::caption2(QFont::DemiBold);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    const QFont captionFont = font::caption2();
    const ColorPair labelColor = textColorPair(secondaryLabelColor(), labelFont, statsSurface);
    const ColorPair captionColor = textColorPair(tertiary(), captionFont, statsSurface);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            auto* divider = new TileDivider(Qt::Vertical);
            divider->setFixedSize(1, 32);
            statsLayout->addWidget(divider, 0, Qt::AlignVCenter);
        }
        auto* cell = transparent(new QWidget);
        auto* cellColumn = vbox(cell, 2);
        cellColumn->setContentsMargins(0, 8, 0, 8);
        auto* value =
            new TileText({}, valueFont, textColorPair(cells[i].second, valueFont, statsSurface));
        auto* label = new TileText(cells[i].first.toUpper(), labelFont, labelColor);
        auto* caption = new TileText({}, captionFont, captionColor);
        for (TileText* t : {value, label, caption}) {
            t->setAlignment(Qt::AlignHCenter);
            cellColumn->addWidget(t, 0, Qt::AlignHCenter);
        }
        statsLayout->addWidget(cell, 1);
        // Figure and caption are kept as a pair, with the label at the same index in statLabels_,
        // which statCells relies on.
        statValues_.append(qMakePair(value, caption));
        statLabels_.append(label);
    }
    column->addWidget(stats);

    lastScan_ = new TileText({}, font::caption2(), tertiary());
    column->addWidget(lastScan_);
    // The watch reports when the line comes on or goes off screen, and that starts or stops its
    // timer.
    lastScanWatch_ = new OnScreenWatch(lastScan_);
    connect(lastScanWatch_, &OnScreenWatch::onScreenChanged, this,
            &DiskDetailView::armLastScanTimer);
}

void DiskDetailView::buildCachesCard() {
    auto* card = new DiskCard(0.5, 0.2);
    cachesCard_ = card;
    auto* outer = vbox(card, 14);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* header = transparent(new QWidget);
    auto* headerRow = hbox(header, 8);
    headerRow->addWidget(
        new SymbolView(QStringLiteral("trash.circle.fill"), 20, tiles::systemOrange()), 0,
        Qt::AlignVCenter);
    auto* titles = transparent(new QWidget);
    auto* titleColumn = vbox(titles, 2);
    titleColumn->addWidget(new TileText(QStringLiteral("Reclaimable Caches"),
                                        font::subheadline(QFont::DemiBold), primaryLabelColor()));
    cachesTotal_ = new TileText({}, font::caption2(), secondaryLabelColor());
    titleColumn->addWidget(cachesTotal_);
    headerRow->addWidget(titles, 1, Qt::AlignVCenter);
    outer->addWidget(header);
    auto* rows = transparent(new QWidget);
    cacheRowsColumn_ = vbox(rows, 6);
    outer->addWidget(rows);
    outer->addStretch(1);
}

// Pushes the theme's disk colour to the parts that store one, then has the volume rows compared
// against it. The casts hold because the build methods put exactly these types behind the QWidget
// pointers.
void DiskDetailView::refreshColors() {
    const ColorPair disk = services_.theme.color("disk");
    refreshDiskColor();
    static_cast<DiskCard*>(cachesCard_)->setColors(disk, std::nullopt);
    scan_->setTint(disk);
    static_cast<Plate*>(progressPanel_)->setColor(disk);
    // The suggestions card paints in the palette's accent.
    suggestionsCard_->update();
    refreshVolumes();
}

void DiskDetailView::refreshDiskColor() {
    // Each disk pass: the strip and the icon follow how full the first volume is, and repaint
    // only when that changes their colour.
    const ColorPair accent = diskColor();
    static_cast<DiskCard*>(analyzerCard_)->setColors(services_.theme.color("disk"), accent);
    static_cast<IconTile*>(iconTile_)->setColor(accent);
}

void DiskDetailView::refreshSuggestions() {
    const auto& scanner = services_.scanner;
    suggestionsCard_->refresh(scanner.items(), scanner.cacheTotalSize(), scanner.isScanning());
}

void DiskDetailView::refreshLargestFiles() {
    largestCard_->refresh(services_.scanner.items());
}

void DiskDetailView::refreshVolumes() {
    volumesCard_->refresh(services_.monitor.disk().volumes, services_.theme.color("disk"));
}

void DiskDetailView::revealInFinder(const QUrl& url) {
    if (!services_.revealer || !url.isLocalFile())
        return;
    const QString path = url.toLocalFile();
    // A file that is gone since the scan: nothing to show, nothing said.
    const QFileInfo info(path);
    // exists follows a symbolic link to its target, so a link whose target is gone reports false.
    // isSymLink keeps such a link revealable, as the link itself is still there.
    if (!info.exists() && !info.isSymLink())
        return;
    services_.revealer->reveal(path);
}

// The two flags are independent. Rescanning with earlier results still listed shows the progress
// panel and the stats row together, while a scan with nothing listed yet shows just the panel.
void DiskDetailView::refreshAnalyzer() {
    const auto& scanner = services_.scanner;
    const bool scanning = scanner.isScanning();
    const bool hasItems = !scanner.items().isEmpty();
    subtitle_->setText(analyzerSubtitle(scanning, hasItems));
    const ScanControl control = scanControl(scanning, hasItems);
    scan_->setContent(scanControlSymbol(control), scanControlText(control));
    scan_->setVisible(control != ScanControl::cancel);
    cancel_->setVisible(control == ScanControl::cancel);
    progressPanel_->setVisible(scanning);
    statsRow_->setVisible(hasItems);
    refreshCounts();
    refreshLastScan();
}

void DiskDetailView::refreshCounts() {
    const auto& scanner = services_.scanner;
    // The counts roll to their new figures.
    const double scanned = double(scanner.scannedCount());
    progressCount_->setFigure(scanned, storageui::groupedItemsText(scanner.scannedCount()));
    const ScanStats stats = scanStats(scanner);
    // setFigure takes the number for the roll and the finished text beside it. The text is
    // formatted from the integer, so the conversion to double doesn't affect its digits.
    statValues_[0].first->setFigure(double(stats.topFilesBytes),
                                    theme::formatBytes(stats.topFilesBytes, byteUnits(*this)));
    statValues_[0].second->setText(stats.topFilesCaption);
    statValues_[1].first->setFigure(double(stats.clearableBytes),
                                    theme::formatBytes(stats.clearableBytes, byteUnits(*this)));
    statValues_[1].second->setText(stats.clearableCaption);
    statValues_[2].first->setFigure(scanned, stats.scannedValue);
    statValues_[2].second->setText(stats.scannedCaption);
}

void DiskDetailView::refreshLastScan() {
    const auto& at = services_.scanner.lastScanAt();
    // The optional is read only when shown is true, which includes has_value. While hidden, the
    // line keeps its previous text.
    const bool shown = at.has_value() && !services_.scanner.isScanning();
    if (shown)
        lastScan_->setText(lastScanText(*at, services_.clock.now()));
    lastScan_->setVisible(shown);
}

void DiskDetailView::armLastScanTimer(bool onScreen) {
    // Any pending call is cancelled first, so at most one is outstanding however often this is
    // reached. The id 0 stands for none.
    if (lastScanTimer_) {
        services_.scheduler.cancel(lastScanTimer_);
        lastScanTimer_ = 0;
    }
    if (!onScreen)
        return;
    // Coming back on screen, the line may be out of date by any length of time, so it is set at
    // once and not after the first interval.
    refreshLastScan();
    lastScanTimer_ = services_.scheduler.after(
        std::chrono::duration_cast<std::chrono::milliseconds>(kLastScanRefresh), this, [this] {
            // The scheduled call has been spent, so its id is cleared before the chain goes on;
            // otherwise the next arming would cancel an id that has already run. The chain ends
            // here when the line is off screen.
            lastScanTimer_ = 0;
            armLastScanTimer(lastScanWatch_->isOnScreen());
        });
}

void DiskDetailView::refreshCaches() {
    const auto& scanner = services_.scanner;
    // The total can change while the groups don't, so it is set before the comparison that may
    // return.
    cachesTotal_->setText(cachesTotalText(scanner.cacheTotalSize(), byteUnits(*this)));
    const QList<CacheGroup> listed = listedCacheGroups(scanner.caches());
    const QList<CacheGroup> held = heldCacheGroups(scanner.caches());
    // Rows are rebuilt when either list differs. The isEmpty tests also catch widgets that are
    // missing for a non-empty list, or left over for an empty one.
    if (listed == listedGroups_ && held == heldGroups_ &&
        !cacheRows_.isEmpty() == !listed.isEmpty() && heldWidgets_.isEmpty() == held.isEmpty())
        return;
    listedGroups_ = listed;
    heldGroups_ = held;
    for (const CacheRowView& v : std::as_const(cacheRows_)) {
        delete v.row;
        delete v.divider;
    }
    cacheRows_.clear();
    qDeleteAll(heldWidgets_);
    heldWidgets_.clear();
    heldPaths_.clear();
    const ColorPair orange = tiles::systemOrange();
    // One row: the symbol, the name over the item count, the size and, for a group that can be
    // cleared, its trash button.
    const auto makeRow = [&](const CacheGroup& group, const QString& symbol,
                             const ColorPair& symbolColor, const ColorPair& sizeColor) {
        auto* row = transparent(new QWidget);
        auto* rowLayout = hbox(row, 10);
        rowLayout->setContentsMargins(0, 3, 0, 3);
        rowLayout->addWidget(new SymbolView(symbol, font::caption().pixelSize(), symbolColor, 0.7),
                             0, Qt::AlignVCenter);
        auto* texts = transparent(new QWidget);
        auto* textColumn = vbox(texts, 1);
        textColumn->addWidget(new MiddleCutText(storageui::oneLine(group.displayName), monoFont(12),
                                                primaryLabelColor()));
        textColumn->addWidget(new TileText(cacheRowItemsText(group.itemCount), font::caption2(),
                                           secondaryLabelColor()));
        rowLayout->addWidget(texts, 1, Qt::AlignVCenter);
        rowLayout->addWidget(new TileText(theme::formatBytes(group.sizeBytes, byteUnits(*this)),
                                          font::caption(QFont::DemiBold), sizeColor),
                             0, Qt::AlignVCenter);
        // The layout is returned along with the row so that a listed group can append its trash
        // button; a held group leaves it unused.
        return std::pair{row, rowLayout};
    };
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const CacheGroup& group = listed[i];
        auto [row, rowLayout] = makeRow(group, QStringLiteral("folder.fill"), orange, orange);
        StorageButton::Metrics m{font::caption(), 13, 2, 2, 0};
        auto* trash =
            new StorageButton(StorageButton::Look::borderless, QStringLiteral("trash"), {}, m);
        trash->setAccessibleName(cacheRowTooltip(group.displayName));
        trash->setToolTip(Qt::convertFromPlainText(cacheRowTooltip(group.displayName)));
        // The group is copied into the connection, because the loop's reference points into a
        // local list that is gone by the time of a click.
        connect(trash, &QAbstractButton::clicked, this,
                [this, group] { requestCacheClear(group); });
        rowLayout->addWidget(trash, 0, Qt::AlignVCenter);
        cacheRowsColumn_->addWidget(row);
        QWidget* divider = nullptr;
        if (cacheRowHasDivider(listed, i)) {
            divider = new TileDivider(Qt::Horizontal);
            divider->setFixedHeight(1);
            cacheRowsColumn_->addWidget(divider);
        }
        cacheRows_.append({group.path, row, trash, divider});
    }
    if (held.isEmpty())
        return;
    // Set apart: what already lies in the Trash, counted in no total and offered no button.
    if (!listed.isEmpty()) {
        // This line divides the two groups and is listed with the held widgets, so it goes when
        // they are rebuilt and cacheRowDividers doesn't count it.
        auto* divider = new TileDivider(Qt::Horizontal);
        divider->setFixedHeight(1);
        cacheRowsColumn_->addWidget(divider);
        heldWidgets_.append(divider);
    }
    auto* caption = transparent(new QWidget);
    auto* captionColumn = vbox(caption, 1);
    captionColumn->setContentsMargins(0, listed.isEmpty() ? 0 : 4, 0, 0);
    captionColumn->addWidget(
        new TileText(kHeldCachesCaption.toUpper(), font::cardTitle(), secondaryLabelColor()));
    captionColumn->addWidget(new TileText(kHeldCachesNote, font::caption2(), tertiary()));
    cacheRowsColumn_->addWidget(caption);
    heldWidgets_.append(caption);
    for (const CacheGroup& group : held) {
        auto [row, rowLayout] =
            makeRow(group, QStringLiteral("trash"), secondaryLabelColor(), secondaryLabelColor());
        Q_UNUSED(rowLayout);
        cacheRowsColumn_->addWidget(row);
        // Held rows need no record of their own: this list serves to delete them, and heldPaths_
        // keeps their order for heldRowPaths.
        heldWidgets_.append(row);
        heldPaths_ << group.path;
    }
}

void DiskDetailView::arrange() {
    const auto& scanner = services_.scanner;
    // Builds the wanted list in display order: the first two cards stay, the others join when they
    // have content. When a scan finds files but no caches, analyzer, suggestions, volumes becomes
    // analyzer, suggestions, largest files, volumes.
    QList<QWidget*> cards{analyzerCard_, suggestionsCard_};
    if (!scanner.caches().isEmpty())
        cards.append(cachesCard_);
    if (!scanner.items().isEmpty())
        cards.append(largestCard_);
    if (!services_.monitor.disk().volumes.empty())
        cards.append(volumesCard_);
    // An unchanged list leaves the layout alone, which matters as each disk pass ends up here.
    if (cards == placed_)
        return;
    column_->clear();
    for (QWidget* card : std::as_const(placed_))
        if (!cards.contains(card))
            card->hide();
    for (QWidget* card : std::as_const(cards)) {
        // setParent hides a widget, so it is called only when the parent differs, and show follows
        // for each card placed.
        if (card->parent() != content_)
            card->setParent(content_);
        column_->addCard(card);
        card->show();
    }
    placed_ = cards;
}

QList<QWidget*> DiskDetailView::shownCards() const {
    return placed_;
}

void DiskDetailView::startScan() {
    // Nothing on the page is changed here. The buttons and panel follow once the scanner signals
    // isScanningChanged.
    services_.scanner.startScan();
}

void DiskDetailView::cancelScan() {
    services_.scanner.cancelScan();
}

void DiskDetailView::requestCacheClear(const CacheGroup& group) {
    // A copy, because group belongs to the button's connection, and rebuilding the rows while the
    // question is open destroys that.
    pending_ = group;
    // Sampling and the scan go on while the sheet asks, and the screen may go.
    QPointer<DiskDetailView> self(this);
    auto answer = [self](bool confirmed) {
        // The guarded pointer turns null when the page is destroyed, and a late answer is then
        // dropped.
        if (!self)
            return;
        if (confirmed)
            self->confirmCacheClear();
        else
            self->cancelCacheClear();
    };
    // Asked through a copy: the screen (and its prompt) may be gone before the question returns.
    const auto confirm = prompt_.confirm;
    // Without a confirm function the answer counts as no, so nothing is cleared unasked and
    // pending_ is reset.
    if (!confirm) {
        answer(false);
        return;
    }
    confirm(this, kCacheClearTitle, cacheClearMessage(group), std::move(answer));
}

void DiskDetailView::confirmCacheClear() {
    // Both outcomes empty pending_, so a second answer to the same question finds nothing to clear
    // and has no effect.
    if (!pending_)
        return;
    // Copied out so that path and size stay valid whatever the scanner's signals set off during
    // clearCache.
    const CacheGroup group = *pending_;
    // A failed move changes nothing and says nothing; the dialog is closed either way.
    services_.scanner.clearCache(group.path, group.sizeBytes);
    pending_.reset();
}

void DiskDetailView::cancelCacheClear() {
    pending_.reset();
}

QString DiskDetailView::cacheClearMessage(const CacheGroup& group) const {
    return detail::cacheClearMessage(group, byteUnits(*this));
}

QAbstractButton* DiskDetailView::scanButton() const {
    return scan_;
}

QAbstractButton* DiskDetailView::cancelButton() const {
    return cancel_;
}

QString DiskDetailView::analyzerSubtitleText() const {
    return subtitle_->text();
}

bool DiskDetailView::scanProgressPanelShown() const {
    // isHidden gives the state set by refreshAnalyzer even while the page itself isn't on screen,
    // where isVisible would be false.
    return !progressPanel_->isHidden();
}

QString DiskDetailView::scanProgressCountText() const {
    return progressCount_->text();
}

bool DiskDetailView::scanStatsRowShown() const {
    return !statsRow_->isHidden();
}

QList<QStringList> DiskDetailView::statCells() const {
    QList<QStringList> cells;
    for (qsizetype i = 0; i < statValues_.size(); ++i)
        cells.append(QStringList{statValues_[i].first->text(), statLabels_[i]->text(),
                                 statValues_[i].second->text()});
    return cells;
}

bool DiskDetailView::lastScanLineShown() const {
    return !lastScan_->isHidden();
}

QString DiskDetailView::lastScanLineText() const {
    return lastScan_->text();
}

QString DiskDetailView::cachesTotalLabel() const {
    return cachesTotal_->text();
}

QStringList DiskDetailView::cacheRowPaths() const {
    QStringList paths;
    for (const CacheRowView& v : cacheRows_)
        paths << v.path;
    return paths;
}

QStringList DiskDetailView::heldRowPaths() const {
    return heldPaths_;
}

QAbstractButton* DiskDetailView::trashButton(int row) const {
    return row >= 0 && row < cacheRows_.size() ? cacheRows_[row].trash : nullptr;
}

QList<bool> DiskDetailView::cacheRowDividers() const {
    QList<bool> out;
    for (const CacheRowView& v : cacheRows_)
        out << (v.divider != nullptr);
    return out;
}

bool DiskDetailView::eventFilter(QObject* watched, QEvent* event) {
    // Runs for the slot and its parent, the header, as set up in buildAnalyzerCard. iconSlot_ is
    // tested before its parent is asked for.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && iconSlot_ &&
        (watched == iconSlot_ || watched == iconSlot_->parentWidget())) {
        // Maps the slot's corner into the icon's parent and steps back by the shadow room, so that
        // the visible tile covers the slot. If the slot is at (18, 21) and the room is 10, the
        // icon goes to (8, 11). raise keeps it above the header, which was added to the body
        // later.
        const QPoint at = iconSlot_->mapTo(iconTile_->parentWidget(), QPoint(0, 0));
        iconTile_->move(at - QPoint(IconTile::kRoom.left(), IconTile::kRoom.top()));
        iconTile_->raise();
    }
    // The event is passed on and not consumed, so the slot and header still handle their own move
    // or resize.
    return QWidget::eventFilter(watched, event);
}

void DiskDetailView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), resolveColor(*this, windowBackground()));
}

}  // namespace velnor::ui::detail
