// Labels on the kit's buttons read at 4.5:1, measured from the pixels they are painted in: grey
// and red ones on each of the kit's surfaces, the confirmation sheet's destructive buttons, at
// rest and under the pointer, light and dark; white ones on a button filled with a palette's
// accent in each state it shows, the state showing too.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <functional>

#include "kit/ConfirmationSheet.h"
#include "kit/KitColors.h"
#include "kit/SettingsKit.h"
#include "kit/SoftTile.h"
#include "kit/StorageControls.h"
#include "kit/TextColors.h"
#include "support/FilledButtons.h"
#include "support/InkContrast.h"
#include "support/PlainGround.h"
#include "support/Screenshot.h"
#include "theme/ThemePalette.h"

using namespace velnor;
using namespace velnor::ui;

namespace {

void hover(QWidget& button) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
}

// The button's inside, clear of its rounded corners, in the picture of `root`.
QRect inside(const QWidget& button, const QWidget& root, int inset) {
    return QRect(button.mapTo(&root, QPoint()), button.size())
        .adjusted(inset, inset, -inset, -inset);
}

}  // namespace

// A grey button's label reads on each of the kit's surfaces, at rest and under the pointer, light
// and dark: a bordered destructive one's red on its capsule (Settings' "Sign Out") and a plain
// one's grey ("Later").
TEST(ReadableLabelsTest, AGreyButtonsLabelReadsOnEverySurface) {
    struct Case {
        const char* text;
        settings::KitButton::Style style;
    };
    for (const Case& c : {Case{"Sign Out", settings::KitButton::Style::borderedDestructive},
                          Case{"Later", settings::KitButton::Style::plain}}) {
        for (const theme::ColorPair& surface : textSurfaces()) {
            for (const bool hovered : {false, true}) {
                for (const bool dark : {false, true}) {
                    test::PlainGround ground(surface);
                    auto* row = new QHBoxLayout(&ground);
                    auto* button = new settings::KitButton(QString::fromLatin1(c.text), c.style,
                                                           settings::KitButton::Size::small);
                    row->addWidget(button);
                    if (hovered)
                        hover(*button);
                    const QImage image = test::renderWidget(ground, QSize(160, 50), dark);
                    const test::InkContrast read =
                        test::inkContrast(image, inside(*button, ground, 3));
                    EXPECT_GE(read.ratio, 4.5)
                        << c.text << " on " << theme::hexString(surface.resolve(dark)).toStdString()
                        << " hovered " << hovered << (dark ? " dark " : " light ")
                        << read.ink.name().toStdString() << " on "
                        << read.ground.name().toStdString();
                }
            }
        }
    }
}

TEST(ReadableLabelsTest, TheSheetsDestructiveLabelsReadOnTheirButtons) {
    for (const bool hovered : {false, true}) {
        for (const bool dark : {false, true}) {
            QWidget window;
            window.setAttribute(Qt::WA_DontShowOnScreen);
            window.resize(700, 500);
            auto* requester = new QWidget(&window);
            requester->setGeometry(0, 0, 700, 500);
            window.show();
            ConfirmationSheet* sheet = askConfirmation(
                requester, QStringLiteral("Quit Safari?"), QStringLiteral("Quit sends SIGTERM."),
                {{QStringLiteral("Quit"), SheetAction::Role::destructive},
                 {QStringLiteral("Force Quit"), SheetAction::Role::destructive},
                 {QStringLiteral("Cancel"), SheetAction::Role::cancel}},
                {});
            if (hovered)
                hover(*sheet->button(0));
            const QImage image = test::renderWidget(window, QSize(700, 500), dark);
            for (const int index : {0, 1}) {
                // Clear of the focus ring's room and the rounded corners.
                const test::InkContrast read =
                    test::inkContrast(image, inside(*sheet->button(index), window, 6));
                EXPECT_GE(read.ratio, 4.5)
                    << "button " << index << " hovered " << hovered << (dark ? " dark " : " light ")
                    << read.ink.name().toStdString() << " on " << read.ground.name().toStdString();
            }
        }
    }
}

// The kit's buttons filled with a palette's accent under a white label ("Scan" and "Rescan" of
// the storage views, Settings' prominent buttons, a sheet's default button): under the pointer
// and pressed the fill moves visibly from its look at rest (a luminance ratio of 1.09 and 1.25 at
// least) and the label reads at 4.5:1 in every state, in every palette, light and dark.
TEST(ReadableLabelsTest, AFilledButtonShowsEachStateAndItsLabelReadsInEveryPalette) {
    using test::ButtonState;
    const test::FilledButtonCase cases[] = {
        {"storage button",
         [](const theme::ThemePalette& palette, bool) {
             auto* button = new storageui::StorageButton(
                 storageui::StorageButton::Look::prominent, QStringLiteral("play.fill"),
                 QStringLiteral("Rescan"),
                 {storageui::font::make(12, QFont::DemiBold), 10, 12, 6, 5});
             button->setTint(palette.accent());
             return button;
         },
         3,
         {ButtonState::hovered, ButtonState::pressed},
         "storage-button-states"},
        {"prominent settings button",
         [](const theme::ThemePalette& palette, bool) {
             auto* button = new settings::KitButton(QStringLiteral("Sign In"),
                                                    settings::KitButton::Style::prominent,
                                                    settings::KitButton::Size::regular);
             button->setTint(palette.accent());
             return button;
         },
         3,
         {ButtonState::hovered, ButtonState::pressed}},
        {"default sheet button",
         [](const theme::ThemePalette& palette, bool dark) {
             auto* button = new SheetButton(QStringLiteral("Done"), SheetAction::Role::normal);
             button->setDefault(true);
             // The accent a window that follows the palette hands its controls.
             QPalette colors;
             colors.setColor(QPalette::Highlight, test::pairColor(palette.accent(), dark));
             button->setPalette(colors);
             return button;
         },
         6,
         {ButtonState::pressed}},
    };
    for (const test::FilledButtonCase& c : cases)
        test::expectFilledStatesShowAndRead(c);
}
