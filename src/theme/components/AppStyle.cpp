/*
 * Puts the application on Fusion with a palette chosen by the light or dark appearance, and
 * replaces that palette whenever the appearance changes. applyAppStyle does the set-up and makes
 * one lasting connection; appPalette builds the colours from scratch for each call. The accent is
 * read while building, so a palette already set keeps the accent it was built with until the next
 * one is set.
 */
#include "theme/components/AppStyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

#include "platform/gui/Appearance.h"
#include "theme/components/KitColors.h"

namespace velnor::ui {

QPalette appPalette(bool dark) {
    QPalette p;
    // Writes the active, inactive and disabled groups together. The setDisabled calls must
    // therefore come after these, or their greys would be overwritten.
    auto set = [&p](QPalette::ColorRole role, const QColor& c) {
        p.setColor(QPalette::All, role, c);
    };
    auto setDisabled = [&p](QPalette::ColorRole role, const QColor& c) {
        p.setColor(QPalette::Disabled, role, c);
    };
    // One accent serves selection and links. Visited links shift away from the background: lighter
    // on dark, darker on light.
    const QColor accentColor = appAccentColor().toQColor(dark);
    if (dark) {
        // Base is a little lighter than the window here, as in the light branch, so input fields
        // and lists stand out from their surroundings.
        const QColor window(0x1E, 0x1E, 0x21);
        const QColor base(0x26, 0x25, 0x29);
        const QColor text(0xF2, 0xF2, 0xF4);
        set(QPalette::Window, window);
        set(QPalette::WindowText, text);
        set(QPalette::Base, base);
        set(QPalette::AlternateBase, QColor(0x2C, 0x2B, 0x30));
        set(QPalette::ToolTipBase, QColor(0x33, 0x32, 0x37));
        set(QPalette::ToolTipText, text);
        set(QPalette::PlaceholderText, QColor(0x8E, 0x8E, 0x93));
        set(QPalette::Text, text);
        set(QPalette::Button, QColor(0x32, 0x31, 0x36));
        set(QPalette::ButtonText, text);
        set(QPalette::BrightText, Qt::white);
        set(QPalette::Light, QColor(0x48, 0x47, 0x4D));
        set(QPalette::Midlight, QColor(0x3A, 0x39, 0x3F));
        set(QPalette::Mid, QColor(0x2A, 0x29, 0x2E));
        set(QPalette::Dark, QColor(0x15, 0x15, 0x17));
        set(QPalette::Shadow, Qt::black);
        set(QPalette::Highlight, accentColor);
        set(QPalette::HighlightedText, Qt::white);
        set(QPalette::Link, accentColor);
        set(QPalette::LinkVisited, accentColor.lighter(120));
        // Disabled text is dimmed, and the disabled selection below turns grey instead of keeping
        // the accent, so an inactive control does not look live.
        setDisabled(QPalette::WindowText, QColor(0x6C, 0x6C, 0x71));
        setDisabled(QPalette::Text, QColor(0x6C, 0x6C, 0x71));
        setDisabled(QPalette::ButtonText, QColor(0x6C, 0x6C, 0x71));
        setDisabled(QPalette::Highlight, QColor(0x4A, 0x4A, 0x50));
    } else {
        // From Light through Midlight, Mid and Dark to Shadow the colours grow darker, as they do
        // in the dark branch. Keep that order when changing values, because styles shade edges and
        // grooves with these roles.
        const QColor window(0xF5, 0xF5, 0xF7);
        const QColor text(0x1D, 0x1D, 0x1F);
        set(QPalette::Window, window);
        set(QPalette::WindowText, text);
        set(QPalette::Base, Qt::white);
        set(QPalette::AlternateBase, QColor(0xF2, 0xF2, 0xF5));
        set(QPalette::ToolTipBase, Qt::white);
        set(QPalette::ToolTipText, text);
        set(QPalette::PlaceholderText, QColor(0x8E, 0x8E, 0x93));
        set(QPalette::Text, text);
        set(QPalette::Button, QColor(0xFB, 0xFB, 0xFD));
        set(QPalette::ButtonText, text);
        set(QPalette::BrightText, Qt::white);
        set(QPalette::Light, Qt::white);
        set(QPalette::Midlight, QColor(0xEC, 0xEC, 0xEF));
        set(QPalette::Mid, QColor(0xC7, 0xC7, 0xCC));
        set(QPalette::Dark, QColor(0xA1, 0xA1, 0xA6));
        set(QPalette::Shadow, QColor(0x60, 0x60, 0x66));
        set(QPalette::Highlight, accentColor);
        set(QPalette::HighlightedText, Qt::white);
        set(QPalette::Link, accentColor);
        set(QPalette::LinkVisited, accentColor.darker(120));
        setDisabled(QPalette::WindowText, QColor(0xA1, 0xA1, 0xA6));
        setDisabled(QPalette::Text, QColor(0xA1, 0xA1, 0xA6));
        setDisabled(QPalette::ButtonText, QColor(0xA1, 0xA1, 0xA6));
        setDisabled(QPalette::Highlight, QColor(0xC7, 0xC7, 0xCC));
    }
    return p;
}

void applyAppStyle(QApplication& app) {
    bindThemeToAppearance();
    // The factory returns null for a style it does not know, in which case the current style
    // stays. The application takes ownership of the style it is given.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    auto& appearance = platform::Appearance::instance();
    // Set explicitly so that widgets get these colours and not the style's standard palette.
    app.setPalette(appPalette(appearance.isDark()));
    // Kept across calls so that a repeated call does not connect twice and repaint twice per
    // change. It tests false before the first connection, and again once the application object it
    // was tied to is gone.
    static QMetaObject::Connection follow;
    if (!follow) {
        follow = QObject::connect(&appearance, &platform::Appearance::isDarkChanged, &app,
                                  [&app](bool dark) {
                                      // Uses the value carried by the signal, so the palette
                                      // matches the change being announced.
                                      app.setPalette(appPalette(dark));
                                      // Custom-painted widgets resolve their colours at paint
                                      // time; make sure every one of them paints again.
                                      for (QWidget* w : QApplication::allWidgets())
                                          w->update();
                                  });
    }
}

}  // namespace velnor::ui
