/*
 * Shows one remote device: a header with the way back, a connecting notice until a record arrives,
 * then the banner for old data, the editing bar and the tile grid. Polls, new histories, showing
 * the page and the stale timer lead to rebuild(), which picks the visible parts, hands the record
 * to the grid and sets the next timer. Edits take a loop: a control changes the shared
 * RemoteTileLayout, and its signals bring the page to store the order, repack and sync the
 * controls. The service, layout, clock and scheduler are borrowed and must outlive the page.
 */
#include "features/remote/view/RemoteDeviceDetail.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "features/remote/model/RemoteTileLayout.h"
#include "features/remote/view/RemoteLayoutEditing.h"
#include "features/remote/view/RemoteTileGrid.h"
#include "kit/ControlAccent.h"
#include "kit/KitColors.h"
#include "kit/SettingsKit.h"
#include "kit/SoftTile.h"
#include "kit/Spinner.h"
#include "kit/SymbolView.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/gui/Symbols.h"
#include "remote/RemoteMonitorService.h"
#include "theme/ThemeService.h"
#include "zones/TileRules.h"

namespace velnor::ui {

namespace remotescreen {

namespace {

// Text styles of the page, in pixels.
constexpr double kCaption2 = 11;
constexpr double kCaption = 12;
constexpr double kSubheadline = 13;
constexpr double kBody = 14;
constexpr double kTitle3 = 16;

QFont textFont(double px, QFont::Weight weight = QFont::Normal) {
    return tilefont::make(px, weight);
}

// A later check is set at most this far ahead; it then sets the next one.
constexpr std::chrono::hours kLongestWait{24};

}  // namespace

// A record without a valid time counts as stale. An age exactly at the threshold is still fresh,
// and so is a timestamp ahead of the local clock, whose age is negative.
bool isStale(const QDateTime& timestamp, const QDateTime& now) {
    if (!timestamp.isValid())
        return true;
    return timestamp.msecsTo(now) > std::chrono::milliseconds(kStaleAfter).count();
}

std::optional<std::chrono::milliseconds> timeUntilStale(const QDateTime& timestamp,
                                                        const QDateTime& now) {
    if (isStale(timestamp, now))
        return std::nullopt;
    const qint64 age = timestamp.msecsTo(now);
    // Stale once the age is past the threshold: one millisecond after it.
    const qint64 wait = std::chrono::milliseconds(kStaleAfter).count() - age + 1;
    // A fresh record already gives at least 1: at an age equal to the threshold the subtraction
    // leaves 0 and the added millisecond makes 1. A timestamp ahead of the clock gives a wait
    // longer than the threshold.
    return std::chrono::milliseconds(std::max<qint64>(1, wait));
}

// ---- Card frame ------------------------------------------------------------------------------

RemoteCardFrame::RemoteCardFrame(double radius, QWidget* parent)
    : QWidget(parent), radius_(radius), borderColor_(primaryLabelColor()) {}

void RemoteCardFrame::setBorder(const theme::ColorPair& color, double opacity, double width) {
    // Theme and edit-mode changes both set the border again, often to the same values; those calls
    // end here without a repaint.
    if (borderColor_ == color && borderOpacity_ == opacity && borderWidth_ == width)
        return;
    borderColor_ = color;
    borderOpacity_ = opacity;
    borderWidth_ = width;
    update();
}

void RemoteCardFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, radius_, radius_);
    p.fillPath(shape, resolveColor(*this, controlBackgroundColor()));
    // An inner border: the stroke lies wholly inside the card's edge.
    const double inset = borderWidth_ / 2;
    QPen pen(resolveColor(*this, borderColor_, borderOpacity_), borderWidth_);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The corner radius shrinks by the same inset, so that the stroke stays concentric with the
    // filled shape: a radius of 10 with a border 1 wide is drawn at 9.5.
    p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius_ - inset, radius_ - inset);
}

// ---- Back control ----------------------------------------------------------------------------

namespace {
constexpr double kChevronSize = kBody;
constexpr int kChevronGap = 4;
}  // namespace

