#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace velnor::platform {

// Whether the desktop composites windows, so that a window may leave pixels transparent (round
// corners, a popover's arrow). Without a compositing manager those pixels show black: such
// windows must be opaque and take their shape from a mask instead.
class WindowCompositing {
public:
    virtual ~WindowCompositing() = default;
    // Asked each time a shaped window opens (a compositing manager may come or go meanwhile).
    virtual bool isCompositing() const = 0;
};

// The rule behind the desktop's answer, for the Qt platform named `platformName`: Wayland always
// composites; on X11 (xcb) `x11HasManager` says whether a compositing manager holds the screen's
// _NET_WM_CM_S<n> selection; any other platform (offscreen, a frame buffer) is taken as not
// compositing, so windows stay opaque.
bool compositingFor(const QString& platformName, const std::function<bool()>& x11HasManager);

// The name of the selection a compositing manager of the X display `display` (a DISPLAY value
// such as ":0" or "host:1.2") holds: "_NET_WM_CM_S" followed by the screen number (0 when the
// value names none or cannot be read).
QString compositingSelectionName(const QString& display);

// The running desktop's answer (GUI thread only).
std::unique_ptr<WindowCompositing> makeDesktopCompositing();

}  // namespace velnor::platform
