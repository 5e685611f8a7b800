#pragma once

#include <QSizeF>
#include <QString>
#include <vector>

namespace velnor::platform {

// One screen attached to the machine, as the window system describes it.
struct DisplayScreen {
    QString connector;     // the output's name: "eDP-1", "HDMI-A-1", "DP-3"
    QString manufacturer;  // from the screen's EDID; empty when unknown
    QString model;         // from the screen's EDID; empty when unknown
    QSizeF size;           // in device-independent pixels
    double devicePixelRatio = 1;
    double refreshRate = 0;  // Hz
    bool isMain = false;     // the main window is on it
};

// The screens attached now. Read when asked; nothing is watched.
class Displays {
public:
    virtual ~Displays() = default;
    // Every screen in the window system's order; `mainScreenName` names the connector the main
    // window is on (empty: none is main).
    virtual std::vector<DisplayScreen> screens(const QString& mainScreenName) const = 0;
};

}  // namespace velnor::platform