BackControl::BackControl(QWidget* parent) : QAbstractButton(parent), tint_(appAccentColor()) {
    setText(QStringLiteral("Devices"));
    setCursor(Qt::PointingHandCursor);
    // The control takes focus by Tab but not by a click, so pressing it with the mouse does not
    // bring up the focus ring.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(text());
    setFont(textFont(kSubheadline, QFont::Medium));
}

void BackControl::setTint(const theme::ColorPair& tint) {
    if (tint_ == tint)
        return;
    tint_ = tint;
    update();
}

// Must agree with paintEvent, which places the word after the chevron and the gap in this same
// font. A word 48.3 wide gives 14 + 4 + 48.3 = 66.3, rounded up to 67, plus 2 spare pixels: 69.
QSize BackControl::sizeHint() const {
    const QFontMetricsF fm(font());
    const double width = kChevronSize + kChevronGap + fm.horizontalAdvance(text());
    return QSize(int(std::ceil(width)) + 2, int(std::ceil(std::max(kChevronSize, fm.height()))));
}

void BackControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Pressed wins over hovered, as the pointer is normally over the control while it is held
    // down.
    const double opacity = isDown() ? 0.55 : hovered_ ? 0.8 : 1.0;
    // The accent in its readable text form, chevron and word alike.
    const QColor color = textColor(*this, tint_, opacity, font());
    const QRectF chevron(0, (height() - kChevronSize) / 2.0, kChevronSize, kChevronSize);
    // Drawn a little bolder, as a semibold chevron.
    platform::Symbols::paint(p, chevron, QStringLiteral("chevron.left"), color);
    p.setPen(color);
    p.setFont(font());
    p.drawText(
        QRectF(kChevronSize + kChevronGap, 0, width() - kChevronSize - kChevronGap, height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus())
        paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 4, *this);
}

// The hover flag is kept for paintEvent alone; the base class still gets the event for its own
// handling.
void BackControl::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BackControl::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- Stale-data banner -----------------------------------------------------------------------

StaleDataBanner::StaleDataBanner(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    const theme::ColorPair orange = tiles::systemOrange();
    auto* symbol =
        new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), kCaption, orange);
    // Aligned to the top, the symbol stays beside the title instead of centring on both lines.
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(new TileText(kTitle, textFont(kCaption), orange));
    texts->addWidget(new TileText(kHint, textFont(kCaption), secondaryLabelColor()));
    // The two texts are created without a parent; joining this column to the banner's row makes
    // the banner their parent, and with it their owner.
    row->addLayout(texts, 1);
    setAccessibleName(kTitle);
}

void StaleDataBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(shape, resolveColor(*this, tiles::systemOrange(), 0.10));
}

}  // namespace remotescreen

using namespace remotescreen;

// ---- The page --------------------------------------------------------------------------------

