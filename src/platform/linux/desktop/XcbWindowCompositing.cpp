#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

#include "platform/gui/WindowCompositing.h"
#include "platform/linux/desktop/DBusTrayHostWatch.h"

namespace velnor::platform {

namespace {

// The atom named `name`, XCB_ATOM_NONE while no client has made it yet (only-if-exists: an
// atom nobody ever made has no owner either).
xcb_atom_t existingAtom(xcb_connection_t* connection, const QByteArray& name) {
    const xcb_intern_atom_cookie_t atomCookie =
        xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData());
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, atomCookie, nullptr);
    if (!atom)
        return XCB_ATOM_NONE;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    return selection;
}

// The selection of the app's screen that a manager of the kind `prefix` ("_NET_WM_CM_S",
// "_NET_SYSTEM_TRAY_S") holds.
QByteArray screenSelectionName(const QString& prefix) {
    QString name = compositingSelectionName(QString::fromLocal8Bit(qgetenv("DISPLAY")));
    name.replace(QStringLiteral("_NET_WM_CM_S"), prefix);
    return name.toLatin1();
}

// Asks the X server who owns the selection `name` of the app's screen. The selection's atom is
// asked for once it exists: an atom keeps its number for as long as the server runs, and the
// display does not change in a process.
bool x11SelectionOwned(const QString& prefix, xcb_atom_t& selection) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    if (selection == XCB_ATOM_NONE)
        selection = existingAtom(connection, screenSelectionName(prefix));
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
        return compositingFor(QGuiApplication::platformName(), [this] {
            return x11SelectionOwned(QStringLiteral("_NET_WM_CM_S"), selection_);
        });
    }

private:
    mutable xcb_atom_t selection_ = XCB_ATOM_NONE;
};

}  // namespace

std::unique_ptr<WindowCompositing> makeDesktopCompositing() {
    return std::make_unique<DesktopCompositing>();
}

bool x11SystemTrayRunning() {
    xcb_atom_t selection = XCB_ATOM_NONE;
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           x11SelectionOwned(QStringLiteral("_NET_SYSTEM_TRAY_S"), selection);
}

}  // namespace velnor::platform
