#pragma once

// Buttons filled with a colour under a white label, read from their pixels in each state they
// show: the fill beside the label and how far the label stands out from it (GUI test executables
// only).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <functional>
#include <string>

#include "kit/SoftTile.h"
#include "support/InkContrast.h"
#include "support/PlainGround.h"
#include "support/Screenshot.h"
#include "theme/Contrast.h"
#include "theme/ThemePalette.h"

namespace velnor::test {

// The palettes a control in a palette's colours is tried in: the built-in ones, a custom one of a
// strong colour, and custom ones of a light and of a near-black colour (the ends where a colour
// has the least room to darken or to lighten in).
inline QList<theme::ThemePalette> trialPalettes() {
    QList<theme::ThemePalette> palettes = theme::builtInPalettes();
    const auto custom = [&palettes](const char* name, quint32 anchor) {
        palettes.append(
            theme::ThemePalette::custom(QStringLiteral("custom-%1").arg(palettes.size()),
                                        QString::fromLatin1(name), theme::Color::fromHex(anchor)));
    };
    custom("Raspberry", 0xC2185B);
    custom("Lemon", 0xFFEB3B);
    custom("Ink", 0x0A1030);
    return palettes;
}

enum class ButtonState { rest, hovered, pressed };

inline const char* stateName(ButtonState state) {
    switch (state) {
        case ButtonState::rest:
            return "rest";
        case ButtonState::hovered:
            return "hovered";
        case ButtonState::pressed:
            return "pressed";
    }
    return "";
}

// Puts `button` in `state`: the pointer over it (as the pointer's arrival tells it) or held down.
inline void putInState(QAbstractButton& button, ButtonState state) {
    button.setDown(state == ButtonState::pressed);
    const bool over = state == ButtonState::hovered;
    button.setAttribute(Qt::WA_UnderMouse, over);
    if (over) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
    }
}

struct FilledRead {
    QColor fill;   // beside the label, at its leading end
    QColor label;  // the label's ink at its fullest
    double ratio;  // the label on the fill, at whichever end of the button it stands out least
};

// The button whose inside (clear of its rounded ends and any focus ring's room) is `inside` in
// `image`: the fill at the middle of its leading and trailing edges (a gradient's ends), the
// label's ink against them.
inline FilledRead readFilled(const QImage& image, const QRect& inside) {
    const InkContrast read = inkContrast(image, inside);
    const int y = inside.center().y();
    const QColor leading = image.pixelColor(inside.left(), y);
    const QColor trailing = image.pixelColor(inside.right(), y);
    const auto on = [&](const QColor& fill) {
        return theme::contrastRatio(theme::rgbaComponents(read.ink), theme::rgbaComponents(fill));
    };
    return {leading, read.ink, std::min(on(leading), on(trailing))};
}

// How far two fills stand apart in lightness.
inline double fillRatio(const QColor& a, const QColor& b) {
    return theme::contrastRatio(theme::rgbaComponents(a), theme::rgbaComponents(b));
}

// The least a state's fill stands apart from rest, and the least its label needs.
inline double leastStateStep(ButtonState state) {
    return state == ButtonState::pressed ? 1.25 : 1.09;
}

inline std::string describe(const FilledRead& read) {
    return read.label.name().toStdString() + " on " + read.fill.name().toStdString();
}

// A filled button to try: made in a palette for an appearance, read `inset` inside its edges
// (clear of its rounded ends and any focus ring's room), in the states it shows beside rest; with
// a `screenshot` name, pictured in every palette (rows) and state (columns), light and dark.
struct FilledButtonCase {
    const char* what;
    std::function<QAbstractButton*(const theme::ThemePalette& palette, bool dark)> make;
    int inset;
    QList<ButtonState> states;
    const char* screenshot = nullptr;
};

// On a card, in every palette of trialPalettes(), light and dark: the label reads at 4.5:1 at rest
// and in each state, and each state's fill stands apart from rest by leastStateStep.
inline void expectFilledStatesShowAndRead(const FilledButtonCase& c) {
    const QSize cell(360, 80);
    const QList<theme::ThemePalette> palettes = trialPalettes();
    for (const bool dark : {false, true}) {
        QImage sheet(cell.width() * int(c.states.size() + 1), cell.height() * int(palettes.size()),
                     QImage::Format_ARGB32);
        QPainter painter(&sheet);
        for (int row = 0; row < palettes.size(); ++row) {
            const theme::ThemePalette& palette = palettes[row];
            PlainGround ground(ui::softTileFill());
            auto* layout = new QHBoxLayout(&ground);
            QAbstractButton* button = c.make(palette, dark);
            layout->addWidget(button);
            int column = 0;
            const auto read = [&](ButtonState state) {
                putInState(*button, state);
                const QImage image = renderWidget(ground, cell, dark);
                painter.drawImage(column++ * cell.width(), row * cell.height(), image);
                const QRect inside = QRect(button->mapTo(&ground, QPoint()), button->size())
                                         .adjusted(c.inset, c.inset, -c.inset, -c.inset);
                return readFilled(image, inside);
            };
            const std::string where = std::string(c.what) + " " + palette.name.toStdString() +
                                      (dark ? " dark" : " light");
            const FilledRead rest = read(ButtonState::rest);
            EXPECT_GE(rest.ratio, 4.5) << where << " at rest " << describe(rest);
            for (const ButtonState state : c.states) {
                const FilledRead shown = read(state);
                EXPECT_GE(fillRatio(shown.fill, rest.fill), leastStateStep(state))
                    << where << " " << stateName(state) << " " << shown.fill.name().toStdString()
                    << " against " << rest.fill.name().toStdString();
                EXPECT_GE(shown.ratio, 4.5)
                    << where << " " << stateName(state) << " " << describe(shown);
            }
        }
        painter.end();
        if (c.screenshot)
            saveScreenshot(sheet, QString::fromLatin1(c.screenshot) +
                                      (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
    }
}

}  // namespace velnor::test