RemoteDeviceDetail::RemoteDeviceDetail(remote::RemoteMonitorService& remote,
                                       remote::RemoteTileLayout& layout,
                                       const theme::ThemeService* theme, platform::Clock& clock,
                                       platform::Scheduler& scheduler,
                                       const remote::RemoteDevice& device, QWidget* parent)
    : QWidget(parent),
      remote_(remote),
      layout_(layout),
      theme_(theme),
      clock_(clock),
      scheduler_(scheduler),
      device_(device) {
    column_ = new remote::StackLayout(14, this);
    // The margins leave room for the shadows the tiles draw outside their own boxes.
    column_->setContentsMargins(visualOverhang());
    // The three build steps stack their parts from top to bottom in call order. They must all come
    // before applyAccent, applyEditBorder and rebuild, which use the widgets without testing for
    // null.
    buildHeader();
    buildLoading();
    buildContent();
    applyAccent();
    applyEditBorder();
    rebuild();

    // Every poll: the page is worked out again (the banner's age with it).
    connect(&remote_, &remote::RemoteMonitorService::selectedDeviceStatsChanged, this, [this] {
        // The list is brought in step with the record before the rebuild, so the grid draws only
        // after unavailable tiles are gone. When the record has been cleared, the list is left
        // alone and rebuild shows the connecting notice.
        if (const auto& stats = remote_.selectedDeviceStats())
            layout_.reconcileDisplayKeys(*stats);
        rebuild();
    });
    connect(&remote_, &remote::RemoteMonitorService::selectedDeviceHistoryChanged, this,
            &RemoteDeviceDetail::rebuild);
    connect(&layout_, &remote::RemoteTileLayout::displayKeysChanged, this, [this] {
        // The one place in this page where the order is stored: a drag, an added or hidden tile
        // and a change made by a poll all arrive through this signal.
        layout_.storeTileOrder(layout_.displayKeys());
        // Repacking only moves cards that already carry a record. Until the grid has been given
        // one, the full rebuild is needed.
        if (!remote_.selectedDeviceStats() || !tiles_->hasRecord()) {
            rebuild();
            return;
        }
        // The record is already on the cards: only the rows and the editing bar change.
        tiles_->repack();
        syncEditControls();
    });
    if (theme_) {
        // Tile colours follow the theme.
        connect(theme_, &theme::ThemeService::activePresetIDChanged, tiles_,
                &RemoteTileGrid::refresh);
        connect(theme_, &theme::ThemeService::customThemesChanged, tiles_,
                &RemoteTileGrid::refresh);
    }
    connect(&layout_, &remote::RemoteTileLayout::isEditingDashboardChanged, this, [this] {
        // A drag cannot outlast the edit mode; a key left here would still count as dragged when
        // editing starts again.
        if (!layout_.isEditingDashboard())
            layout_.setDraggingKey(std::nullopt);
        applyEditBorder();
        syncEditControls();
    });
    // The accent is handled apart from the tile colours above: this covers the header, the two
    // buttons and the border of the editing bar.
    if (theme_) {
        connect(theme_, &theme::ThemeService::activePresetIDChanged, this,
                &RemoteDeviceDetail::applyAccent);
        connect(theme_, &theme::ThemeService::customThemesChanged, this,
                &RemoteDeviceDetail::applyAccent);
    }
}

RemoteDeviceDetail::~RemoteDeviceDetail() {
    // The pending check calls back into this page, so it must not fire once the page is gone.
    if (staleCheck_)
        scheduler_.cancel(*staleCheck_);
}

void RemoteDeviceDetail::buildHeader() {
    header_ = new RemoteCardFrame(12, this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);

    back_ = new BackControl(header_);
    // Going back only clears the service's selection; the page does not close or hide itself here.
    connect(back_, &QAbstractButton::clicked, this, [this] { remote_.select(std::nullopt); });
    row->addWidget(back_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    symbol_ = new SymbolView(device_.sfSymbol, kTitle3 + 4, appAccentColor(), 1, header_);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);

    auto* identity = new QVBoxLayout;
    identity->setContentsMargins(0, 0, 0, 0);
    identity->setSpacing(1);
    name_ = new TileText(device_.name, textFont(kSubheadline, QFont::DemiBold), primaryLabelColor(),
                         header_);
    model_ = new TileText(device_.modelName, textFont(kCaption2), secondaryLabelColor(), header_);
    for (TileText* text : {name_, model_}) {
        text->setAlignment(Qt::AlignRight);
        // A fixed height keeps name and model close together instead of letting them share spare
        // height.
        text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        identity->addWidget(text, 0, Qt::AlignRight);
    }
    row->addLayout(identity);
    column_->addWidget(header_);
}

void RemoteDeviceDetail::buildLoading() {
    // One wrapper holds the spinner and its text, so rebuild shows or hides both with a single
    // call.
    loading_ = new QWidget(this);
    auto* box = new QVBoxLayout(loading_);
    box->setContentsMargins(40, 40, 40, 40);
    box->setSpacing(8);
    busy_ = new ui::Spinner(ui::Spinner::spokes(20), loading_);
    busy_->setAccessibleName(QStringLiteral("Connecting\u2026"));
    box->addWidget(busy_, 0, Qt::AlignHCenter);
    box->addWidget(new TileText(QStringLiteral("Connecting\u2026"), textFont(kSubheadline),
                                secondaryLabelColor(), loading_),
                   0, Qt::AlignHCenter);
    column_->addWidget(loading_);
}

