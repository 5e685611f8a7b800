#include <gtest/gtest.h>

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
