/*
 * Shows the hidden dashboard zones as a card of clickable chips while the dashboard is being
 * edited. The editor and its store hold the state; the strip keeps only a copy of the zone list,
 * one chip per zone and a common minimum column width. Signals from both lead to sync, which
 * rebuilds the chips when the list differs and then decides whether the card is visible. A click
 * asks the editor to unhide the zone. Height calculation and chip placement share the same grid
 * arithmetic, so they must change together.
 */
#include "features/dashboard/view/HiddenTilesStrip.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "features/dashboard/view/DashboardEditor.h"
#include "kit/KitColors.h"
#include "kit/SoftTile.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/TileEditOverlay.h"
#include "platform/gui/Symbols.h"
#include "theme/ThemeService.h"
#include "zones/DashboardLayout.h"
#include "zones/TileListEdits.h"
#include "zones/ZoneStatus.h"

namespace velnor::ui {

using dashboard::DashboardZone;

namespace {

constexpr int kInset = 14;
constexpr int kHeaderHeight = 16;
constexpr int kHeaderGap = 8;
constexpr int kGap = 10;
constexpr int kMinColumn = 100;
constexpr int kChipHeight = 8 + 15 + 8;
constexpr double kSymbol = 13;

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The card lines up with the tile cards, whose visible edges sit inside their shadow room.
int sideInset() {
    // Callers double this for both sides, so the horizontal arithmetic relies on equal left and
    // right shadow margins; verticalRoom adds top and bottom separately.
    return SoftTile::shadowMargins().left();
}
int topInset() {
    return SoftTile::shadowMargins().top();
}
int verticalRoom() {
    return SoftTile::shadowMargins().top() + SoftTile::shadowMargins().bottom();
}
constexpr double kRadius = 14;

QFont chipFont() {
    return tilefont::make(tilefont::kCaption, QFont::Medium);
}

// A chip wide enough for its title: symbol, gap, title, gap, plus, and the label's insets.
int chipNaturalWidth(DashboardZone zone) {
    // Measured with the same font and insets that paintEvent uses. The painted text gets the
    // chip's width less 58, so a title 60 wide needs 118 and this returns 119, one to spare.
    // Changing an inset in one place without the other would cut titles.
    const QFontMetrics metrics(chipFont());
    return int(10 + kSymbol + 6 + metrics.horizontalAdvance(dashboard::zoneCardTitle(zone)) + 6 +
               kSymbol + 10 + 1);
}

// Columns of at least `minColumn` that fit in `width`, and the width each gets.
std::pair<int, double> gridColumns(int width, int minColumn) {
    // Adding one gap to the width accounts for the last column having none after it. With width
    // 500 and a minimum of 100 this gives 510 / 110 = 4 columns of (500 - 30) / 4 = 117.5. A width
    // too small for one column, even a negative one, still gives one column, so callers can divide
    // by the count.
    const int columns = std::max(1, (width + kGap) / (minColumn + kGap));
    return {columns, std::max(0.0, double(width - (columns - 1) * kGap) / columns)};
}

// One hidden zone: its symbol and title, and a plus, framed in the zone's colour.
class HiddenTileChip final : public QAbstractButton {
public:
    // The editor is held by reference and read on each paint, so it must outlive the chip.
    HiddenTileChip(DashboardZone zone, DashboardEditor& editor, QWidget* parent)
        : QAbstractButton(parent), zone_(zone), editor_(editor) {
        setAttribute(Qt::WA_Hover);  // repaints as the pointer comes and goes
        setText(dashboard::zoneCardTitle(zone));
        setToolTip(QStringLiteral("Show ") + dashboard::zoneTitle(zone));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    DashboardZone zone() const { return zone_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const theme::ColorPair color = dashboard::zoneColor(zone_, editor_.theme());
        // The half-pixel inset centres the one-pixel outline on whole pixels, so it stays sharp
        // and inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.fillPath(roundedPath(box, 10), resolveColor(*this, controlBackgroundColor()));
        if (isDown())
            p.fillPath(roundedPath(box, 10), resolveColor(*this, color, 0.1));
        p.setPen(QPen(resolveColor(*this, color, underMouse() ? 0.5 : 0.25), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(roundedPath(box, 10));

        const double mid = height() / 2.0;
        const QColor tint = resolveColor(*this, color);
        platform::Symbols::paint(p, QRectF(10, mid - kSymbol / 2, kSymbol, kSymbol),
                                 dashboard::zoneSymbolName(zone_), tint);
        const double plusLeft = width() - 10 - kSymbol;
        platform::Symbols::paint(p, QRectF(plusLeft, mid - kSymbol / 2, kSymbol, kSymbol),
                                 QStringLiteral("plus.circle.fill"), tint);
        const double textLeft = 10 + kSymbol + 6;
        // On a chip narrower than its fixed parts the width would go negative; it stops at zero
        // and the title is elided away.
        const double textWidth = std::max(0.0, plusLeft - 6 - textLeft);
        p.setFont(chipFont());
        p.setPen(resolveColor(*this, primaryLabelColor()));
        p.drawText(QRectF(textLeft, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(text(), Qt::ElideRight, int(textWidth)));
    }

private:
    DashboardZone zone_;
    DashboardEditor& editor_;
};

}  // namespace

HiddenTilesStrip::HiddenTilesStrip(DashboardEditor& editor, QWidget* parent)
    : SoftTile(kRadius, parent), editor_(editor) {
    setObjectName(QStringLiteral("hiddenTilesStrip"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without this flag a layout would not ask heightForWidth, and the card would not grow as its
    // chips wrap onto more rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&editor_, &DashboardEditor::editingChanged, this, &HiddenTilesStrip::sync);
    connect(&editor_.store(), &dashboard::DashboardLayoutStore::settingsChanged, this,
            &HiddenTilesStrip::sync);
    // The chips look up their zone colour while painting, so a repaint is enough and nothing is
    // rebuilt.
    connect(&editor_.theme(), &theme::ThemeService::activePresetIDChanged, this,
            [this] { update(); });
    // Takes in the current state at once, since the signals report only later changes.
    sync();
}

void HiddenTilesStrip::sync() {
    const QList<DashboardZone> zones =
        dashboard::listedHiddenZones(editor_.store().hiddenZonesRaw());
    // The comparison includes order, so a reordered list also rebuilds the chips. When only edit
    // mode changes, the chips are kept and just the visibility below is updated.
    if (zones != zones_) {
        // A chip may be the one being clicked: let it go once its click is handled.
        for (QAbstractButton* chip : chips_) {
            chip->hide();
            chip->deleteLater();
        }
        chips_.clear();
        zones_ = zones;
        // The columns are at least 100 points, and wide enough that no title is cut.
        minColumn_ = kMinColumn;
        // The widest title sets the minimum for all columns: natural widths of 119 and 149 give
        // 149.
        for (DashboardZone zone : zones_)
            minColumn_ = std::max(minColumn_, chipNaturalWidth(zone));
        for (DashboardZone zone : zones_) {
            auto* chip = new HiddenTileChip(zone, editor_, this);
            // The zone is captured by value because the lambda outlives the loop. The chip is not
            // removed here; it goes when sync finds a changed list.
            connect(chip, &QAbstractButton::clicked, this,
                    [this, zone] { editor_.unhideZone(zone); });
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            chip->show();
            chips_.append(chip);
        }
        // The strip's size may stay the same after a rebuild, in which case no resize event would
        // place the new chips.
        placeChips();
        updateGeometry();
    }
    // Runs even when the list is unchanged, because edit mode may have been switched. With no
    // hidden zones the card stays hidden in edit mode too.
    setVisible(editor_.isEditing() && !zones_.isEmpty());
    update();
}

int HiddenTilesStrip::heightForWidth(int width) const {
    if (zones_.isEmpty())
        return 0;
    const int columns = gridColumns(width - 2 * sideInset() - 2 * kInset, minColumn_).first;
    // Rounds up: 5 chips in 4 columns give (5 + 3) / 4 = 2 rows. The height is then 14 + 16 + 8 +
    // 2 * 31 + 10 + 14 = 124 plus the shadow room.
    const int rows = int((zones_.size() + columns - 1) / columns);
    return verticalRoom() + kInset + kHeaderHeight + kHeaderGap + rows * kChipHeight +
           (rows - 1) * kGap + kInset;
}

QSize HiddenTilesStrip::sizeHint() const {
    const int width = 2 * sideInset() + 2 * kInset + minColumn_;
    return QSize(width, heightForWidth(600));
}

QSize HiddenTilesStrip::minimumSizeHint() const {
    // The narrowest width offered still holds one full column, so the longest title fits.
    return QSize(2 * sideInset() + 2 * kInset + minColumn_, 0);
}

void HiddenTilesStrip::resizeEvent(QResizeEvent* event) {
    SoftTile::resizeEvent(event);
    placeChips();
}

void HiddenTilesStrip::placeChips() {
    // Must match the inner width used in heightForWidth; otherwise the chips could wrap into more
    // rows than the card has room for.
    const int inner = width() - 2 * sideInset() - 2 * kInset;
    const auto [columns, columnWidth] = gridColumns(inner, minColumn_);
    const int top = topInset() + kInset + kHeaderHeight + kHeaderGap;
    for (qsizetype i = 0; i < chips_.size(); ++i) {
        const int row = int(i / columns);
        const int column = int(i % columns);
        // Each position is computed from the column index and rounded only at the end, so rounding
        // errors do not add up across a row. Columns 117.5 wide start at offsets 0, 127.5, 255 and
        // 382.5, and the gaps may differ by a pixel.
        const double x = sideInset() + kInset + column * (columnWidth + kGap);
        chips_.at(i)->setGeometry(int(std::lround(x)), top + row * (kChipHeight + kGap),
                                  int(std::lround(columnWidth)), kChipHeight);
    }
}

void HiddenTilesStrip::paintEvent(QPaintEvent* event) {
    // The tile card's fill and shadows, then the title on it.
    SoftTile::paintEvent(event);
    // Opened only after the base class has painted, so the title lands on top of the card's fill.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = tileRect();
    p.setFont(tilefont::make(tilefont::kCaption, QFont::DemiBold));
    p.setPen(textColor(*this, secondaryLabelColor()));
    p.drawText(QRectF(card.left() + kInset + 4, card.top() + kInset, card.width() - 2 * kInset - 8,
                      kHeaderHeight),
               Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Hidden Tiles"));
}

}  // namespace velnor::ui
