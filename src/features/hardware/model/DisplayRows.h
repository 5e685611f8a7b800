#pragma once

#include <QString>

#include "platform/Displays.h"

namespace velnor::screens {

// What the Attached Displays section shows of one screen.
struct DisplayRow {
    QString name;
    bool builtIn = false;
    bool isMain = false;
    QString detail;  // "3024 × 1964  ·  120 Hz  ·  2× scale"

    QString symbol() const;
};

// The screen's name: its manufacturer and model when the screen reports them, else the
// connector's name.
QString displayName(const platform::DisplayScreen& screen);
// A panel built into the machine: an eDP, LVDS or DSI connector, or a name that says so.
bool isBuiltInDisplay(const platform::DisplayScreen& screen);
// A pixel count: the size in device-independent pixels times the scale, the fraction dropped;
// "—" when that is no whole number a screen can have.
QString pixelText(double points, double scale);
DisplayRow displayRow(const platform::DisplayScreen& screen);

}  // namespace velnor::screens
