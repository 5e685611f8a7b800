/*
 * Shows the running processes as a list of rows under a "View all" link. The content holds a lease
 * on the monitor while it is on screen, following an OnScreenWatch, and gives up its hold when it
 * leaves. Each refresh turns the monitor's processes into row descriptions and writes them into
 * existing widgets, which are found by their position in the layouts; the builder and the updater
 * in refresh must therefore agree on that order. Edit mode switches the link off.
 */
#include "features/dashboard/view/tiles/ZoneTiles.h"

#include <QBoxLayout>
#include <QMouseEvent>

#include "engine/SystemMonitor.h"
#include "features/dashboard/view/tiles/ZoneContent.h"
#include "kit/KitColors.h"
#include "kit/MiniBar.h"
#include "kit/OnScreen.h"
#include "kit/TileBuildingBlocks.h"
#include "zones/TileRules.h"

namespace velnor::ui {

using dashboard::DashboardZone;
using namespace tileblocks;
using theme::ColorPair;

namespace {

// A link-styled "View all ›" in a colour.
class ViewAllLink final : public QWidget {
public:
    // The callback is called without a test, so it must not be empty. Both parts start uncoloured
    // until setColor gives them the same colour.
    explicit ViewAllLink(std::function<void()> onClick) : onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(3);
        label_ = text(QStringLiteral("View all"), cap2(), ColorPair());
        chevron_ = new SymbolView(QStringLiteral("chevron.right"), 10, ColorPair());
        row->addWidget(label_);
        row->addWidget(chevron_);
    }
    void setColor(const ColorPair& c) {
        label_->setColor(c);
        chevron_->setColor(c);
    }

protected:
    // A click counts on release, and only when the left button is let go inside the link; moving
    // off it first cancels the click.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            onClick_();
    }

private:
    std::function<void()> onClick_;
    TileText* label_;
    SymbolView* chevron_;
};

}  // namespace

// The link and the list must exist before refresh at the end, which colours the one and fills the
// other. The hold is settled just before that first refresh.
ProcessesTileContent::ProcessesTileContent(const TileEnvironment& env, QWidget* parent)
    : TileContent(env, parent), lease_(env.monitor) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* linkRow = new QHBoxLayout;
    linkRow->setContentsMargins(0, -8, 0, 0);
    linkRow->addStretch(1);
    link_ = new ViewAllLink([this] { activateViewAll(); });
    linkRow->addWidget(link_);
    col->addLayout(linkRow);
    list_ = new QWidget;
    auto* rows = new QVBoxLayout(list_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    col->addWidget(list_);
    holdWhileOnScreen();
    refresh();
}

// The watch is deleted here, while lease_ still exists. Its signal leads to setHolding, which uses
// the lease, and members are destroyed before the base classes clean up child objects.
ProcessesTileContent::~ProcessesTileContent() {
    delete onScreen_;
}

void ProcessesTileContent::setHolding(bool hold) {
    lease_.setHeld(hold);
}

void ProcessesTileContent::holdWhileOnScreen() {
    onScreen_ = new OnScreenWatch(this);
    connect(onScreen_, &OnScreenWatch::onScreenChanged, this, &ProcessesTileContent::setHolding);
    // The signal reports changes, so the state at the start is asked for once; otherwise a tile
    // created on screen would wait for a change before holding.
    setHolding(onScreen_->isOnScreen());
}

// While editing, the link lets mouse events pass through to what lies beneath it, so a press there
// can serve the editing.
void ProcessesTileContent::setEditing(bool editing) {
    editing_ = editing;
    link_->setAttribute(Qt::WA_TransparentForMouseEvents, editing);
}

void ProcessesTileContent::activateViewAll() {
    // A second guard besides the mouse setting above, for calls that do not come from a click.
    if (editing_)
        return;
    emit viewAllRequested();
}

