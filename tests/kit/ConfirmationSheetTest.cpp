/*
 * Checks a confirmation sheet laid over a window by opening it, sending it synthetic keys and
 * clicks, and reading back which action index it reported. Asking supplies the window, the widget
 * that asks and the list of answers. The call that opens a sheet returns while the sheet is still
 * open, so each test goes on to drive it directly. An answer is the action's position in the list
 * passed in, or -1 when Escape finds no cancel action. Closed sheets are deleted later, so tests
 * flush deferred deletions before checking that one is gone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <optional>

#include "kit/ConfirmationSheet.h"
#include "kit/KitColors.h"
#include "kit/TextColors.h"
#include "support/Screenshot.h"
#include "theme/Contrast.h"

using namespace velnor;
using namespace velnor::ui;

namespace {

using Role = SheetAction::Role;

// A window the size of a screen with one widget that asks.
struct Asking {
    // The order matters: the window has to be shown and active before a sheet opens, because
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // key tests send their keys to that widget.
    Asking() {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(700, 500);
        requester = new QWidget(&window);
        requester->setGeometry(0, 0, 700, 500);
        window.show();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }
    // The callback keeps a pointer to this object, so an Asking must stay where it is while its
    // sheet is open. Answers are appended rather than overwritten, which lets a test notice a
    // second one.
    ConfirmationSheet* ask(QList<SheetAction> actions) {
        return askConfirmation(requester, QStringLiteral("Quit Safari?"),
                               QStringLiteral("Quit sends SIGTERM so Safari can save data. Force "
                                              "Quit sends SIGKILL immediately."),
                               std::move(actions), [this](int i) { answers.append(i); });
    }
    QWidget window;
    // Owned by the window as its child. A test may delete it early, since Qt then takes it off the
    // window's child list.
    QWidget* requester;
    QList<int> answers;
};

// Tests refer to these by index: 0 is Quit, 1 is Force Quit and 2 is Cancel. Reordering them
// changes the expected answers.
const QList<SheetAction> kQuit = {{QStringLiteral("Quit"), Role::destructive},
                                  {QStringLiteral("Force Quit"), Role::destructive},
                                  {QStringLiteral("Cancel"), Role::cancel}};

}  // namespace

TEST(ConfirmationSheetTest, KeysAnswerWithoutANestedLoop) {
    struct Case {
        const char* name;
        QList<SheetAction> actions;
        int defaultAction;
        Qt::Key key;
        // An optional is needed because -1 is itself an answer, given by Escape on a sheet with
        // only Delete.
        std::optional<int> answer;  // none: still open
    };
    const QList<SheetAction> save = {{QStringLiteral("Save"), Role::normal},
                                     {QStringLiteral("Cancel"), Role::cancel}};
    const Case cases[] = {
        {"escape cancels", kQuit, -1, Qt::Key_Escape, 2},
        {"return presses no destructive button", kQuit, -1, Qt::Key_Return, std::nullopt},
        {"a destructive default is refused", kQuit, 0, Qt::Key_Return, std::nullopt},
        {"enter presses an ordinary default", save, 0, Qt::Key_Enter, 0},
        {"return presses an ordinary default", save, 0, Qt::Key_Return, 0},
        {"escape without a cancel button dismisses",
         {{QStringLiteral("Delete"), Role::destructive}},
         -1,
         Qt::Key_Escape,
         -1},
        {"other keys do nothing", kQuit, -1, Qt::Key_Q, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh window and an empty answer list, so no row sees the answer of the
        // one before.
        Asking a;
        ConfirmationSheet* sheet = a.ask(c.actions);
        sheet->setDefaultAction(c.defaultAction);
        QPointer<ConfirmationSheet> alive = sheet;
        // Keys reach the focused button first, as typed.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), c.key);
        if (c.answer) {
            // Comparing whole lists also proves that the callback ran exactly once.
            EXPECT_EQ(a.answers, QList<int>{*c.answer});
            EXPECT_FALSE(sheet->isVisible());
            // The sheet is read just above while it is hidden but still allocated. This call runs
            // the pending deletion, after which only the QPointer may be used.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(alive.isNull());
        } else {
            EXPECT_TRUE(a.answers.isEmpty());
            EXPECT_TRUE(sheet->isVisible());
        }
    }
}

TEST(ConfirmationSheetTest, DestructiveButtonsAreRedAndNeverTheDefault) {
    Asking a;
    ConfirmationSheet* sheet = a.ask(kQuit);
    // The range includes index 2, so Cancel is refused as default too, not just the two
    // destructive actions.
    for (int i = 0; i < 3; ++i) {
        sheet->setDefaultAction(i);
        EXPECT_EQ(sheet->defaultAction(), -1);
        EXPECT_FALSE(sheet->button(i)->isDefault());
    }
    // The focus starts on Cancel; Space on the focused button answers with it.
    EXPECT_EQ(QApplication::focusWidget(), sheet->button(2));
    // Tab goes round the sheet's buttons only.
    QList<QWidget*> visited;
    // Starting from button 2, four Tabs visit 0, 1, 2 and 0 again, which shows the wrap from last
    // to first.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, (QList<QWidget*>{sheet->button(0), sheet->button(1), sheet->button(2),
                                        sheet->button(0)}));
    // The destructive titles are drawn in a red that reads on the button.
    for (bool dark : {false, true}) {
        test::AppearanceScope scope(dark);
        const QImage picture = sheet->button(0)->grab().toImage();
        int red = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Counts pixels whose red exceeds both other channels by more than 60. A pixel of
                // (200, 60, 50) counts, while a grey of (120, 120, 120) does not, so neutral text
                // or background adds nothing.
                red += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
            }
        EXPECT_GT(red, 10) << dark;
    }
    // The fourth Tab left the focus on button 0, so Space answers 0 here and not 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(a.answers, QList<int>{0});
}

TEST(ConfirmationSheetTest, CoversTheWindowKeepsItsTextsAndGoesWithTheRequester) {
    Asking a;
    ConfirmationSheet* sheet = a.ask(kQuit);
    EXPECT_EQ(sheet->parentWidget(), &a.window);
    EXPECT_EQ(sheet->geometry(), a.window.rect());
    EXPECT_EQ(sheet->title(), QStringLiteral("Quit Safari?"));
    EXPECT_EQ(sheet->button(1)->text(), QStringLiteral("Force Quit"));
    // Three buttons stand one above the other, in their order.
    EXPECT_LT(sheet->button(0)->y(), sheet->button(1)->y());
    EXPECT_LT(sheet->button(1)->y(), sheet->button(2)->y());
    // The card stays centred across a resize of the window.
    a.window.resize(900, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->geometry(), a.window.rect());
    // Half of the new width of 900 is 450. The tolerance of 1 allows for QRect::center() rounding
    // to whole pixels.
    EXPECT_NEAR(sheet->card()->geometry().center().x(), 450, 1);
    // A click on the dimmed window beneath reaches nothing.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(a.answers.isEmpty());
    QPointer<ConfirmationSheet> alive = sheet;
    // The sheet is a child of the window, not of the requester, so Qt's parent ownership alone
    // would leave it open here. It has to go with the requester, and without reporting an answer.
    delete a.requester;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(a.answers.isEmpty());

    // Two buttons sit side by side, Cancel first; a click answers.
    Asking b;
    ConfirmationSheet* trash = askConfirmation(
        b.requester, QStringLiteral("Move cache to Trash?"), QStringLiteral("Caches"),
        {{QStringLiteral("Move to Trash"), Role::destructive},
         {QStringLiteral("Cancel"), Role::cancel}},
        [&b](int i) { b.answers.append(i); });
    EXPECT_EQ(trash->button(0)->y(), trash->button(1)->y());
    // Action 0 stands to the right of action 1, yet clicking it still answers 0: indexes follow
    // the list, not the screen position.
    EXPECT_GT(trash->button(0)->x(), trash->button(1)->x());
    QTest::mouseClick(trash->button(0), Qt::LeftButton);
    EXPECT_EQ(b.answers, QList<int>{0});
}

TEST(ConfirmationSheetTest, Screenshots) {
    for (bool dark : {false, true}) {
        Asking a;
        ConfirmationSheet* sheet = a.ask(kQuit);
        Asking b;
        askConfirmation(b.requester, QStringLiteral("Move cache to Trash?"),
                        QStringLiteral("Xcode DerivedData\nThis will reclaim about 4.2 GB. Items "
                                       "can be restored from the Trash until you empty it."),
                        {{QStringLiteral("Move to Trash"), Role::destructive},
                         {QStringLiteral("Cancel"), Role::cancel}},
                        {});
        const QImage quit = test::renderWidget(a.window, QSize(700, 500), dark);
        const QImage trash = test::renderWidget(b.window, QSize(700, 500), dark);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_FALSE(test::saveScreenshot(quit, "gallery-sheet-quit-" + suffix).isEmpty());
        EXPECT_FALSE(test::saveScreenshot(trash, "gallery-sheet-trash-" + suffix).isEmpty());
        // The card is drawn in the popover colour over the dimmed window.
        const QPoint inCard = sheet->card()->geometry().topLeft() + QPoint(150, 8);
        EXPECT_TRUE(test::colorsClose(quit.pixelColor(inCard), popoverColor().toQColor(dark), 3));
        // This corner lies outside the card, so it shows the dimmed window and must be darker than
        // the palette's plain window colour.
        const QColor dim = quit.pixelColor(5, 5);
        EXPECT_LT(dim.lightness(), appPalette(dark).color(QPalette::Window).lightness());
    }
}
