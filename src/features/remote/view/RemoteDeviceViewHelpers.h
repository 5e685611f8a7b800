#pragma once

// Small pieces the device list's files build with.

#include <QString>
#include <QWidget>

#include "features/remote/view/RemoteScreenWidgets.h"
#include "kit/HardwareWidgets.h"
#include "remote/RemoteScreenRules.h"

namespace velnor::remote::deviceview {

// A widget that draws no background of its own.
inline QWidget* plain(QWidget* parent = nullptr) {
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(false);
    return w;
}

inline ui::hw::Tint toneTint(monitorscreen::Tone tone) {
    using monitorscreen::Tone;
    using ui::hw::Tint;
    switch (tone) {
        case Tone::primary:
            return Tint::primary();
        case Tone::secondary:
            return Tint::secondary();
        case Tone::tertiary:
            return Tint::tertiary();
        case Tone::green:
            return Tint::of(tones::green());
        case Tone::orange:
            return Tint::of(tones::orange());
        case Tone::red:
            return Tint::of(tones::red());
        case Tone::accent:
            return Tint::themed(QStringLiteral("accent"));
    }
    return Tint::secondary();
}

// A label of several lines, centred or at the leading edge, never cut.
inline ui::hw::TextLine* wrapping(const QString& text, const QFont& font, const ui::hw::Tint& tint,
                                  const theme::ThemeService* theme, Qt::Alignment alignment,
                                  QWidget* parent) {
    auto* line = new ui::hw::TextLine(text, font, tint, theme, parent);
    line->setWrap(true);
    line->setAlignment(alignment);
    return line;
}

}  // namespace velnor::remote::deviceview
