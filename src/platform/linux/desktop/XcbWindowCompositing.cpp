#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

#include "platform/gui/WindowCompositing.h"

namespace velnor::platform {

namespace {

// Asks the X server who owns the compositing manager's selection of the app's screen.
bool x11CompositingManagerRunning() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const QByteArray name =
        compositingSelectionName(QString::fromLocal8Bit(qgetenv("DISPLAY"))).toLatin1();
    const xcb_intern_atom_cookie_t atomCookie =
        xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData());
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, atomCookie, nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    // Only-if-exists: an atom nobody ever made has no owner either.
    if (selection == XCB_ATOM_NONE)
        return false;
    const xcb_get_selection_owner_cookie_t ownerCookie =
        xcb_get_selection_owner(connection, selection);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, ownerCookie, nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

class DesktopCompositing final : public WindowCompositing {
public:
    bool isCompositing() const override {
        return compositingFor(QGuiApplication::platformName(), x11CompositingManagerRunning);
    }
};

}  // namespace

std::unique_ptr<WindowCompositing> makeDesktopCompositing() {
    return std::make_unique<DesktopCompositing>();
}

}  // namespace velnor::platform
