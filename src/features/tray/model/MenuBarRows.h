#pragma once

#include <limits>

// The texts, figures and colours of each row of the tray panel, from the hub's figures and the
// panel's judgements. Nothing here draws.

#include <QString>

#include "engine/Stats.h"
#include "features/tray/model/MenuBarModel.h"
#include "theme/Color.h"
#include "theme/Formatters.h"
#include "zones/TileRules.h"

namespace velnor::engine {
class SystemMonitor;
}

namespace velnor::ui {

// What one row shows. Metric rows (cpu, memory, gpu, disk, battery, energy) use symbol, title,
// value, bar and detail; the network row uses symbol, title, value (the connection word),
// connected and the two rates; the thermal row uses symbol, title and value (the state word);
// the wellness card uses none of them.
struct MenuBarRowContent {
    QString symbol;
    QString title;
    QString value;
    double bar = 0;  // 0...1
    QString detail;  // empty: no detail line
    bool connected = true;
    QString downloadRate;
    QString uploadRate;
    // The numbers behind `value` (metric rows) and the rates (the network row), so the figures
    // roll up or down; not a number where the row shows a word.
    double figure = std::numeric_limits<double>::quiet_NaN();
    double download = 0;
    double upload = 0;
    theme::ColorPair tint;
    // Two figures that are both not a number count as the same.
    bool operator==(const MenuBarRowContent& other) const;
};

// A row whose record has not been read yet shows notReadRowContent.
MenuBarRowContent menuBarRowContent(MenuBarItem item, const MenuBarJudgement& judgement,
                                    const engine::SystemMonitor& hub, theme::ByteUnits units);
// The row before its record has been read: the symbol, title and tint of `heading` (the row as
// the empty record gives it; the battery's and the network's symbols are their rows' neutral
// ones, not the empty record's low charge or offline mark), "—" for the value ("Sampling…" for
// the network's connection, "—" for its rates) and "Sampling…" as the detail line.
MenuBarRowContent notReadRowContent(MenuBarItem item, const MenuBarRowContent& heading);

// First letter upper case, the rest lower case ("wifi" -> "Wifi", "charging" -> "Charging").
QString capitalisedRaw(const QString& raw);
// The battery's symbol: charging shows the bolt, otherwise a step of the level.
QString batterySymbol(const engine::BatteryStats& battery);
// Time to empty, else time to full, else the state word.
QString batteryDetail(const engine::BatteryStats& battery);
// Time to full while charging, else the adapter's rating, else whether the power is measured.
QString energyDetail(const engine::BatteryStats& battery, bool powerMeasured);
// "%.1f W" in the C locale.
QString wattsText(double watts);
// The thermal state's word, shared with the dashboard.
using theme::thermalWord;
// The symbol of a connection type.
using tiles::connectionSymbol;

}  // namespace velnor::ui
