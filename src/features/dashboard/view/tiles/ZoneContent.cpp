/*
 * The common ground of the zone tiles: a column that the build functions fill, the closures that
 * bring its widgets up to date, and an optional band colour. A build function adds widgets and
 * registers closures once; from then on refresh runs those closures whenever new figures are to be
 * shown. The two free functions pick colours from the environment's theme, or from the tide
 * palette when it has none.
 */
#include "features/dashboard/view/tiles/ZoneContent.h"

#include "engine/SystemMonitor.h"
#include "kit/KitColors.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"
#include "zones/ZoneStatus.h"

namespace velnor::ui {

using dashboard::DashboardZone;
using theme::ColorPair;

// Needs a monitor, which is dereferenced untested; the theme may be absent.
ColorPair zoneStatusColor(DashboardZone zone, const TileEnvironment& env) {
    const int level = dashboard::zoneStatus(zone, *env.monitor).level;
    if (env.theme)
        return dashboard::statusColor(level, zone, *env.theme);
    return dashboard::statusColor(level, zone, theme::ThemePalette::tide());
}

tiles::TileColors zoneTileColors(const TileEnvironment& env) {
    if (env.theme)
        return tiles::TileColors::from(*env.theme);
    return tiles::TileColors::tide();
}

ZoneContent::ZoneContent(DashboardZone zone, CardGeometry geometry, const TileEnvironment& env)
    : TileContent(env), zone_(zone), geometry_(geometry) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(10);
}

bool ZoneContent::isRead() const {
    return dashboard::zoneIsRead(zone_, hub());
}

void ZoneContent::refresh() {
    // The closures read their figures through hub(), so without a monitor none of them runs and
    // the widgets keep what they show.
    if (!environment().monitor)
        return;
    for (const auto& u : updates_)
        u();
}

// No colour comes back unless a band closure was set and there is a monitor to read from.
std::optional<ColorPair> ZoneContent::bandColor() const {
    if (band_ && environment().monitor)
        return band_();
    return std::nullopt;
}

// The group is a widget of its own, so a caller can hide or show it as a whole; its box is reached
// through the widget's layout.
QWidget* ZoneContent::panel(QBoxLayout* parent, int spacing, bool horizontal) {
    auto* w = new QWidget;
    QBoxLayout* l = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(w))
                               : static_cast<QBoxLayout*>(new QVBoxLayout(w));
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    parent->addWidget(w);
    return w;
}

void ZoneContent::addThermalBadge(QBoxLayout* parent, int topInset) {
    auto* badge = new tileblocks::ThermalBadge;
    if (topInset) {
        auto* box = new QVBoxLayout;
        box->setContentsMargins(0, topInset, 0, 0);
        box->addWidget(badge, 0, Qt::AlignLeft);
        parent->addLayout(box);
    } else {
        parent->addWidget(badge, 0, Qt::AlignLeft);
    }
    onRefresh([this, badge] {
        // The thermal state comes with the processor's figures.
        if (!hub().isRead(engine::SystemMonitor::Record::cpu)) {
            badge->set(tiles::kSampling, secondaryLabelColor());
            return;
        }
        const auto t = hub().cpu().thermalState;
        badge->set(tiles::thermalWord(t), tiles::thermalColor(t, colors()));
    });
}

}  // namespace velnor::ui
