#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "dashboard/DashboardModel.h"
#include "dashboard/TileCard.h"
#include "engine/Stats.h"
#include "platform/Clock.h"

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

// The dashboard: the wellness card on top, then the user's tiles packed into rows of one to
// three slots by the screen's width, all in one vertical scroll view. The tile list is loaded
// from the layout settings each time the screen comes into view, and every change is saved at
// once. The screen always opens scrolled to the top.
class DashboardView : public QWidget {
    Q_OBJECT
public:
    DashboardView(engine::SystemMonitor& monitor, engine::DeviceInfoService* deviceInfo,
                  theme::ThemeService& theme, insights::IntelligenceService& intelligence,
                  platform::UserDefaults& defaults,
                  platform::Clock& clock = platform::systemClock(), QWidget* parent = nullptr);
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
    QList<QList<TileCard*>> rowCards() const;
    QList<TileCard*> cards() const { return cards_; }
    QWidget* headerCard() const { return header_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // Shows the "Import Failed" alert with `message` (modal; OK closes it).
    void showImportError(const QString& message);

    // The screen's background: white in the light appearance, 0x161518 in the dark.
    static theme::ColorPair backgroundColor();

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

    engine::SystemMonitor& monitor_;
    engine::DeviceInfoService* deviceInfo_;
    theme::ThemeService& theme_;
    std::unique_ptr<dashboard::DashboardLayoutStore> layout_;

    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* header_ = nullptr;
    WellnessHeroCard* wellness_ = nullptr;
    QWidget* rowsHost_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;

    bool loaded_ = false;
    double containerWidth_ = 0;
    int packedSlots_ = 0;
    QString packedSizes_;
    QString builtVariants_;
    QList<dashboard::DashboardTile> visible_;  // the drawn tiles, in order; cards_ matches it
    QList<TileCard*> cards_;
    QList<QList<dashboard::DashboardTile>> rows_;
    QList<QList<int>> rowIndexes_;
    QList<QWidget*> rowWidgets_;
    bool hasBattery_ = true;
};

}  // namespace velnor::ui
