/*
 * Builds the thermal tile in one of two forms: a badge with one or two load lines for the state
 * and minimal styles, or a ring with three lines of text for any other. Both read the processor's
 * figures, which carry the thermal state and the load averages, and both set up widgets once and
 * update them through onRefresh. The band colour is registered first, for either form.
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

void buildThermalTile(ZoneContent* c, TileStyleVariant style) {
    auto* col = c->column();
    // A closure, not a colour: bandColor calls it each time it is asked, so the band follows the
    // thermal state and the theme.
    c->setBand([c] { return tiles::thermalColor(c->hub().cpu().thermalState, c->colors()); });
    if (style == TileStyleVariant::state || style == TileStyleVariant::minimal) {
        auto* stack = vcol(col, 6);
        // The badge registers its own refresh, so the closure below has only the load lines to
        // write.
        c->addThermalBadge(stack);
        const bool state = style == TileStyleVariant::state;
        auto* one = text({}, state ? caption(QFont::Normal, true) : cap2(QFont::Normal, true),
                         secondaryLabelColor());
        stack->addWidget(one);
        // Stays null in the minimal style. The closure captures the pointer and uses it to tell
        // the styles apart: with a second line both loads are labelled, without one the single
        // line gets the minimal wording.
        TileText* five = nullptr;
        if (state) {
            five = text({}, caption(QFont::Normal, true), secondaryLabelColor());
            stack->addWidget(five);
        }
        c->onRefresh([c, one, five] {
            const auto& load = c->hub().cpu().loadAverage;
            if (!c->isRead()) {
                one->setText(tiles::kNotRead);
                if (five)
                    five->setText(tiles::kNotRead);
            } else if (five) {
                one->setText(tiles::thermalStateLoadText(QStringLiteral("1m"), load.oneMinute));
                five->setText(tiles::thermalStateLoadText(QStringLiteral("5m"), load.fiveMinute));
            } else {
                one->setText(tiles::thermalMinimalLoadText(load.oneMinute));
            }
        });
        return;
    }
    // Any style other than state and minimal ends up with the ring.
    auto* row = hrow(col, 10);
    auto* icon = new SymbolView(QStringLiteral("thermometer.medium"), 12, ColorPair());
    auto* ring = new MeterRing(0.2, 9, ColorPair(), icon);
    ring->setFixedSize(56, 56);
    row->addWidget(ring);
    auto* lines = vcol(row, 3);
    auto* word = text({}, sized(14, QFont::DemiBold, false), ColorPair());
    auto* load = text({}, cap2(QFont::Normal, true), secondaryLabelColor());
    auto* cores = text({}, cap2(), secondaryLabelColor());
    lines->addWidget(word);
    lines->addWidget(load);
    lines->addWidget(cores);
    row->addStretch(1);
    c->onRefresh([c, icon, ring, word, load, cores] {
        const auto& cpu = c->hub().cpu();
        // Until the processor has been read the ring is empty and grey and the state is being
        // sampled: "Normal" would be a state not read.
        const bool read = c->isRead();
        // One colour serves ring, icon and word, so the three cannot disagree about the state.
        const ColorPair color =
            read ? tiles::thermalColor(cpu.thermalState, c->colors()) : secondaryLabelColor();
        ring->setValue(read ? tiles::thermalRingFraction(cpu.thermalState) : 0);
        ring->setColor(color);
        icon->setColor(color);
        word->setText(read ? tiles::thermalWord(cpu.thermalState) : tiles::kSampling);
        word->setColor(color);
        load->setText(read ? tiles::thermalRingLoadText(cpu.loadAverage.oneMinute)
                           : tiles::kNotRead);
        // The core count is the number of per-core entries, which means something only after a
        // read; before that a dash stands in for it.
        cores->setText(read ? tiles::coresText(qsizetype(cpu.perCore.size())) : tiles::kNotRead);
    });
}

}  // namespace velnor::ui
