#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

#include "platform/gui/WindowCompositing.h"

using namespace velnor::platform;

TEST(WindowCompositingTest, WhichDesktopsComposite) {
    struct Case {
        const char* platform;
        bool managerRunning;
        bool compositing;
    };
    const Case cases[] = {
        {"wayland", false, true}, {"wayland-egl", false, true}, {"xcb", true, true},
        {"xcb", false, false},    {"offscreen", true, false},   {"linuxfb", true, false},
        {"", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        int asked = 0;
        const bool result = compositingFor(QString::fromLatin1(c.platform), [&] {
            ++asked;
            return c.managerRunning;
        });
        EXPECT_EQ(result, c.compositing);
        // The X server is asked on X11 only.
        EXPECT_EQ(asked, QLatin1String(c.platform) == QLatin1String("xcb") ? 1 : 0);
    }
    EXPECT_FALSE(compositingFor(QStringLiteral("xcb"), {}));
}

TEST(WindowCompositingTest, TheSelectionOfTheDisplaysScreen) {
    struct Case {
        const char* display;
        const char* selection;
    };
    const Case cases[] = {
        {":0", "_NET_WM_CM_S0"},        {":1.2", "_NET_WM_CM_S2"},
        {"host:10.1", "_NET_WM_CM_S1"}, {"[::1]:0.3", "_NET_WM_CM_S3"},
        {"", "_NET_WM_CM_S0"},          {":0.x", "_NET_WM_CM_S0"},
        {":0.-4", "_NET_WM_CM_S0"},     {":0.99999", "_NET_WM_CM_S0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(compositingSelectionName(QString::fromLatin1(c.display)),
                  QLatin1String(c.selection));
    }
}

// On a real X server (run under xvfb-run with QT_QPA_PLATFORM=xcb): no compositing manager at
// first; a client that takes the screen's compositing selection makes the answer yes, and its
// leaving makes it no again. Skipped on other platforms.
TEST(WindowCompositingTest, AsksTheXServerForTheSelectionsOwner) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        GTEST_SKIP() << "not on X11";
    const auto desktop = makeDesktopCompositing();
    EXPECT_FALSE(desktop->isCompositing());

    // A second connection plays the compositing manager.
    int screen = 0;
    xcb_connection_t* manager = xcb_connect(nullptr, &screen);
    ASSERT_EQ(xcb_connection_has_error(manager), 0);
    const xcb_setup_t* setup = xcb_get_setup(manager);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&it);
    const xcb_window_t window = xcb_generate_id(manager);
    xcb_create_window(manager, XCB_COPY_FROM_PARENT, window, it.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray name = QStringLiteral("_NET_WM_CM_S%1").arg(screen).toLatin1();
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        manager, xcb_intern_atom(manager, 0, uint16_t(name.size()), name.constData()), nullptr);
    ASSERT_NE(atom, nullptr);
    // Each change is followed by a round trip: the server has handled it before the app asks.
    const auto roundTrip = [manager] {
        std::free(xcb_get_input_focus_reply(manager, xcb_get_input_focus(manager), nullptr));
    };
    xcb_set_selection_owner(manager, window, atom->atom, XCB_CURRENT_TIME);
    roundTrip();
    EXPECT_TRUE(desktop->isCompositing());

    // The manager goes away.
    xcb_set_selection_owner(manager, XCB_NONE, atom->atom, XCB_CURRENT_TIME);
    roundTrip();
    EXPECT_FALSE(desktop->isCompositing());
    std::free(atom);
    xcb_disconnect(manager);
}
