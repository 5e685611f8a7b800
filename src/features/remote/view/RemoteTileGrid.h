#pragma once

// The tiles of the remote device page: one card per displayed tile key, each in a cell, packed
// into rows of one to three slots.

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/remote/model/RemoteTileLayout.h"
#include "features/remote/model/RemoteTileRules.h"
#include "features/remote/view/StackLayouts.h"
#include "kit/DragReorder.h"
#include "remote/RemoteDevice.h"
#include "theme/Color.h"

class QDrag;
class QDropEvent;
class QVariantAnimation;

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

class SoftTile;

namespace remotetiles {

// The MIME type a dragged tile carries besides its raw value as plain text. Only drags that carry
// it reorder tiles: text, files or images dragged in from elsewhere never move one.
inline constexpr char kTileMimeType[] = "application/x-velnor-remote-tile";

// A tile's content below its header for one layout; refresh() shows a record and histories in
// the card colour.
class TileContentView : public QWidget {
    Q_OBJECT
public:
    using Refresh =
        std::function<void(const remote::RemoteDeviceStats&, const remote::RemoteDeviceHistory&,
                           const theme::ColorPair&)>;
    TileContentView(remote::TileLayout layout, QWidget* parent = nullptr)
        : QWidget(parent), layout_(layout) {}
    remote::TileLayout tileLayout() const { return layout_; }
    void setRefresh(Refresh refresh) { refresh_ = std::move(refresh); }
    void refresh(const remote::RemoteDeviceStats& stats, const remote::RemoteDeviceHistory& history,
                 const theme::ColorPair& color) {
        if (refresh_)
            refresh_(stats, history, color);
    }

private:
    remote::TileLayout layout_;
    Refresh refresh_;
};

// The content of a key in a layout.
TileContentView* makeTileContent(remote::RTileKey key, remote::TileLayout layout);

// One tile's card: a 3-point strip in the card colour, the header with the status pill and the
// content, on the soft tile background of radius 14. The card colour is the tile colour, the
// thermal colour for the thermal tile. A new record changes the figures in place; a new style
// makes a new content.
class TileCard final : public QWidget {
    Q_OBJECT
public:
    TileCard(remote::RTileKey key, const theme::ThemeService* theme, QWidget* parent = nullptr);

    remote::RTileKey key() const { return key_; }
    void showRecord(const remote::RemoteDeviceStats& stats,
                    const remote::RemoteDeviceHistory& history, remote::TileStyleVariant style);

    // What the card shows now.
    remote::TileLayout tileLayout() const;
    theme::ColorPair cardColor() const { return color_; }
    remote::StatusBadge badge() const { return badge_; }
    TileContentView* content() const { return content_; }
    SoftTile* background() const { return tile_; }
    // The header row's rectangle in this widget.
    QRect headerRect() const;
    // The texts of the card, in reading order (header and content).
    QStringList texts() const;

private:
    remote::RTileKey key_;
    const theme::ThemeService* theme_;
    SoftTile* tile_;
    QWidget* strip_;
    struct Header;
    std::shared_ptr<Header> header_;
    QWidget* body_;
    TileContentView* content_ = nullptr;
    theme::ColorPair color_;
    remote::StatusBadge badge_;
};

// A tile's place in the grid: its card, and the look of a tile being dragged (45 % opacity, 97 %
// size about its centre, eased in and out over 0.15 s). Editing controls go over the card.
// The whole cell is a drag source and a drop target: a press that reaches the cell (not one on a
// control over the card) and moves the drag distance asks for a drag; tile drags entering the
// cell and dropped on it are reported. Drags without the tile MIME type are ignored.
class TileCell final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double draggedLook READ draggedLook WRITE setDraggedLook)
public:
    TileCell(remote::RTileKey key, const theme::ThemeService* theme, QWidget* parent = nullptr);

    remote::RTileKey key() const { return card_->key(); }
    TileCard* card() const { return card_; }
    // Whether the tile is being dragged; the look follows, animated.
    void setDragged(bool dragged);
    bool isDragged() const { return dragged_; }
    // 0 at rest, 1 fully in the dragged look.
    double draggedLook() const { return look_; }
    void setDraggedLook(double look);
    double shownOpacity() const { return 1 - 0.55 * look_; }
    double shownScale() const { return 1 - 0.03 * look_; }
    // The editing controls laid over the card (a child of the cell), when the page gives them.
    void setEditOverlay(QWidget* overlay);
    QWidget* editOverlay() const { return overlay_; }

    // Whether a drag event carries a tile of this screen.
    static bool isTileDrag(const QDropEvent& event);