void ProcessesTileContent::refresh() {
    auto* monitor = environment().monitor;
    // Without a monitor the tile stays as it is.
    if (!monitor)
        return;
    const tiles::TileColors colors = zoneTileColors(environment());
    const ColorPair status = zoneStatusColor(DashboardZone::processes, environment());
    static_cast<ViewAllLink*>(link_)->setColor(status);

    // Rows are rebuilt only when the list changes size; otherwise their texts are updated.
    const auto rows = tiles::processRows(monitor->processes(), monitor->processorCount(), colors,
                                         byteUnits(*this));
    auto* layout = static_cast<QVBoxLayout*>(list_->layout());
    // A process takes two layout items, its row and the divider after it: 3 processes make 6
    // items. An empty list makes 1, the sampling text, so the two cases never share a count.
    const int wanted = rows.empty() ? 1 : int(rows.size()) * 2;
    if (layout->count() != wanted || list_->property("empty").toBool() != rows.empty()) {
        while (auto* item = layout->takeAt(0)) {
            // takeAt hands over the layout item, and deleting that does not delete its widget, so
            // both have to go.
            delete item->widget();
            delete item;
        }
        list_->setProperty("empty", rows.empty());
        if (rows.empty()) {
            auto* sampling = text(tiles::kSampling, caption(), secondaryLabelColor());
            sampling->setAlignment(Qt::AlignHCenter);
            sampling->setContentsMargins(0, 8, 0, 8);
            layout->addWidget(sampling);
            // A child added to a parent that is already visible does not appear at once by itself;
            // the rows below are shown for the same reason.
            sampling->show();
        } else {
            for (size_t i = 0; i < rows.size(); ++i) {
                auto* row = new QWidget;
                auto* h = new QHBoxLayout(row);
                h->setContentsMargins(0, 0, 0, 0);
                h->setSpacing(10);
                // The order of adding is fixed: dot 0, name 1, bar 2, share 3, memory 4. The
                // update loop fetches the widgets by these numbers and casts them unchecked, so a
                // new or moved column must be changed there too.
                h->addWidget(new ColorDot(5, ColorPair()));
                auto* name = text({}, caption(QFont::Medium), primaryLabelColor());
                name->setMinimumWidth(80);
                name->setMaximumWidth(160);
                h->addWidget(name, 1);
                auto* bar = new MiniBar(0, ColorPair());
                bar->setFixedHeight(4);
                h->addWidget(bar, 2);
                auto* share = text({}, cap2(QFont::Medium, true), ColorPair());
                // Each row has a layout of its own, so fixed widths are what keep the share and
                // memory columns aligned from row to row.
                share->setFixedWidth(48);
                share->setAlignment(Qt::AlignRight);
                h->addWidget(share);
                auto* memory = text({}, cap2(QFont::Normal, true), secondaryLabelColor());
                memory->setFixedWidth(60);
                memory->setAlignment(Qt::AlignRight);
                h->addWidget(memory);
                layout->addWidget(row);
                row->show();
                // Every row gets a divider, the last one too, to keep two items per process.
                // Whether it shows is decided in the update loop.
                layout->addWidget(new TileDivider(Qt::Horizontal, 4));
            }
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // Row i is item 2i and its divider item 2i + 1, so the third process (i = 2) is found at 4
        // and 5. With no processes the loop does not run and the sampling text is left alone.
        auto* row = layout->itemAt(int(i) * 2)->widget();
        auto* h = row->layout();
        const auto& r = rows[i];
        static_cast<ColorDot*>(h->itemAt(0)->widget())->setColor(resolveTint(r.ownerDot));
        static_cast<TileText*>(h->itemAt(1)->widget())->setText(r.name);
        auto* bar = static_cast<MiniBar*>(h->itemAt(2)->widget());
        bar->setFraction(r.barFraction);
        bar->setColor(r.loadColor);
        auto* share = static_cast<TileText*>(h->itemAt(3)->widget());
        share->setText(r.perCoreText);
        share->setColor(r.loadColor);
        static_cast<TileText*>(h->itemAt(4)->widget())->setText(r.memoryText);
        layout->itemAt(int(i) * 2 + 1)->widget()->setVisible(r.divider);
    }
}
}  // namespace velnor::ui
