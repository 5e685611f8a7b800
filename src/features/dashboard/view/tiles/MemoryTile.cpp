/*
 * Builds the memory tile for one style and registers a refresh callback that refills it from the
 * hub. One segment bar is created before the styles branch; each branch gives it a height and a
 * place in its layout, and each refresh updates it last. The part rows are fixed at App, Wired,
 * Compr and Free, and are matched by position with the list that memoryParts returns. Until the
 * memory has been read the texts show a dash, while colours and bars are set all the same.
 */
#include "features/dashboard/view/tiles/ZoneContent.h"

#include <QBoxLayout>
#include <QGridLayout>

#include "engine/SystemMonitor.h"
#include "kit/KitColors.h"
#include "kit/MemorySegmentBar.h"
#include "kit/MeterRing.h"
#include "kit/Sparkline.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/Formatters.h"
#include "zones/TileRules.h"

namespace velnor::ui {

using dashboard::TileStyleVariant;
using namespace tileblocks;
using theme::ColorPair;

namespace {

// A part's colour swatch, its label and its size in bytes (breakdown cells, ring legend).
struct PartSwatch {
    ColorDot* dot;
    // Holds both texts: the label is set when the tile is built, the bytes at each refresh.
    MemoryLegendText texts;
};

// The parts' sizes read "—" until the memory has been read (`read` false).
void showParts(const std::vector<PartSwatch>& swatches, const std::vector<tiles::MemoryPart>& parts,
               theme::ByteUnits units, bool read) {
    // The loop runs over the swatches, so parts must have at least as many entries, in the same
    // order. The colour does not depend on `read`, so the dots are tinted while the sizes are
    // still dashes.
    for (size_t i = 0; i < swatches.size(); ++i) {
        swatches[i].dot->setColor(resolveTint(parts[i].tint));
        if (read)
            swatches[i].texts.setBytes(parts[i].bytes, units);
        else
            swatches[i].texts.bytes->setText(tiles::kNotRead);
    }
}

// The segment bar `topInset` points below the previous item.
void addInset(QBoxLayout* parent, QWidget* segments, int topInset) {
    // The inset is the top margin of a layout around the bar, which leaves the spacing of the
    // parent's other items as it is.
    auto* box = new QVBoxLayout;
    box->setContentsMargins(0, topInset, 0, 0);
    box->addWidget(segments);
    parent->addLayout(box);
}

}  // namespace

void buildMemoryTile(ZoneContent* c, TileStyleVariant style) {
    auto* col = c->column();
    // Created without a parent and with empty readings. It gets its parent from the layout it is
    // added to, so a new style has to place it as well, or it would stay outside the tile.
    auto* segments =
        new MemorySegmentBar(engine::MemoryStats{}, ColorPair(), c->environment().theme);
    // Shared by all styles. The status colour is handed over anew each time because it can change
    // between refreshes.
    auto refreshSegments = [c, segments] {
        segments->setMemory(c->hub().memory());
        segments->setOverrideColor(c->status());
    };
    switch (style) {
        case TileStyleVariant::minimal: {
            auto* stack = vcol(col, 6);
            auto* value = text({}, sized(38, QFont::Bold), ColorPair());
            auto* caption2 = text({}, cap2(), secondaryLabelColor());
            stack->addWidget(value);
            stack->addWidget(caption2);
            segments->setFixedHeight(5);
            addInset(stack, segments, 2);
            c->onRefresh([c, value, caption2, refreshSegments] {
                const auto& m = c->hub().memory();
                const bool read = c->isRead();
                // The fraction is passed even before the first read; only the text switches to the
                // dash.
                value->setFigure(m.usedFraction(),
                                 read ? tiles::memoryUsedPercent(m) : tiles::kNotRead);
                value->setColor(c->status());
                caption2->setText(read ? tiles::memoryUsedOfTotal(m, byteUnits(*c))
                                       : tiles::kNotRead);
                refreshSegments();
            });
            break;
        }
        case TileStyleVariant::breakdown: {
            // The header returns the text at its end, which the refresh fills with the total.
            auto* total = addSectionHeader(col, QStringLiteral("BREAKDOWN"),
                                           cap2(QFont::Normal, true), tertiary());
            segments->setFixedHeight(10);
            col->addWidget(segments);
            auto* grid = new QGridLayout;
            grid->setVerticalSpacing(6);
            col->addLayout(grid);
            std::vector<PartSwatch> cells;
            // The order must be that of memoryParts, since showParts pairs a cell with a part by
            // index alone.
            const char* labels[] = {"App", "Wired", "Compr", "Free"};
            for (int i = 0; i < 4; ++i) {
                auto* cell = new QHBoxLayout;
                cell->setSpacing(5);
                auto* swatch = new ColorDot(8, ColorPair());
                cell->addWidget(swatch);
                auto* texts = new QVBoxLayout;
                texts->setSpacing(0);
                const auto legend = memoryLegendText(QString::fromLatin1(labels[i]), 0);
                texts->addWidget(legend.label);
                texts->addWidget(legend.bytes);
                cell->addLayout(texts);
                cell->addStretch(1);
                // Two columns filled row by row: App and Wired in row 0, Compr (i = 2) and Free (i
                // = 3) in row 1.
                grid->addLayout(cell, i / 2, i % 2);
                // Only the dot and the two texts are remembered; the layouts around them are not
                // needed again.
                cells.push_back({swatch, legend});
            }
            c->onRefresh([c, total, cells, refreshSegments] {
                const auto& m = c->hub().memory();
                const theme::ByteUnits units = byteUnits(*c);
                const bool read = c->isRead();
                total->setText(read ? tiles::memoryTotalText(m, units) : tiles::kNotRead);
                // The style argument tells memoryParts which tile the parts are for; each of the
                // three part lists asks with its own.
                const auto parts =
                    tiles::memoryParts(m, tiles::MemoryStyle::breakdown, c->status());
                showParts(cells, parts, units, read);
                refreshSegments();
            });
            break;
        }
        case TileStyleVariant::bar: {
            auto* rows = vcol(col, 8);
            // The size text and the level bar of one part, in the order of the labels below.
            std::vector<std::pair<TileText*, LevelBar*>> bars;
            for (const char* l : {"App", "Wired", "Compr", "Free"}) {
                auto* r = vcol(rows, 3);
                auto* top = hrow(r, 6);
                top->addWidget(
                    text(QString::fromLatin1(l), cap2(QFont::Medium), secondaryLabelColor()));
                top->addStretch(1);
                auto* bytes = text({}, cap2(QFont::DemiBold, true), primaryLabelColor());
                top->addWidget(bytes);
                auto* bar = new LevelBar(0, ColorPair(), 6);
                r->addWidget(bar);
                bars.push_back({bytes, bar});
            }
            segments->setFixedHeight(8);
            addInset(col, segments, 4);
            c->onRefresh([c, bars, refreshSegments] {
                const auto parts =
                    tiles::memoryParts(c->hub().memory(), tiles::MemoryStyle::bar, c->status());
                const theme::ByteUnits units = byteUnits(*c);
                // The 4 is the number of labels above. A label added or removed there has to be
                // matched here and in the parts, as both lists are indexed without a check.
                for (size_t i = 0; i < 4; ++i) {
                    bars[i].first->setText(c->isRead() ? tiles::bytesText(parts[i].bytes, units)
                                                       : tiles::kNotRead);
                    // Fraction and colour are set whether or not the memory has been read; only
                    // the size text waits for it.
                    bars[i].second->setFraction(parts[i].fraction);
                    bars[i].second->setColor(resolveTint(parts[i].tint));
                }
                refreshSegments();
            });
            break;
        }
        // The ring layout, which also takes every style without a case of its own.
        default: {
            auto* row = hrow(col, 14);
            auto* ring = new MemoryRing(engine::MemoryStats{}, ColorPair(), 11);
            // Puts the percentage and its caption into the ring; the refresh later reaches the
            // figure through big.value.
            auto big = addRingCentre(ring, QStringLiteral("used"));
            row->addWidget(ring);
            auto* legendCol = vcol(row, 5);
            std::vector<PartSwatch> legend;
            const QStringList labels = {QStringLiteral("App"), QStringLiteral("Wired"),
                                        QStringLiteral("Compr"), QStringLiteral("Free")};
            // A common width for the labels, so that the sizes beside them start at the same
            // place.
            const int labelWidth = legendLabelWidth(labels, 34);
            for (const QString& l : labels) {
                auto* r = hrow(legendCol, 5);
                auto* dot = new ColorDot(5, ColorPair());
                r->addWidget(dot);
                auto* label = text(l, cap2(), secondaryLabelColor());
                label->setFixedWidth(labelWidth);
                r->addWidget(label);
                auto* bytes = text({}, cap2(QFont::Medium, true), primaryLabelColor());
                r->addWidget(bytes);
                // Built by hand here, with label and size side by side, but stored as the same
                // PartSwatch, so showParts serves this legend as well as the breakdown cells.
                legend.push_back({dot, MemoryLegendText{label, bytes}});
            }
            row->addStretch(1);
            segments->setFixedHeight(6);
            col->addWidget(segments);
            c->onRefresh([c, ring, big, legend, refreshSegments] {
                const auto& m = c->hub().memory();
                // Read once, so that the ring and the parts are coloured from the same status.
                const ColorPair s = c->status();
                ring->setMemory(m);
                ring->setColor(s);
                const bool read = c->isRead();
                big.value->setFigure(m.usedFraction(),
                                     read ? tiles::memoryUsedPercent(m) : tiles::kNotRead);
                const auto parts = tiles::memoryParts(m, tiles::MemoryStyle::ring, s);
                showParts(legend, parts, byteUnits(*c), read);
                refreshSegments();
            });
        }
    }
}

}  // namespace velnor::ui
