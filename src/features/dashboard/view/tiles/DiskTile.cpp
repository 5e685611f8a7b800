/*
 * Builds the disk tile for one style and keeps it current. The builder lays the widgets out once,
 * without readings, and registers a single refresh callback, which reads the hub and pushes texts,
 * fractions and colours into the widgets it captured by pointer. Two lambdas are shared by the
 * three layouts: one derives the colour from the used fraction, the other swaps the body for a
 * line of text when there is no primary volume. The second has to run first in a refresh, since
 * the steps after it dereference that volume.
 */
#include "features/dashboard/view/tiles/ZoneContent.h"

#include <QBoxLayout>

#include "engine/SystemMonitor.h"
#include "kit/KitColors.h"
#include "kit/MeterRing.h"
#include "kit/Sparkline.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/Formatters.h"
#include "zones/TileRules.h"

namespace velnor::ui {

using dashboard::TileStyleVariant;
using namespace tileblocks;
using theme::ColorPair;

void buildDiskTile(ZoneContent* c, TileStyleVariant style) {
    auto* col = c->column();
    auto diskColor = [c] {
        return tiles::diskColor(tiles::diskUsedFraction(c->hub().disk()), c->colors());
    };
    // The band gets the lambda itself rather than a finished colour, so the colour can be derived
    // from the reading held at the time of the call.
    c->setBand(diskColor);
    auto* none = text(tiles::kNoVolume, cap2(), secondaryLabelColor());
    col->addWidget(none);
    // Ring gives 10 and true, bar 6 and false, minimal 4 and false. A further style would give 4
    // and true, and would land in the ring layout of the last branch.
    QWidget* body = c->panel(
        col, style == TileStyleVariant::ring ? 10 : (style == TileStyleVariant::bar ? 6 : 4),
        style != TileStyleVariant::minimal && style != TileStyleVariant::bar);
    auto* b = lay(body);
    // Returns whether a primary volume exists, so that a refresh can stop before it reads one. The
    // placeholder and the body get opposite visibility.
    auto visible = [c, none, body] {
        const bool has = c->hub().disk().primary() != nullptr;
        // Until the volumes have been read there is no telling that there is none.
        none->setText(c->hub().isRead(engine::SystemMonitor::Record::disk) ? tiles::kNoVolume
                                                                           : tiles::kSampling);
        none->setVisible(!has);
        body->setVisible(has);
        return has;
    };
    if (style == TileStyleVariant::bar) {
        auto* top = hrow(b, 6);
        auto* used = text({}, sized(16, QFont::DemiBold, false), primaryLabelColor());
        top->addWidget(used);
        top->addStretch(1);
        auto* percent = text({}, caption(QFont::Bold, true), ColorPair());
        top->addWidget(percent);
        auto* bar = new LevelBar(0, ColorPair(), 10);
        b->addWidget(bar);
        auto* caption2 = text({}, cap2(), secondaryLabelColor());
        b->addWidget(caption2);
        c->onRefresh([c, used, percent, bar, caption2, visible, diskColor] {
            if (!visible())
                return;
            // visible() has returned true, so primary() is not null from here on.
            const auto t = tiles::diskTexts(*c->hub().disk().primary(), byteUnits(*c));
            const ColorPair dc = diskColor();
            used->setText(t.used);
            percent->setText(t.percent);
            percent->setColor(dc);
            bar->setFraction(tiles::diskUsedFraction(c->hub().disk()));
            bar->setColor(dc);
            caption2->setText(t.freeOfTotal);
        });
    } else if (style == TileStyleVariant::minimal) {
        auto* percent = text({}, sized(30, QFont::Bold, false), ColorPair());
        b->addWidget(percent);
        b->addWidget(text(QStringLiteral("used"), cap2(), secondaryLabelColor()));
        auto* bar = new LevelBar(0, ColorPair(), 4);
        b->addWidget(bar);
        c->onRefresh([c, percent, bar, visible, diskColor] {
            if (!visible())
                return;
            // Worked out once per refresh, so the percentage and the bar cannot differ in colour.
            const ColorPair dc = diskColor();
            percent->setText(tiles::diskTexts(*c->hub().disk().primary(), byteUnits(*c)).percent);
            percent->setColor(dc);
            bar->setFraction(tiles::diskUsedFraction(c->hub().disk()));
            bar->setColor(dc);
        });
    } else {
        const SmallRing ring = addSmallRing(b);
        auto* lines = vcol(b, 3);
        auto* used = text({}, sized(14, QFont::DemiBold), primaryLabelColor());
        auto* of = text({}, cap2(QFont::Normal, true), secondaryLabelColor());
        auto* free = text({}, cap2(QFont::Normal, true), ColorPair());
        lines->addWidget(used);
        lines->addWidget(of);
        lines->addWidget(free);
        b->addStretch(1);
        c->onRefresh([c, ring, used, of, free, visible, diskColor] {
            if (!visible())
                return;
            const auto t = tiles::diskTexts(*c->hub().disk().primary(), byteUnits(*c));
            const ColorPair dc = diskColor();
            ring.set(tiles::diskUsedFraction(c->hub().disk()), t.percent, dc);
            // The raw byte count goes in beside the formatted text; the two lines below it take
            // text only.
            used->setFigure(double(c->hub().disk().primary()->usedBytes), t.used);
            of->setText(t.ofTotal);
            free->setText(t.free);
            free->setColor(dc);
        });
    }
}

}  // namespace velnor::ui
