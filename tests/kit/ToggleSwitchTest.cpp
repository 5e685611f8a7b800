/*
 * Checks how a toggle switch answers input, reports itself to assistive technology, moves its knob
 * and paints its track. The behaviour tests fix the reduce-motion setting first, since it decides
 * whether the knob position can be compared exactly right after a change. The gallery renders each
 * state into a cell, probes the track colour of the enabled ones and assembles a captioned sheet
 * for light and for dark.
 */
#include "kit/ToggleSwitch.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "kit/AppStyle.h"
#include "support/Screenshot.h"
#include "theme/ThemePalette.h"

using namespace velnor;
using ui::ToggleSwitch;

namespace {

// Built on the first call and kept, so the returned reference stays valid for the whole run.
const theme::ColorPair& accent() {
    static const theme::ColorPair a = theme::ThemePalette::tide().accent();
    return a;
}

TEST(ToggleSwitch, ClicksAndKeysToggleAndAssistiveTechnologyReadsIt) {
    test::AppearanceScope still(false, /*reduceMotion=*/true);
    ToggleSwitch toggle(QStringLiteral("Show in system tray"));
    toggle.setAttribute(Qt::WA_DontShowOnScreen);
    toggle.show();
    // The spy records only what is emitted after it is connected, so it has to exist before the
    // first click.
    QSignalSpy toggled(&toggle, &ToggleSwitch::toggled);

    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(toggle.knobPosition(), 1.0);  // reduced motion: no slide
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(toggle.knobPosition(), 0.0);
    ASSERT_EQ(toggled.count(), 2);

    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Show in system tray"));
    EXPECT_TRUE(a11y->state().checkable);
    // The interface is fetched once and asked again after setChecked() below, so it must report
    // the current state and not one captured when it was queried.
    EXPECT_FALSE(a11y->state().checked);
    toggle.setChecked(true);
    EXPECT_TRUE(a11y->state().checked);

    toggle.setEnabled(false);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());  // a disabled switch stays as it is
    // Three signals in all: the click, the space key and setChecked(true). The click on the
    // disabled switch adds none.
    EXPECT_EQ(toggled.count(), 3);
}

TEST(ToggleSwitch, TheKnobSlidesOnlyWhereSomeoneSeesIt) {
    test::AppearanceScope motion(false, /*reduceMotion=*/false);
    ToggleSwitch hidden;
    hidden.setChecked(true);
    EXPECT_EQ(hidden.knobPosition(), 1.0);  // never shown: lands at once

    ToggleSwitch shown;
    shown.setAttribute(Qt::WA_DontShowOnScreen);
    shown.show();
    shown.setChecked(true);
    // No events are processed after setChecked(), so the slide has had no time to finish.
    EXPECT_LT(shown.knobPosition(), 1.0);  // on its way
    shown.hide();
    EXPECT_EQ(shown.knobPosition(), 1.0);  // hiding lands it
}

// On and off, focused and disabled, light and dark, for review; the track colour is checked.
TEST(ToggleSwitch, Gallery) {
    test::AppearanceScope still(false, /*reduceMotion=*/true);
    struct State {
        const char* name;
        bool on, focused, enabled;
    } states[] = {{"off", false, false, true},           {"on", true, false, true},
                  {"focused off", false, true, true},    {"focused on", true, true, true},
                  {"disabled off", false, false, false}, {"disabled on", true, false, false}};
    const QSize cell(120, 48);
    for (bool dark : {false, true}) {
        // Six states give 16 + 6 * (120 + 8) = 784 px of width. The height of 48 + 28 = 76 holds
        // the cell from y = 4 and its caption from y = 54 to 72.
        QImage sheet(16 + int(std::size(states)) * (cell.width() + 8), cell.height() + 28,
                     QImage::Format_ARGB32);
        sheet.fill(ui::appPalette(dark).color(QPalette::Window));
        QPainter p(&sheet);
        QFont caption;
        caption.setPixelSize(10);
        p.setFont(caption);
        p.setPen(ui::appPalette(dark).color(QPalette::WindowText));
        int x = 16;
        for (const State& s : states) {
            // The holder owns the toggle and lives for one pass, so each state starts from a fresh
            // widget.
            QWidget holder;
            auto* toggle = new ToggleSwitch(QStringLiteral("Setting"), accent(), &holder);
            toggle->setChecked(s.on);
            toggle->setEnabled(s.enabled);
            toggle->move((cell.width() - toggle->sizeHint().width()) / 2,
                         (cell.height() - toggle->sizeHint().height()) / 2);
            // The holder has no layout, so the size has to be set by hand along with the centred
            // position.
            toggle->resize(toggle->sizeHint());
            if (s.focused) {
                // A widget has focus only inside the active window, so the holder is shown,
                // without appearing on screen, and activated before the focus is set.
                holder.setAttribute(Qt::WA_DontShowOnScreen);
                holder.show();
                QApplication::setActiveWindow(&holder);
                toggle->setFocus(Qt::TabFocusReason);
                EXPECT_TRUE(toggle->hasFocus()) << s.name;
            }
            const QImage image = test::renderWidget(holder, cell, dark);
            // The middle of the track's far end: the accent while on, not while off.
            const QPoint trackOn = toggle->geometry().center() + QPoint(12, 0);
            const QPoint trackOff = toggle->geometry().center() - QPoint(12, 0);
            // The probe is taken 12 px from the centre on the side away from the knob: left while
            // on, right while off. On the other side it could hit the knob instead of the track.
            const QColor probe = image.pixelColor(s.on ? trackOff : trackOn);
            if (s.enabled) {
                // Comparing with s.on tests both directions: the accent must be there while on and
                // absent while off. Disabled switches are drawn on the sheet but their colour is
                // not compared.
                EXPECT_EQ(test::colorsClose(probe, accent().toQColor(dark), 10), s.on)
                    << s.name << " dark " << dark;
            }
            p.drawImage(x, 4, image);
            p.drawText(QRect(x, cell.height() + 6, cell.width(), 18), Qt::AlignHCenter, s.name);
            x += cell.width() + 8;
        }
        // Painting on the sheet ends before the image is handed over for saving.
        p.end();
        test::saveScreenshot(sheet,
                             QStringLiteral("gallery-toggle-switch-%1")
                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
}

}  // namespace
