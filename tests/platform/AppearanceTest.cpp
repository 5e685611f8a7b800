/*
 * Feeds desktop settings, each a namespace, key and value, through PortalAppearanceSource and
 * reads the resulting scheme and motion from the Appearance it updates. A separate test checks
 * which glyph each symbol name maps to.
 */
#include <gtest/gtest.h>

#include <QDBusVariant>
#include <QSignalSpy>

#include "platform/gui/Appearance.h"
#include "platform/gui/Symbols.h"
#include "platform/linux/desktop/PortalAppearanceSource.h"

using namespace velnor::platform;

TEST(AppearanceTest, PortalValuesDriveSchemeAndMotion) {
    Appearance a;
    PortalAppearanceSource source(a, /*fallbackDark=*/false);
    QSignalSpy dark(&a, &Appearance::isDarkChanged);
    struct Case {
        QString ns, key;
        QVariant value;
        bool isDark, reduce;
    };
    // The cases run in order on one Appearance, so each starts from the state the previous one
    // left.
    const Case cases[] = {
        {"org.freedesktop.appearance", "color-scheme", QVariant::fromValue(QDBusVariant(1u)), true,
         false},
        {"org.freedesktop.appearance", "color-scheme", 0u, true, false},  // no preference keeps it
        {"org.freedesktop.appearance", "color-scheme", 2u, false, false},
        {"org.freedesktop.appearance", "color-scheme", QString("garbage"), false, false},
        {"org.gnome.desktop.interface", "enable-animations", false, false, true},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", 1.0, false, false},
    };
    for (const Case& c : cases) {
        source.applySetting(c.ns, c.key, c.value);
        EXPECT_EQ(a.isDark(), c.isDark) << c.key.toStdString();
        EXPECT_EQ(a.reduceMotion(), c.reduce) << c.key.toStdString();
    }
    // Two changes in six settings: 1 turns dark on and 2 turns it off. The 0 keeps dark, and the
    // unreadable value arrives when the scheme is already light.
    EXPECT_EQ(dark.count(), 2);
}

TEST(SymbolsTest, KnownNamesAndFallback) {
    EXPECT_TRUE(Symbols::fontLoaded());
    EXPECT_EQ(Symbols::glyph("cpu").unicode(), 0xE322);
    EXPECT_EQ(Symbols::glyph("info.circle.fill").unicode(), 0xE88E);
    EXPECT_EQ(Symbols::glyph("rectangle.3.group").unicode(), 0xE871);
    EXPECT_FALSE(Symbols::isKnown("../../etc/passwd"));
    // An unknown name gets a fixed fallback glyph, not an empty character.
    EXPECT_EQ(Symbols::glyph("no.such.symbol").unicode(), 0xE8FD);
    EXPECT_EQ(Symbols::font(13).pixelSize(), 13);
}
