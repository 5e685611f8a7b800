#pragma once

// The contents of the nine zone tiles in every style, built for the tile card. Each content
// re-reads the hub's figures on refresh() and keeps nothing else between refreshes.

#include <optional>

#include "engine/ProcessDataLease.h"
#include "kit/TileCard.h"

namespace velnor::ui {

class OnScreenWatch;

// The style a zone draws for a stored style: the style itself when the zone offers it, else the
// zone's fallback (ring for processor, thermal, graphics, memory, disk and battery; dual for the
// network; spark for energy; the one list for processes).
dashboard::TileStyleVariant effectiveTileStyle(dashboard::DashboardZone zone,
                                               dashboard::TileStyleVariant stored);

// The content of a zone tile: the TileContentBuilder the app hands its dashboard.
TileContent* makeZoneTileContent(const dashboard::DashboardTile& tile,
                                 dashboard::TileStyleVariant style, dashboard::TileSize size,
                                 const TileEnvironment& env);

// The processes list: it asks the hub for process data while it is on screen (inside the
// viewport of a shown, unminimised window) and gives the request back when it leaves the screen
// or is destroyed. "View all" emits viewAllRequested() unless the dashboard is in
// edit mode.
class ProcessesTileContent : public TileContent {
    Q_OBJECT
public:
    explicit ProcessesTileContent(const TileEnvironment& env, QWidget* parent = nullptr);
    ~ProcessesTileContent() override;

    void refresh() override;
    void setEditing(bool editing);
    bool isEditing() const { return editing_; }
    bool holdsProcessData() const { return lease_.isHeld(); }
    // Clicks "View all" (as the link does); does nothing in edit mode.
    void activateViewAll();

signals:
    void viewAllRequested();

private:
    // When the tile holds its request: exactly while the user can see it.
    void holdWhileOnScreen();
    void setHolding(bool hold);

    QWidget* list_ = nullptr;
    QWidget* link_ = nullptr;
    OnScreenWatch* onScreen_ = nullptr;
    bool editing_ = false;
    engine::ProcessDataLease lease_;
};

}  // namespace velnor::ui
