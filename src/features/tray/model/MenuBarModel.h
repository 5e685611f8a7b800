#pragma once

// What the tray panel shows about the machine, worked out again at each use from the sampling
// hub's current figures, the clock and the theme: the rows to show, a severity and tint per row,
// the header's status, the wellness rings and the one-line headline. Nothing here draws.

#include <QList>
#include <QString>
#include <array>

#include "engine/Stats.h"
#include "features/tray/model/MenuBarItem.h"
#include "theme/Color.h"
#include "theme/HealthGrading.h"
#include "theme/HealthStatus.h"

namespace velnor::engine {
class SystemMonitor;
}
namespace velnor::platform {
class Clock;
class UserDefaults;
}  // namespace velnor::platform
namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

// The hub's figures the panel judges, at one moment.
struct MenuBarFigures {
    theme::HealthInputs health;
    // user + system + nice of the processor.
    double busy = 0;
    // The estimated system power.
    double watts = 0;

    static MenuBarFigures from(const engine::SystemMonitor& hub, const platform::Clock& clock);
};

// One ring of the wellness card, outermost first.
struct MenuBarRing {
    double diameter = 0;  // points
    double value = 0;     // 0...1
    theme::HealthLevel level = theme::HealthLevel::nominal;
    bool isBattery = false;
    theme::ColorPair color;
};

// The judgements of one set of figures. Cheap to make; every call recomputes.
class MenuBarJudgement {
public:
    MenuBarJudgement(MenuBarFigures figures, const theme::ThemeService& theme);

    const MenuBarFigures& figures() const { return figures_; }
    const theme::HealthGrading& grading() const { return grading_; }

    // Whether the row's record has been read (the wellness row's always counts as read). A row
    // not read yet is calm and shows the placeholders of a figure not read.
    bool isRead(MenuBarItem item) const;
    // Whether the hub has a figure for the row: a battery, a volume (or the volumes not read
    // yet), a graphics reading.
    bool hasData(MenuBarItem item) const;
    // The rows of `order` that are neither hidden nor without data, in order (repeats kept).
    QList<MenuBarItem> visibleItems(const QList<MenuBarItem>& order,
                                    const QSet<MenuBarItem>& hidden) const;

    // 0 (calm) to 3 (critical).
    int severity(MenuBarItem item) const;
    // The row's colour: the theme's level colour of its severity; the battery row stays green
    // below 2.
    theme::ColorPair rowTint(MenuBarItem item) const;
    theme::HealthStatus headerStatus() const;
    // Whether the figures were measured over an interval. Before that the headline waits and the
    // header shows no status.
    bool isMeasured() const { return figures_.health.measured; }

    theme::HealthLevel loadLevel() const { return grading_.cpuLevel(); }
    theme::HealthLevel memoryLevel() const { return grading_.memoryLevel(); }
    theme::HealthLevel diskLevel() const { return grading_.storageLevel(); }
    theme::HealthLevel batteryLevel() const { return grading_.batteryLevel(); }
    QString healthHeadline() const;

    double loadValue() const { return grading_.cpuValue(); }
    double memoryValue() const { return grading_.memoryValue(); }
    // Battery health (else charge), or the first volume's fill without a battery.
    double thirdRingValue() const { return grading_.batteryValue(); }
    theme::ColorPair ringColor(theme::HealthLevel level, bool isBattery, double value) const;
    // Load, memory, then battery or storage.
    std::array<MenuBarRing, 3> rings() const;

private:
    MenuBarFigures figures_;
    const theme::ThemeService& theme_;
    theme::HealthGrading grading_;
};

// The panel's model: the two stored strings (read at each use, never written) and the judgements
// of the hub's figures now.
class MenuBarModel {
public:
    MenuBarModel(const engine::SystemMonitor& hub, const platform::UserDefaults& defaults,
                 const theme::ThemeService& theme, const platform::Clock& clock);

    const engine::SystemMonitor& hub() const { return hub_; }
    const theme::ThemeService& theme() const { return theme_; }

    // "menuBarItemOrder" (default empty) and "menuBarHiddenItems" (default "battery").
    QString orderRaw() const;
    QString hiddenRaw() const;

    // The judgements of the hub's current figures at the clock's now.
    MenuBarJudgement judge() const;

    bool hasData(MenuBarItem item) const { return judge().hasData(item); }
    QList<MenuBarItem> visibleItems() const;
    int severity(MenuBarItem item) const { return judge().severity(item); }
    theme::ColorPair rowTint(MenuBarItem item) const { return judge().rowTint(item); }
    theme::HealthStatus headerStatus() const { return judge().headerStatus(); }
    QString healthHeadline() const { return judge().healthHeadline(); }

private:
    const engine::SystemMonitor& hub_;
    const platform::UserDefaults& defaults_;
    const theme::ThemeService& theme_;
    const platform::Clock& clock_;
};

}  // namespace velnor::ui
