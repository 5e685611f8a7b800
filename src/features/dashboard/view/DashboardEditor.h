#pragma once

// Edit mode of the dashboard: whether the user is editing, which tile is being dragged, whether
// the add popover is open, and the behaviour every tile card gets from it (the link to its
// section outside edit mode; in edit mode the edit controls, dragging and dropping). The screen
// owns one editor and hands every card it makes to attach().

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "engine/Stats.h"
#include "kit/DragReorder.h"
#include "zones/DashboardModel.h"
#include "zones/Section.h"

class QDrag;
class QWidget;

namespace velnor::engine {
class SystemMonitor;
}
namespace velnor::theme {
class ThemeService;
}
namespace velnor::dashboard {
class DashboardLayoutStore;
}

namespace velnor::ui {

class TileCard;

// The section a zone's tile opens; none for thermal and processes (the processes tile carries
// its own "View all" link).
std::optional<Section> linkedSection(dashboard::DashboardZone zone);

// Whether the card is drawn as the tile being dragged (dimmed and slightly shrunk).
bool isMarkedAsDragged(const TileCard* card);

// The mime type a dragged tile carries besides its id as plain text.
inline const QString kTileMimeType = QStringLiteral("application/x-velnor-dashboard-tile");

class DashboardEditor final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEditing READ isEditing WRITE setEditing NOTIFY editingChanged)
    Q_PROPERTY(QString draggingID READ draggingID WRITE setDraggingID NOTIFY draggingIDChanged)
    Q_PROPERTY(
        bool showAddPicker READ showAddPicker WRITE setShowAddPicker NOTIFY showAddPickerChanged)
public:
    // `dragHost` owns the drags (it outlives every card) and parents the popovers and alerts.
    DashboardEditor(dashboard::DashboardLayoutStore& store, engine::SystemMonitor& monitor,
                    theme::ThemeService& theme, QWidget* dragHost, QObject* parent = nullptr);
    ~DashboardEditor() override;

    dashboard::DashboardLayoutStore& store() const { return store_; }
    engine::SystemMonitor& monitor() const { return monitor_; }
    theme::ThemeService& theme() const { return theme_; }
    QWidget* host() const { return host_; }

    bool isEditing() const { return editing_; }
    void setEditing(bool editing);
    void toggleEditing() { setEditing(!editing_); }

    // The id of the tile being dragged; empty when none.
    QString draggingID() const { return dragging_; }
    void setDraggingID(const QString& id);

    bool showAddPicker() const { return showAddPicker_; }
    void setShowAddPicker(bool show);

    // Slots per row now (the width picker shows only with two or more).
    void setSlotsPerRowSource(std::function<int()> source) { slotsSource_ = std::move(source); }
    int slotsPerRow() const { return slotsSource_ ? slotsSource_() : 3; }

    // The zones the add grid offers now.
    QList<dashboard::DashboardZone> offeredZones() const;

    // Gives a freshly made card its cell behaviour and the current edit state. Call once per
    // card; it holds no pointer to the card beyond the card's own life.
    void attach(TileCard* card);

    // The editing actions, each written to the store at once.
    void addTile(dashboard::DashboardZone zone);
    void unhideZone(dashboard::DashboardZone zone);
    void removeTile(const dashboard::DashboardTile& tile);
    void setStyleVariant(dashboard::TileStyleVariant style, const dashboard::DashboardTile& tile);
    void setTileSize(dashboard::TileSize size, const dashboard::DashboardTile& tile);

    // The drop target of a tile. Entering applies the reordering rule (the first tile with the
    // dragged id takes the place of the first tile equal to `target`) and saves; an update
    // proposes a move; a drop clears the dragged mark and is accepted. Cards call these from
    // their drag events.
    bool dropEntered(const dashboard::DashboardTile& target);
    static Qt::DropAction dropUpdated() { return Qt::MoveAction; }
    bool performDrop();

    // Starts dragging the card's tile (edit mode only). The drag runs after the current event
    // has been handled, so no card is on the call stack while it runs.
    void beginDrag(TileCard* card);

    // Fresh tile ids; tests replace the generator.
    void setIdGenerator(std::function<QString()> newId) { newId_ = std::move(newId); }
    // Runs a started drag (QDrag::exec by default); tests replace it.
    void setDragRunner(DragRunner runner) { dragRunner_ = std::move(runner); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void editingChanged(bool editing);
    void draggingIDChanged(const QString& id);
    void showAddPickerChanged(bool show);
    // A drag starts or ends running (cards must stay while it runs).
    void dragRunningChanged(bool running);
    // A tile of a linked zone was clicked outside edit mode.
    void sectionRequested(velnor::ui::Section section);

private:
    void runDrag(QPointer<TileCard> card);

    dashboard::DashboardLayoutStore& store_;
    engine::SystemMonitor& monitor_;
    theme::ThemeService& theme_;
    QPointer<QWidget> host_;
    bool editing_ = false;
    bool showAddPicker_ = false;
    bool dragPending_ = false;
    QString dragging_;
    std::function<int()> slotsSource_;
    std::function<QString()> newId_;
    DragRunner dragRunner_;
};

}  // namespace velnor::ui
