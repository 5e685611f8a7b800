/*
 * Builds the battery tile in the chosen style and keeps it current. The widgets are made once,
 * mostly with empty text and placeholder colours, and each style registers a refresh callback that
 * fills them from the hub's battery record. The small lambdas at the top hold the rules the styles
 * share: colour, status line, percentage, and whether a battery exists at all. Each callback asks
 * present() first and stops there when the machine has no battery.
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
using engine::BatteryState;
using namespace tileblocks;
using theme::ColorPair;
using theme::formatPercent;

void buildBatteryTile(ZoneContent* c, TileStyleVariant style) {
    auto* col = c->column();
    // Until the battery has been read its figures read "—" in the battery's calm colour: a
    // charge of 0 is no state of the machine.
    const auto read = [c] { return c->hub().isRead(engine::SystemMonitor::Record::battery); };
    // These lambdas are captured by value, also by one another and by the refresh callbacks. The
    // builder's locals are gone when a refresh runs, so a capture by reference would dangle.
    const auto color = [c, read] {
        return read() ? tiles::batteryColor(c->hub().battery(), c->colors()) : c->colors().battery;
    };
    const auto statusLine = [c, read] {
        return read() ? tiles::batteryStatusLine(c->hub().battery()) : tiles::kSampling;
    };
    // Handed over as a function, not as a colour: the battery may not have been read yet while the
    // tile is being built.
    c->setBand(color);
    auto* none = new QWidget;
    {
        auto* r = new QHBoxLayout(none);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(4);
        r->addWidget(new SymbolView(QStringLiteral("desktopcomputer"), 11, secondaryLabelColor()));
        r->addWidget(text(tiles::kNoBattery, cap2(), secondaryLabelColor()));
        r->addStretch(1);
    }
    col->addWidget(none);
    // The gap between items is 10 for ring, 4 for minimal and 6 for health and bar.
    QWidget* body = c->panel(
        col, style == TileStyleVariant::ring ? 10 : (style == TileStyleVariant::minimal ? 4 : 6),
        style == TileStyleVariant::ring);
    auto* b = lay(body);
    // Shows either the "no battery" row or the body, never both. When it returns false the
    // callbacks return early, so the hidden body keeps its last values until a battery is reported
    // again.
    auto present = [c, none, body] {
        const bool has = c->hub().battery().state != BatteryState::notInstalled;
        none->setVisible(!has);
        body->setVisible(has);
        return has;
    };
    auto percent = [c, read] {
        return read() ? formatPercent(c->hub().battery().level, 0) : tiles::kNotRead;
    };

    switch (style) {
        case TileStyleVariant::health: {
            auto* head = hrow(b, 6);
            auto* heart = new SymbolView(QStringLiteral("heart.text.square.fill"), 12, ColorPair());
            head->addWidget(heart);
            head->addWidget(text(QStringLiteral("HEALTH"), heading(), secondaryLabelColor()));
            head->addStretch(1);
            // Figure and bar share a panel so that one call can hide both when the health is
            // unknown.
            auto* figure = c->panel(b, 6);
            auto* line = hrow(lay(figure), 4);
            auto* health = text({}, sized(20, QFont::DemiBold), ColorPair());
            line->addWidget(health, 0, Qt::AlignBaseline);
            line->addWidget(text(QStringLiteral("max capacity"), cap2(), secondaryLabelColor()), 0,
                            Qt::AlignBaseline);
            line->addStretch(1);
            auto* progress = new LevelBar(0, ColorPair(), 4);
            lay(figure)->addWidget(progress);
            auto* missing = text({}, cap2(), secondaryLabelColor());
            b->addWidget(missing);
            auto* cycles = c->panel(b, 6, true);
            lay(cycles)->addWidget(text(QStringLiteral("Cycles"), cap2(), secondaryLabelColor()));
            lay(cycles)->addStretch(1);
            auto* count = text({}, cap2(QFont::DemiBold, true), primaryLabelColor());
            lay(cycles)->addWidget(count);
            c->onRefresh([c, present, read, color, heart, figure, health, progress, missing, cycles,
                          count] {
                if (!present())
                    return;
                const auto& bat = c->hub().battery();
                heart->setColor(color());
                // Health is optional. Either the figure or the line replacing it is visible, and
                // that line tells "not sampled yet" apart from "read, but not reported".
                figure->setVisible(bat.healthPercent.has_value());
                missing->setVisible(!bat.healthPercent);
                missing->setText(read() ? tiles::kHealthUnavailable : tiles::kSampling);
                if (bat.healthPercent) {
                    const ColorPair hc = tiles::batteryHealthColor(*bat.healthPercent, c->colors());
                    health->setText(formatPercent(*bat.healthPercent, 0));
                    health->setColor(hc);
                    // The value is a fraction despite its name. One above 1, such as 1.03, goes to
                    // the text as it is, while the bar stops at full.
                    progress->setFraction(std::clamp(*bat.healthPercent, 0.0, 1.0));
                    progress->setColor(hc);
                }
                // Without a cycle count the whole row goes, so an unknown count is not mistaken
                // for zero.
                cycles->setVisible(bat.cycleCount.has_value());
                if (bat.cycleCount)
                    count->setText(QString::number(*bat.cycleCount));
            });
            break;
        }
        case TileStyleVariant::bar:
        case TileStyleVariant::minimal: {
            // Both styles have a figure, a bolt and a status line; sizes, alignment and the level
            // bar are what differ.
            const bool bar = style == TileStyleVariant::bar;
            auto* top = hrow(b, bar ? 6 : 4);
            // The bar style's figure in equal-width digits, the minimal style's in the font's own
            // (proportional) digits; neither rolls (only the ring style's figure does).
            auto* value = text({}, bar ? sized(18, QFont::DemiBold) : sized(30, QFont::Bold, false),
                               ColorPair());
            top->addWidget(value, 0, Qt::AlignBaseline);
            // The place of the stretch sets the bolt: before it in the bar style, pushing the bolt
            // to the far edge, and after it in the minimal style, keeping the bolt beside the
            // figure.
            if (bar)
                top->addStretch(1);
            auto* bolt = new SymbolView(QStringLiteral("bolt.fill"), bar ? 12 : 20, ColorPair());
            top->addWidget(bolt, 0, bar ? Qt::AlignVCenter : Qt::AlignBottom);
            if (!bar)
                top->addStretch(1);
            // Stays null in the minimal style, so the refresh has to test it before use.
            LevelBar* level = nullptr;
            if (bar) {
                level = new LevelBar(0, ColorPair(), 12);
                b->addWidget(level);
            }
            auto* status = text({}, cap2(), secondaryLabelColor());
            b->addWidget(status);
            c->onRefresh([c, present, percent, color, statusLine, value, bolt, level, status] {
                if (!present())
                    return;
                const auto& bat = c->hub().battery();
                value->setText(percent());
                value->setColor(color());
                // Only the charging state shows the bolt; any other state hides it. It takes the
                // accent colour, so it does not follow the battery's own colour.
                bolt->setVisible(bat.state == BatteryState::charging);
                bolt->setColor(c->colors().accent);
                if (level) {
                    level->setFraction(bat.level);
                    level->setColor(color());
                }
                status->setText(statusLine());
            });
            break;
        }
        // Draws the ring style and also catches any style without a case of its own, so the tile
        // is never left without a body.
        default: {
            const SmallRing ring = addSmallRing(b);
            auto* lines = vcol(b, 3);
            auto* value = text({}, sized(14, QFont::DemiBold), primaryLabelColor());
            auto* status = text({}, cap2(), secondaryLabelColor());
            lines->addWidget(value);
            lines->addWidget(status);
            b->addStretch(1);
            c->onRefresh([c, present, percent, color, statusLine, ring, value, status] {
                if (!present())
                    return;
                const ColorPair bc = color();
                ring.set(c->hub().battery().level, percent(), bc);
                // Gets the number along with its text, unlike the setText calls of the other
                // styles: the number is what a rolling figure needs.
                value->setFigure(c->hub().battery().level, percent());
                status->setText(statusLine());
            });
        }
    }
}

}  // namespace velnor::ui