void RemoteDeviceDetail::buildContent() {
    banner_ = new StaleDataBanner(this);
    column_->addWidget(banner_);

    editBar_ = new RemoteCardFrame(10, this);
    editControls_ = new QHBoxLayout(editBar_);
    editControls_->setContentsMargins(14, 10, 14, 10);
    editControls_->setSpacing(8);
    // The row keeps the height of one line of controls while it has none.
    editBar_->setMinimumHeight(10 + 22 + 10);
    column_->addWidget(editBar_);

    // The hint and the customize button start in the mode the layout is already in, since that
    // state is held by the layout and may be on before this page exists.
    const bool editing = layout_.isEditingDashboard();
    hint_ = new TileText(remoteediting::kHintText, textFont(kCaption, QFont::Medium),
                         primaryLabelColor(), editBar_);
    hint_->setObjectName(QStringLiteral("editHint"));
    hint_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hintFader_ = new remoteediting::Fader(hint_, editing);
    editControls_->addWidget(hint_, 0, Qt::AlignVCenter);
    // The stretch keeps the hint at the left and pushes both buttons to the right end.
    editControls_->addStretch(1);

    addTile_ = new remoteediting::AddTileButton(theme_, editBar_);
    // Starts absent even while editing, because it depends on a record with tiles left to add;
    // syncEditControls decides that later.
    addTileFader_ = new remoteediting::Fader(addTile_, false);
    // The choice goes to the layout alone. The grid and the stored order follow when the layout
    // signals its changed list.
    connect(addTile_, &remoteediting::AddTileButton::tileChosen, this,
            [this](remote::RTileKey key) { layout_.addTile(key); });
    editControls_->addWidget(addTile_, 0, Qt::AlignVCenter);

    customize_ = new remoteediting::CustomizeButton(editing, theme_, editBar_);
    // Only the edit mode changes; leaving it ends a drag through the page's reaction.
    connect(customize_, &QAbstractButton::clicked, this,
            [this] { layout_.setEditingDashboard(!layout_.isEditingDashboard()); });
    editControls_->addWidget(customize_, 0, Qt::AlignVCenter);

    tiles_ = new RemoteTileGrid(layout_, theme_, this);
    tiles_->setObjectName(QStringLiteral("tileGrid"));
    RemoteTileGrid* grid = tiles_;
    // The grid runs this for the cells it sets up, giving each an edit overlay of its own. The
    // slot count is passed as a function because it changes with the page's width; a number taken
    // here would go out of date.
    tiles_->setCellSetup([this, grid](remotetiles::TileCell* cell) {
        cell->setEditOverlay(new remotetiles::EditOverlay(
            cell, layout_, [grid] { return grid->slotsPerRow(); }, [grid] { grid->refresh(); }));
    });
    column_->addWidget(tiles_);
}

// Works everything out from the layout and the current record, so it can be called at any time and
// repeatedly. It needs the widgets of buildContent to exist.
void RemoteDeviceDetail::syncEditControls() {
    const bool editing = layout_.isEditingDashboard();
    customize_->setEditing(editing);
    hintFader_->setPresent(editing);
    const auto& stats = remote_.selectedDeviceStats();
    // Without a record nothing is addable, which empties the menu and also takes the button away
    // below.
    const QList<remote::RTileKey> addable =
        stats ? layout_.addableTileKeys(*stats) : QList<remote::RTileKey>{};
    addTile_->setTiles(addable);
    addTileFader_->setPresent(editing && stats && !addable.isEmpty());
    // The overlays are looked up anew on each call: the cell setup creates them and the page keeps
    // no list of its own.
    for (auto* overlay : tiles_->findChildren<remotetiles::EditOverlay*>())
        overlay->sync();
}