signals:
    void dragRequested(velnor::remote::RTileKey key);
    void tileDragEntered(velnor::remote::RTileKey key);
    void tileDropped(velnor::remote::RTileKey key);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TileCard* card_;
    QPointer<QWidget> overlay_;
    DragGesture press_;
    bool dragged_ = false;
    double look_ = 0;
    QVariantAnimation* lookAnimation_;
};

}  // namespace remotetiles

// The grid of the page: the displayed tiles packed into rows of 1, 2 or 3 slots by the content
// width, 12 points between rows and tiles, all tiles of a row as tall as the tallest. Cells are
// kept per key: a poll updates the figures in place, and rows are rebuilt only when the packing
// changes.
class RemoteTileGrid final : public QWidget, public remote::VisualOverhang {
    Q_OBJECT
public:
    RemoteTileGrid(remote::RemoteTileLayout& layout, const theme::ThemeService* theme,
                   QWidget* parent = nullptr);

    // The width of the screen's content column (0 until measured: three slots).
    void setContainerWidth(double width);
    double containerWidth() const { return containerWidth_; }
    int slotsPerRow() const { return remote::gridSlotsPerRow(containerWidth_); }

    // Shows a record and the histories: packs the rows again and refreshes every card.
    void showRecord(const remote::RemoteDeviceStats& stats,
                    const remote::RemoteDeviceHistory& history);
    // Refreshes with the last record (a theme or layout change).
    void refresh();
    // Packs the rows again after the displayed tiles changed (reordered, added or removed):
    // only tiles coming into view are given the last record; the others show it already.
    void repack();
    bool hasRecord() const { return stats_.has_value(); }

    const QList<remote::TileRow>& rows() const { return rows_; }
    remotetiles::TileCell* cellFor(remote::RTileKey key) const { return cells_.value(key); }
    // How often the rows were built (a poll that changes nothing keeps them).
    int rowBuilds() const { return rowBuilds_; }
    // Called with every cell as it is made (the page lays its editing controls over it).
    void setCellSetup(std::function<void(remotetiles::TileCell*)> setup) {
        cellSetup_ = std::move(setup);
    }

    // Runs a started tile drag (QDrag::exec by default); tests replace it.
    void setDragRunner(DragRunner runner) { dragRunner_ = std::move(runner); }
    // Whether a tile drag is running: no cell is deleted meanwhile.
    bool isDragRunning() const { return dragRunning_; }
    // Whether the cell is gliding to a new place after a reorder.
    bool isGliding(remote::RTileKey key) const;

    QMargins visualOverhang() const override;

private:
    void buildRows(const QList<remote::TileRow>& rows, int perRow);
    void packRows();
    void applyDragging();
    void connectCell(remotetiles::TileCell* cell);
    void beginDrag(remote::RTileKey key);
    void runDrag(remote::RTileKey key);
    void dragEntered(remote::RTileKey key);
    void dropRetiredCells();

    remote::RemoteTileLayout& layout_;
    const theme::ThemeService* theme_;
    double containerWidth_ = 0;
    remote::StackLayout* column_ = nullptr;
    QList<remote::TileRow> rows_;
    int slots_ = 0;
    QHash<remote::RTileKey, remotetiles::TileCell*> cells_;
    std::optional<remote::RemoteDeviceStats> stats_;
    remote::RemoteDeviceHistory history_;
    int rowBuilds_ = 0;
    std::function<void(remotetiles::TileCell*)> cellSetup_;
    DragRunner dragRunner_;
    bool dragPending_ = false;
    bool dragRunning_ = false;
    // Set while a reorder is laid out: the cells glide to their new places.
    bool glide_ = false;
};

}  // namespace velnor::ui
