#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "engine/Stats.h"
#include "features/dashboard/view/TileTransition.h"
#include "kit/TileCard.h"
#include "platform/Clock.h"
#include "zones/DashboardModel.h"
#include "zones/Section.h"

class QScrollArea;
class QVBoxLayout;

namespace velnor::engine {
class SystemMonitor;
class DeviceInfoService;
}  // namespace velnor::engine
namespace velnor::insights {
class IntelligenceService;
}
namespace velnor::platform {
class WindowCompositing;
class UserDefaults;
class Clock;
}  // namespace velnor::platform
namespace velnor::theme {
class ThemeService;
}
namespace velnor::dashboard {
class DashboardLayoutStore;
}

namespace velnor::ui {

class WellnessHeroCard;
class DashboardEditor;
class DashboardEditBar;
class HiddenTilesStrip;

// The dashboard: the wellness card on top, then the user's tiles packed into rows of one to
// three slots by the screen's width, all in one vertical scroll view. The tile list is loaded
// from the layout settings each time the screen comes into view, and every change is saved at
// once. The screen always opens scrolled to the top.
class DashboardView : public QWidget {
    Q_OBJECT
public:
    DashboardView(engine::SystemMonitor& monitor, engine::DeviceInfoService* deviceInfo,
                  theme::ThemeService& theme, insights::IntelligenceService& intelligence,
                  platform::UserDefaults& defaults, platform::Clock& clock,
                  TileContentBuilder contents = {}, QWidget* parent = nullptr);
    ~DashboardView() override;

    dashboard::DashboardLayoutStore& layout() { return *layout_; }
    const QList<dashboard::DashboardTile>& tiles() const;
    // Whether the tiles have been loaded (the screen has been shown at least once).
    bool hasLoaded() const { return loaded_; }

    // The measured width (of the scroll area, scroll bar included); 0 until measured.
    double containerWidth() const { return containerWidth_; }
    int slotsPerRow() const;
    // The tiles as packed into rows now, and their cards in the same shape.
    const QList<QList<dashboard::DashboardTile>>& rows() const { return rows_; }
    // Cards exist only for the rows near the visible part of the screen (all of them in layouts
    // of up to kBuildAllTiles tiles); a tile without a card has nullptr here.
    QList<QList<TileCard*>> rowCards() const;
    QList<TileCard*> cards() const { return cards_; }
    // The rows that have widgets now, by row index.
    QList<int> builtRows() const;
    // The height of all rows, in the rows host's coordinates.
    int rowsHeight() const { return rowsHeight_; }
    QWidget* rowsHost() const { return rowsHost_; }
    // While held, rows may be built but none is torn down (a drag is running, say).
    void setHoldCards(bool hold);

    // Layouts up to this size build every card at once.
    static constexpr int kBuildAllTiles = 64;
    QWidget* headerCard() const { return header_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // Edit mode (entered and left only with the Edit/Done button; nothing of it is stored), the
    // tile being dragged (empty when none) and the add popover.
    bool isEditing() const;
    void toggleEditing();
    QString draggingID() const;
    bool showAddPicker() const;
    DashboardEditor& editor() const { return *editor_; }
    // The bar above the scroll area with the layout menu, the add button and Edit/Done.
    DashboardEditBar* editBar() const { return editBar_; }
    // Whether the desktop composites windows: the Add Widget popover is shaped by it.
    void setWindowCompositing(const platform::WindowCompositing* compositing);
    // Between the header card and the rows; shown only in edit mode with a zone hidden.
    HiddenTilesStrip* hiddenTilesStrip() const { return strip_; }

    // The screen's background: white in the light appearance, 0x161518 in the dark.
    static theme::ColorPair backgroundColor();

signals:
    // A linked tile was clicked outside edit mode.
    void sectionRequested(velnor::ui::Section section);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void loadTiles();
    void measure();
    void rebuildCards();
    void repack();
    void scrollToTop();
    TileEnvironment environment() const;
    // The one place a tile's card is made.
    TileCard* makeCard(qsizetype index);
    void dropCard(qsizetype index);
    void dropRow(int row);
    void buildRow(int row);
    // Row heights at the host's width, tops, the host's height and the placed rows.
    void layoutRows();
    // Builds the rows near the viewport and tears down those far from it.
    void updateBuiltRows();
    void scheduleLayout();
    // After a card's refresh: when its row's height no longer fits what it shows (a list that
    // came or grew), the rows are placed again at once, so no frame draws it squeezed into the
    // height it had.
    void placeRowOf(const QWidget& card);
    // A change of the tiles, their styles or widths is shown as a short glide: the cards are
    // pictured before the change and the pictures moved to the cards' new places after it.
    void prepareTransition();
    void startTransition();
    int estimateHeight(qsizetype index, int width);
    int rowWidth(int row, qsizetype position, int hostWidth) const;

    // Makes each tile's content (the app's zone tiles; none gives every tile its simplest one).
    TileContentBuilder contents_;
    engine::SystemMonitor& monitor_;
    engine::DeviceInfoService* deviceInfo_;
    theme::ThemeService& theme_;
    std::unique_ptr<dashboard::DashboardLayoutStore> layout_;

    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* header_ = nullptr;
    WellnessHeroCard* wellness_ = nullptr;
    QWidget* rowsHost_ = nullptr;
    DashboardEditor* editor_ = nullptr;
    DashboardEditBar* editBar_ = nullptr;
    HiddenTilesStrip* strip_ = nullptr;

    bool loaded_ = false;
    double containerWidth_ = 0;
    int packedSlots_ = 0;
    QString packedSizes_;
    QString builtVariants_;
    QList<dashboard::DashboardTile> visible_;  // the drawn tiles, in order; cards_ matches it
    QList<TileCard*> cards_;
    QList<QList<dashboard::DashboardTile>> rows_;
    QList<QList<int>> rowIndexes_;
    QList<int> spans_;            // per drawn tile, capped at the row
    QList<QWidget*> rowWidgets_;  // per row; nullptr while the row has no widget
    QList<int> rowHeights_;
    QList<int> rowTops_;
    int rowsHeight_ = 0;
    int laidOutWidth_ = -1;
    bool layoutPending_ = false;
    bool holdCards_ = false;
    QList<TileSnapshot> transitionBefore_;
    bool transitionPending_ = false;
    bool loadingTiles_ = false;
    QPointer<TileTransitionLayer> transition_;
    // Measured card heights by zone, style and width, for rows without widgets.
    QHash<QString, int> heightCache_;
    bool hasBattery_ = true;
};

}  // namespace velnor::ui