void RemoteDeviceDetail::setContainerWidth(double width) {
    // The grid takes the width first, because the overlays synced next ask it for the slot count.
    tiles_->setContainerWidth(width);
    syncEditControls();
}

QMargins RemoteDeviceDetail::visualOverhang() const {
    return SoftTile::shadowMargins();
}

// Changes the header only. Figures and tiles follow the service's signals, not this call.
void RemoteDeviceDetail::setDevice(const remote::RemoteDevice& device) {
    device_ = device;
    symbol_->setSymbol(device.sfSymbol);
    name_->setText(device.name);
    model_->setText(device.modelName);
}

void RemoteDeviceDetail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A record that arrived before this page existed sends it no signal, so the list is filled
    // here rather than at the next poll. A list that already holds tiles stays as it is.
    if (const auto& stats = remote_.selectedDeviceStats())
        layout_.buildDisplayKeys(*stats);
    rebuild();
}

// The common answer to any change of record, history or time. Either the connecting notice is
// visible or the editing bar and grid are; the banner can join only the latter.
void RemoteDeviceDetail::rebuild() {
    const auto& stats = remote_.selectedDeviceStats();
    loading_->setVisible(!stats);
    editBar_->setVisible(bool(stats));
    tiles_->setVisible(bool(stats));
    banner_->setVisible(stats && isStale(stats->timestamp, clock_.now()));
    // The record goes to the grid before the controls are synced, so overlays on cells set up by
    // this call are included.
    if (stats)
        tiles_->showRecord(*stats, remote_.selectedDeviceHistory());
    syncEditControls();
    scheduleStaleCheck(stats);
}

// Keeps at most one check pending by cancelling the old one first. Without the timer, a device
// that stops sending would never get its banner, as no signal would trigger a rebuild.
void RemoteDeviceDetail::scheduleStaleCheck(const std::optional<remote::RemoteDeviceStats>& stats) {
    if (staleCheck_) {
        scheduler_.cancel(*staleCheck_);
        staleCheck_.reset();
    }
    if (!stats)
        return;
    const auto wait = timeUntilStale(stats->timestamp, clock_.now());
    // An already stale record needs no timer: its banner is up, and the next record starts a new
    // check through rebuild.
    if (!wait)
        return;
    // A timestamp three days ahead of the clock would ask for a wait of more than three days. It
    // is cut to 24 hours, after which rebuild finds the record still fresh and sets another check.
    const auto delay = std::min<std::chrono::milliseconds>(*wait, kLongestWait);
    staleCheck_ = scheduler_.after(delay, this, [this] {
        // This check has fired, so its handle is dropped first; otherwise the rebuild would try to
        // cancel it.
        staleCheck_.reset();
        rebuild();
    });
}

void RemoteDeviceDetail::applyAccent() {
    const theme::ColorPair accent = theme_ ? theme_->accent() : appAccentColor();
    back_->setTint(accent);
    symbol_->setColor(accent);
    // These two buttons were given the theme when they were built, so they need a repaint rather
    // than a new colour.
    customize_->update();
    addTile_->update();
    applyEditBorder();
}

// Depends on both the edit mode and the theme, so a change of either has to call it. Editing gives
// a full accent line, otherwise a faint one of half the width.
void RemoteDeviceDetail::applyEditBorder() {
    if (layout_.isEditingDashboard())
        editBar_->setBorder(theme_ ? theme_->accent() : appAccentColor(), 0.35, 1.0);
    else
        editBar_->setBorder(primaryLabelColor(), 0.07, 0.5);
}

// Asks for the part's own hidden flag, which rebuild sets even while the page is off screen.
// isVisible() would also depend on the page and its parents being shown. The two questions below
// work the same way.
bool RemoteDeviceDetail::showsLoading() const {
    return !loading_->isHidden();
}
bool RemoteDeviceDetail::showsStaleBanner() const {
    return !banner_->isHidden();
}
bool RemoteDeviceDetail::showsEditBar() const {
    return !editBar_->isHidden();
}

}  // namespace velnor::ui
