/*
 * Drives the theme sheet and the custom theme editor with simulated clicks, keys and wheel events,
 * then checks what the cards show, what the theme service holds and what was stored. Tests that
 * need a service begin with start(), which builds a ThemeService over in-memory stores and virtual
 * time; picker() then shows a sheet on top of it, and settle() runs the work that actions have
 * queued. Another device's change is played by writing to the shared store and then announcing the
 * key. The later tests render widgets to images and judge them by their pixels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

#include "features/settings/view/CustomThemeEditor.h"
#include "features/settings/view/ThemeSheet.h"
#include "kit/AppStyle.h"
#include "kit/KitColors.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/FilledButtons.h"
#include "support/Screenshot.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::settings;
using theme::ThemePalette;
using theme::ThemeService;
namespace keys = theme::themekeys;

namespace {

struct Stored {
    QString id;
    QString name;
    QString hex;
};

// Builds the JSON text that start() and the tests put in the stores. QJsonObject sorts its keys,
// so Moss alone gives [{"anchorHex":"#4A8F3C","id":"custom-1-0","name":"Moss"}]. The list order is
// kept, and the row of cards is expected to follow it.
QString storedList(const QList<Stored>& palettes) {
    QJsonArray records;
    for (const Stored& p : palettes)
        records.append(QJsonObject{{"id", p.id}, {"name", p.name}, {"anchorHex", p.hex}});
    return QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact));
}

// What one card shows.
struct Shown {
    QString name;
    bool check;
    bool deleteBadge;
    // Lets EXPECT_EQ compare a whole vector of cards at once, so a wrong order or a surplus card
    // fails as well as a wrong flag.
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Shown. A failing comparison then prints cards as {Moss check} or {Ember delete} instead of raw
// bytes.
void PrintTo(const Shown& s, std::ostream* os) {
    *os << "{" << s.name.toStdString() << (s.check ? " check" : "")
        << (s.deleteBadge ? " delete" : "") << "}";
}

// Copies the state of each card in row order, leaving out the "New" card, which is reached through
// newCard(). The result holds no widget pointers, so it stays valid after the cards are rebuilt.
std::vector<Shown> shown(const ThemePicker& picker) {
    std::vector<Shown> out;
    for (ThemeCard* card : picker.cards())
        out.push_back(
            {card->themePalette().name, card->showsCheckmark(), card->showsDeleteBadge()});
    return out;
}

// A null point means the middle of the button. QPoint(0, 0) also counts as null, so this helper
// cannot click the exact top left corner. ASSERT_NE leaves only this helper: the failure is
// recorded, but the calling test runs on.
void click(QAbstractButton* button, QPoint at = {}) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, at.isNull() ? button->rect().center() : at);
}

// Aims at the middle of cardRect(), the card as drawn, where click() alone would take the middle
// of the whole widget. The null check must come first because cardRect() is read from the card,
// and card() returns null for an unknown name.
void clickCard(ThemeCard* card) {
    ASSERT_NE(card, nullptr);
    click(card, card->cardRect().center());
}

// One device with its theme store; the sheet or picker under test on top.
class ThemeSheetTest : public ::testing::Test {
protected:
    // An empty argument leaves the matching key in defaults untouched, so a value from an earlier
    // call survives unless the test removes it. Don't call this once picker() has built the sheet:
    // the sheet was made from the service that is destroyed here.
    ThemeService& start(const QList<Stored>& custom = {}, const QString& active = {}) {
        // A fresh device each time, keeping any value a test stored before starting.
        service.reset();
        // The old service is already gone at this point, so it cannot react while the shared store
        // is emptied under it.
        for (const QString& key : shared.keys())
            shared.setExternally(key, QJsonValue(QJsonValue::Undefined));
        if (!custom.isEmpty())
            defaults.setValue(keys::customThemes, storedList(custom));
        if (!active.isEmpty())
            defaults.setValue(keys::activePreset, active);
        // One virtual clock fills both time parameters, so nothing here waits for real time. The
        // callback notes the id of each window icon the service applies, which later shows whether
        // a selection took place.
        service = std::make_unique<ThemeService>(
            defaults, shared, time, time,
            [this](const QString& id, const QImage&) { icons << id; });
        // Startup may queue an icon of its own. It is run and then forgotten here, so whatever a
        // test finds in icons was caused by the test's own actions.
        settle();
        icons.clear();
        return *service;
    }
    // Builds the sheet on first use and returns the same picker afterwards. start() must have run,
    // since the service pointer is dereferenced. WA_DontShowOnScreen lets the sheet be shown and
    // laid out without a window appearing, which the position and visibility checks rely on.
    ThemePicker& picker() {
        if (!sheet) {
            sheet = std::make_unique<ThemeSheet>(*service);
            sheet->setAttribute(Qt::WA_DontShowOnScreen);
            sheet->show();
            QApplication::processEvents();
        }
        return *sheet->picker();
    }
    // Matches the palette's raw name, not the shortened or cleaned text on the card, and returns
    // the first match or null. Tests look a card up again after each change rather than keep the
    // pointer, since a card can be destroyed when the row changes.
    ThemeCard* card(const QString& name) {
        for (ThemeCard* c : picker().cards()) {
            if (c->themePalette().name == name)
                return c;
        }
        return nullptr;
    }
    // Goes through the "New" card as a user would, not through a direct call. The result can be
    // null if no editor opened, so callers assert on it before use.
    CustomThemeEditor* openEditor() {
        click(picker().newCard(), picker().newCard()->cardRect().center());
        QApplication::processEvents();
        return picker().editor();
    }
    // Runs queued work: icons, another device's changes, deferred deletions.
    void settle() {
        // The order matters: due timers run first, then the events they posted, then deletions.
        // processEvents() alone does not reliably carry out deleteLater(), so those events are
        // sent explicitly; without that, checks that a QPointer has become null could fail.
        time.advance(0ms);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Decodes the text in defaults rather than asking the service, so a change that was made in
    // memory but never saved would show up.
    QStringList storedNames() const {
        QStringList names;
        for (const ThemePalette& p :
             theme::decodeCustomThemes(defaults.optionalString(keys::customThemes)))
            names << p.name;
        return names;
    }

    // Members are destroyed in reverse order: the sheet first, then the service it was made from,
    // then the stores and clock that the service was given. Keep this order when adding members.
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    test::VirtualTime time;
    // Ids of the icons applied since start(), in order. Empty means that no palette was selected.
    QStringList icons;
    std::unique_ptr<ThemeService> service;
    std::unique_ptr<ThemeSheet> sheet;
};

// Moss comes first and Ember second, and tests rely on that order when they use kTwo[0], kTwo[1]
// or customThemes().last().
const QList<Stored> kTwo{{"custom-1-0", "Moss", "#4A8F3C"}, {"custom-2-1", "Ember", "#D9532B"}};

TEST_F(ThemeSheetTest, BuiltInsOnlyShowOneCheckNoDeleteBadgeThenNew) {
    // With no active id stored, the check is expected on Tide.
    start();
    EXPECT_EQ(shown(picker()),
              (std::vector<Shown>{
                  {"Tide", true, false}, {"Nocturne", false, false}, {"Solstice", false, false}}));
    // "New" closes the row and carries its hint.
    const QList<ThemeCard*> cards = picker().cards();
    EXPECT_GT(picker().newCard()->x(), cards.last()->x());
    EXPECT_EQ(picker().newCard()->toolTip(), "Create a custom theme");
    // Built-in cards have no delete button at all, not just a hidden one.
    for (ThemeCard* c : cards)
        EXPECT_EQ(c->deleteButton(), nullptr) << c->themePalette().name.toStdString();
}

TEST_F(ThemeSheetTest, SelectingACustomPaletteMovesTheCheckAndGivesTheOldOneItsBadgeBack) {
    // The rule under test is that a custom card shows the badge exactly when it is not the active
    // one. Moss starts with the check and no badge, Ember the other way round, and the click swaps
    // them.
    start(kTwo, "custom-1-0");
    EXPECT_EQ(shown(picker()), (std::vector<Shown>{{"Tide", false, false},
                                                   {"Nocturne", false, false},
                                                   {"Solstice", false, false},
                                                   {"Moss", true, false},
                                                   {"Ember", false, true}}));
    clickCard(card("Ember"));
    EXPECT_EQ(service->activePresetID(), "custom-2-1");
    // The choice must reach defaults as well as the service, or it would be lost at the next
    // start.
    EXPECT_EQ(defaults.optionalString(keys::activePreset), "custom-2-1");
    EXPECT_EQ(shown(picker()), (std::vector<Shown>{{"Tide", false, false},
                                                   {"Nocturne", false, false},
                                                   {"Solstice", false, false},
                                                   {"Moss", false, true},
                                                   {"Ember", true, false}}));
    // A built-in one takes the check in turn; both custom cards offer deletion.
    clickCard(card("Solstice"));
    EXPECT_EQ(service->activePresetID(), "solstice");
    EXPECT_TRUE(card("Moss")->showsDeleteBadge());
    EXPECT_TRUE(card("Ember")->showsDeleteBadge());
}

TEST_F(ThemeSheetTest, ClickingTheActiveCardSelectsItAgain) {
    start(kTwo, "custom-1-0");
    clickCard(card("Moss"));
    // The icon is applied by queued work, so icons would still be empty without this call.
    settle();
    // The store was asked again: it applies the window icon once more.
    EXPECT_EQ(icons, QStringList{"custom-1-0"});
    EXPECT_EQ(service->activePresetID(), "custom-1-0");
    EXPECT_TRUE(card("Moss")->showsCheckmark());
}

TEST_F(ThemeSheetTest, DeletingAnInactivePaletteKeepsTheActiveOneAndDoesNotSelect) {
    start(kTwo, "custom-1-0");
    // A QPointer turns null when its card is destroyed, which proves that the widget itself is
    // gone and not merely missing from the list.
    QPointer<ThemeCard> ember = card("Ember");
    click(ember->deleteButton());
    settle();
    EXPECT_TRUE(ember.isNull());
    EXPECT_EQ(service->activePresetID(), "custom-1-0");
    EXPECT_TRUE(icons.isEmpty());  // the badge took the click; nothing was selected
    EXPECT_EQ(storedNames(), QStringList{"Moss"});
    EXPECT_EQ(shown(picker()).back(), (Shown{"Moss", true, false}));
    // Three built-in cards plus Moss.
    EXPECT_EQ(picker().cards().size(), 4);
}

TEST_F(ThemeSheetTest, AnActiveIDThatMatchesNoPaletteChecksNoCard) {
    start(kTwo, "custom-2-1");
    // Builds the sheet before the change arrives, so the test covers an open row being updated and
    // not one built afterwards from the new list.
    picker();
    // Another device drops the active palette from the shared list.
    shared.setExternally(keys::sharedCustomThemes, storedList({kTwo[0]}));
    // Writing the value and announcing it are separate steps in the fake store. The service hears
    // of the change only through this call, and settle() then lets it take effect.
    shared.deliverExternalChange({keys::sharedCustomThemes});
    settle();
    // The active id is kept although its palette has gone. The test depends on this: if the
    // service had fallen back to another palette, some card would rightly show a check.
    ASSERT_EQ(service->activePresetID(), "custom-2-1");
    for (const Shown& s : shown(picker()))
        EXPECT_FALSE(s.check) << s.name.toStdString();
    EXPECT_EQ(shown(picker()).back(), (Shown{"Moss", false, true}));
}

TEST_F(ThemeSheetTest, AddingPutsAnUnselectedCardJustBeforeNew) {
    start(kTwo, "nocturne");
    CustomThemeEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(picker().showingEditor());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    EXPECT_EQ(editor->size(), CustomThemeEditor::kSize);
    QTest::keyClicks(editor->nameField(), "Harbour");
    click(editor->addButton());
    settle();
    EXPECT_FALSE(picker().showingEditor());
    // Adding a palette does not select it, so the earlier choice stays.
    EXPECT_EQ(service->activePresetID(), "nocturne");
    const std::vector<Shown> row = shown(picker());
    // Three built-ins, Moss, Ember and the new one. This has to be an ASSERT because back() on an
    // empty vector is undefined.
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row.back(), (Shown{"Harbour", false, true}));
    ThemeCard* added = picker().cards().last();
    EXPECT_LT(added->x(), picker().newCard()->x());
    EXPECT_EQ(storedNames(), (QStringList{"Moss", "Ember", "Harbour"}));
    // No colour was picked, so the palette must be made from the editor's default anchor.
    EXPECT_EQ(service->customThemes().last().anchorLight.toQColor(),
              CustomThemeEditor::defaultAnchor().toQColor());
}

TEST_F(ThemeSheetTest, BlankNamesBecomeCustomThenCustom2AndCancelAddsNothing) {
    start();
    // Both an empty name and one of spaces only count as blank. The first pass takes "Custom"; the
    // second finds it in use and gets "Custom 2".
    for (const QString& typed : {QString(), QStringLiteral("   ")}) {
        CustomThemeEditor* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor->nameField(), typed);
        click(editor->addButton());
        settle();
    }
    EXPECT_EQ(storedNames(), (QStringList{"Custom", "Custom 2"}));

    CustomThemeEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->nameField(), "Dropped");
    // Both the name and the colour are changed before cancelling, so there is real input that has
    // to be dropped.
    editor->setAnchor(QColor(200, 30, 90));
    click(editor->cancelButton());
    settle();
    EXPECT_FALSE(picker().showingEditor());
    EXPECT_EQ(storedNames(), (QStringList{"Custom", "Custom 2"}));
    EXPECT_EQ(picker().cards().size(), 5);
}

TEST_F(ThemeSheetTest, EveryOpeningStartsWithAnEmptyNameAndTheDefaultColour) {
    start();
    const QColor byDefault(48, 176, 199);
    // The first pass leaves by Cancel and the second by Add, each after changing both fields. The
    // checks at the top of the second pass cover reopening after Cancel, and those after the loop
    // cover reopening after Add.
    for (const bool viaAdd : {false, true}) {
        CustomThemeEditor* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->nameField()->text(), "");
        EXPECT_EQ(editor->nameField()->placeholderText(), "Custom");
        EXPECT_EQ(editor->anchor().toQColor(), byDefault);
        EXPECT_EQ(editor->colorWell()->color().toQColor(), byDefault);
        EXPECT_EQ(editor->preview()->anchor().light.toQColor(), byDefault);
        QTest::keyClicks(editor->nameField(), "Typed");
        editor->setAnchor(QColor(10, 20, 30));
        click(viaAdd ? editor->addButton() : editor->cancelButton());
        settle();
    }
    CustomThemeEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->nameField()->text(), "");
    EXPECT_EQ(editor->anchor().toQColor(), byDefault);
}

TEST_F(ThemeSheetTest, ReturnInTheNameFieldAddsNothing) {
    start();
    CustomThemeEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // In a dialog, Return presses the default button, so neither button may be one if Return is to
    // leave the editor open.
    EXPECT_FALSE(editor->addButton()->isDefault());
    EXPECT_FALSE(editor->cancelButton()->isDefault());
    QTest::keyClicks(editor->nameField(), "Quick");
    QTest::keyClick(editor->nameField(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(storedNames().isEmpty());
    EXPECT_TRUE(picker().showingEditor());
}

TEST_F(ThemeSheetTest, TheColourChooserIsLiveOpaqueAndCancelPutsThePreviousColourBack) {
    start();
    CustomThemeEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    click(editor->colorWell());
    QColorDialog* dialog = editor->colorDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->currentColor(), QColor(48, 176, 199));

    // The preview follows while the chooser is open, and only opaque colours come through.
    dialog->setCurrentColor(QColor(120, 40, 200, 60));
    EXPECT_EQ(editor->preview()->anchor().light.toQColor(), QColor(120, 40, 200));
    EXPECT_EQ(editor->anchor().alpha, 1);
    dialog->reject();
    settle();
    EXPECT_EQ(editor->anchor().toQColor(), QColor(48, 176, 199));
    EXPECT_EQ(editor->preview()->anchor().light.toQColor(), QColor(48, 176, 199));

    // A chosen colour stays and is the one the palette is made from.
    click(editor->colorWell());
    // Fetched again because the chooser was reopened, and the one rejected earlier may have been
    // deleted by settle().
    dialog = editor->colorDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(QColor(214, 88, 32));
    dialog->accept();
    settle();
    EXPECT_EQ(editor->colorWell()->color().toQColor(), QColor(214, 88, 32));
    click(editor->addButton());
    settle();
    ASSERT_EQ(service->customThemes().size(), 1);
    // 214, 88 and 32 are D6, 58 and 20 in hexadecimal.
    EXPECT_EQ(theme::hexString(service->customThemes().first().anchorLight), "#D65820");
}

TEST_F(ThemeSheetTest, AnotherDevicesChangeMovesTheRowAndLeavesAnOpenEditorAlone) {
    start(kTwo, "tide");
    CustomThemeEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->nameField(), "Half typed");
    // One change removes Moss, moves Ember up and adds Lagoon, so the row has to handle a removal
    // and an insertion together.
    shared.setExternally(keys::sharedCustomThemes,
                         storedList({kTwo[1], {"custom-9-2", "Lagoon", "#2A9D8F"}}));
    shared.deliverExternalChange({keys::sharedCustomThemes});
    settle();
    EXPECT_EQ(shown(picker()), (std::vector<Shown>{{"Tide", true, false},
                                                   {"Nocturne", false, false},
                                                   {"Solstice", false, false},
                                                   {"Ember", false, true},
                                                   {"Lagoon", false, true}}));
    EXPECT_LT(picker().cards().last()->x(), picker().newCard()->x());
    // The same editor object must still be open. A new editor in its place would have lost the
    // half-typed name.
    ASSERT_EQ(picker().editor(), editor);
    EXPECT_EQ(editor->nameField()->text(), "Half typed");
}

TEST_F(ThemeSheetTest, ACorruptStoredListShowsTheBuiltInsAndIsKeptUntilTheUserSaves) {
    const QString corrupt = QStringLiteral("[{\"id\": \"custom-1\", \"name\": \"Mo");
    // Stored before start(), which leaves the key alone because it is given no list. The text is
    // JSON cut off in the middle of a string, so it cannot be parsed.
    defaults.setValue(keys::customThemes, corrupt);
    start();
    EXPECT_EQ(shown(picker()).size(), 3u);
    clickCard(card("Nocturne"));
    // Selecting a built-in palette must not write the list, or the text that could not be read
    // would be overwritten by a mere click.
    EXPECT_EQ(defaults.optionalString(keys::customThemes), corrupt);
    // Saving a palette writes the list; the unreadable text is kept aside first.
    CustomThemeEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    click(editor->addButton());
    settle();
    EXPECT_EQ(storedNames(), QStringList{"Custom"});
    EXPECT_EQ(shown(picker()).size(), 4u);
}

TEST_F(ThemeSheetTest, HostileNamesStayOnOneLineAsPlainText) {
    const QString longName(200, QLatin1Char('W'));
    start({{"custom-1-0", longName, "#4A8F3C"},
           {"custom-2-1", "<b>Bold</b>\nsecond line", "#D9532B"},
           {"custom-3-2", "Tab\there\u2028", "#225599"}},
          "custom-1-0");
    ThemeCard* wide = card(longName);
    ASSERT_NE(wide, nullptr);
    EXPECT_LE(wide->cardRect().width(), ThemeCard::kMaxNameWidth + 24);
    // The line break is shown as a space and the tags appear as typed, not as bold text. The
    // palette keeps its raw name, which is why card() is still called with the break in it.
    EXPECT_EQ(card("<b>Bold</b>\nsecond line")->displayName(), "<b>Bold</b> second line");
    // The tab and the line separator U+2028 each become one space, which leaves a trailing space
    // in the expected text.
    EXPECT_EQ(card("Tab\there\u2028")->displayName(), "Tab here ");
    // Every card is as tall as the others: nothing wraps.
    for (ThemeCard* c : picker().cards())
        EXPECT_EQ(c->height(), picker().cards().first()->height());
}

TEST_F(ThemeSheetTest, FiftyPalettesScrollSidewaysInsideAFixedSheet) {
    QList<Stored> many;
    // Each palette gets its own id, name and colour. The colour is padded to six hex digits: i = 0
    // gives #203040 and i = 49 gives #b39271, with no channel overflowing into the next.
    for (int i = 0; i < 50; ++i)
        many.append({QStringLiteral("custom-%1-%1").arg(i), QStringLiteral("Palette %1").arg(i),
                     QStringLiteral("#%1").arg(0x203040 + i * 0x030201, 6, 16, QLatin1Char('0'))});
    start(many, "custom-49-49");
    ASSERT_EQ(picker().cards().size(), 53);
    EXPECT_EQ(sheet->size(), ThemeSheet::kSize);
    // The bar has a range but stays hidden: the row is wider than the view, yet the sheet keeps
    // its fixed size.
    EXPECT_GT(picker().horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(picker().horizontalScrollBar()->isVisible());
    // The wheel moves the row sideways.
    const int before = picker().horizontalScrollBar()->value();
    // An ordinary vertical wheel step of -120 with no sideways part, so any movement must come
    // from the picker turning it into horizontal scrolling. It is sent to the viewport, which is
    // where a scroll area receives wheel events.
    QWheelEvent wheel(QPointF(20, 20), picker().mapToGlobal(QPointF(20, 20)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(picker().viewport(), &wheel);
    EXPECT_GT(picker().horizontalScrollBar()->value(), before);
    EXPECT_TRUE(card("Palette 49")->showsCheckmark());
}

TEST_F(ThemeSheetTest, TheSheetClosesOnDoneReturnAndEscapeAndReportsEachClose) {
    start();
    QWidget parent;
    parent.setAttribute(Qt::WA_DontShowOnScreen);
    parent.show();
    // 0 clicks Done, 1 presses Return and 2 presses Escape, each on a newly opened sheet.
    for (const int how : {0, 1, 2}) {
        int closed = 0;
        QPointer<ThemeSheet> opened = openThemeSheet(&parent, *service, [&] { ++closed; });
        ASSERT_FALSE(opened.isNull());
        EXPECT_TRUE(opened->isVisible());
        EXPECT_EQ(opened->windowModality(), Qt::WindowModal);
        EXPECT_EQ(opened->size(), ThemeSheet::kSize);
        EXPECT_TRUE(opened->doneButton()->isDefault());
        if (how == 0)
            click(opened->doneButton());
        else
            QTest::keyClick(opened.data(), how == 1 ? Qt::Key_Return : Qt::Key_Escape);
        settle();
        // Exactly one report for each close. The parent is still alive here, so a null pointer
        // means that closing deleted the sheet, not that the parent took it along.
        EXPECT_EQ(closed, 1) << how;
        EXPECT_TRUE(opened.isNull()) << how;
    }
}

// Colour rules, read back from the pixels: the active card is tinted and outlined in the
// palette's colours of the current appearance.
TEST_F(ThemeSheetTest, ActiveCardTintAndBorderFollowTheAppearance) {
    start(kTwo, "custom-2-1");
    const ThemePalette ember = service->customThemes().last();
    for (const bool dark : {false, true}) {
        // The same palette is drawn active and at rest, so differences between the two images come
        // from the active state alone.
        ThemeCard active(ember, true, {}, {});
        ThemeCard resting(ember, false, {}, {});
        const QSize size = active.sizeHint();
        const QImage on = test::renderWidget(active, size, dark);
        const QImage off = test::renderWidget(resting, size, dark);
        const QColor window = ui::appPalette(dark).color(QPalette::Window);
        const QRect r = active.cardRect();
        // Inside, away from the rings and the name.
        const QPoint inside(r.left() + 6, r.center().y());
        const double tintOpacity = dark ? 0.18 : 0.1;
        // The tint is translucent, so the expected pixel is the accent at that opacity blended
        // over the window colour of the same appearance.
        EXPECT_TRUE(test::colorsClose(
            on.pixelColor(inside),
            test::blendOver(test::pairColor(ember.accent(), dark, tintOpacity), window)))
            << dark;
        EXPECT_TRUE(test::colorsClose(
            off.pixelColor(inside),
            test::blendOver(test::pairColor(ui::secondaryLabelColor(), dark, 0.06), window)))
            << dark;
        // The border runs along the edge, in the accent.
        const QPoint edge(r.left(), r.center().y());
        // The tolerance of 40 is much wider than the 12 used for the ring arcs below, so the
        // border pixel need not be the pure accent.
        EXPECT_TRUE(
            test::colorsClose(on.pixelColor(edge), test::pairColor(ember.accent(), dark), 40))
            << dark;
    }
}

// A card's name reads at 4.5:1 on the card, measured from its pixels: the active palette's in its
// accent on the palette's tint, the others' in grey, at rest and pressed, in every palette, light
// and dark.
TEST_F(ThemeSheetTest, EveryCardsNameReadsOnItsCard) {
    for (const ThemePalette& palette : test::trialPalettes()) {
        for (const bool active : {true, false}) {
            for (const bool pressed : {false, true}) {
                for (const bool dark : {false, true}) {
                    ThemeCard card(palette, active, {}, {});
                    // setDown() gives the pressed look without a mouse event, so the card is never
                    // clicked.
                    card.setDown(pressed);
                    const QImage image = test::renderWidget(card, card.sizeHint(), dark);
                    // The name's line, under the rings and inside the padding.
                    const QRect r = card.cardRect();
                    // Leaves out 64 pixels at the top, 10 at the bottom and 12 on each side, so
                    // that ring colours are not measured as the ink of the name.
                    const QRect name(QPoint(r.left() + 12, r.top() + 10 + 46 + 8),
                                     QPoint(r.right() - 12, r.bottom() - 10));
                    const test::InkContrast read = test::inkContrast(image, name);
                    EXPECT_GE(read.ratio, 4.5)
                        << palette.name.toStdString() << (active ? " active" : " inactive")
                        << (pressed ? " pressed" : "") << (dark ? " dark " : " light ")
                        << read.ink.name().toStdString() << " on "
                        << read.ground.name().toStdString();
                }
            }
        }
    }
}

// The rings start at the top and run clockwise: just right of 12 o'clock is arc, just left of it
// (past 0.85 of the outer ring) is only the faint track.
TEST_F(ThemeSheetTest, PreviewRingsRunClockwiseFromTheTop) {
    // The same red for light and dark.
    const theme::ColorPair red(0xE02020u, 0xE02020u);
    ThemeRingsPreview preview(red, 88);
    const QImage image = test::renderWidget(preview, QSize(88, 88), false);
    const QColor window = ui::appPalette(false).color(QPalette::Window);
    const QPointF centre(44, 44);
    // Reads the pixel at a radius and a fraction of a full turn, clockwise from the top. Image y
    // grows downwards, hence the minus before the cosine: radius 23 at 0.5 gives (44, 67),
    // straight below the centre.
    auto at = [&](double radius, double fraction) {
        const double a = fraction * 2 * std::numbers::pi;
        return image.pixelColor(
            QPointF(centre.x() + radius * std::sin(a), centre.y() - radius * std::cos(a))
                .toPoint());
    };
    const QColor arc = test::pairColor(red, false);
    const QColor track = test::blendOver(test::pairColor(red, false, 0.14), window);
    // The inner ring's round caps close its small gap, so only its arc is checked.
    struct Case {
        // Radius of a ring, then the fraction of a turn where its arc is expected, then one where
        // only the track is. An empty onTrack skips the second check.
        double radius;
        double onArc;
        std::optional<double> onTrack;
    };
    for (const Case& c : {Case{23, 0.5, 0.92}, Case{16, 0.3, 0.8}, Case{9, 0.9, std::nullopt}}) {
        EXPECT_TRUE(test::colorsClose(at(c.radius, c.onArc), arc, 12)) << c.radius;
        if (c.onTrack) {
            EXPECT_TRUE(test::colorsClose(at(c.radius, *c.onTrack), track, 12)) << c.radius;
        }
    }
    // Between the rings the frame stays clear.
    EXPECT_TRUE(test::colorsClose(at(19.5, 0.5), window, 4));
    // The sizes do not follow the frame.
    ThemeRingsPreview small(red, 50);
    // The same radius of 23 is used in a frame of 50 as in one of 88, so rings that scaled with
    // the frame would miss this point, a quarter turn from the top at (48, 25).
    const QImage smallImage = test::renderWidget(small, QSize(50, 50), false);
    EXPECT_TRUE(test::colorsClose(smallImage.pixelColor(25 + 23, 25), arc, 12));
}

// --- Screenshots ---------------------------------------------------------------------------------

TEST_F(ThemeSheetTest, Screenshots) {
    for (const bool dark : {false, true}) {
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        {
            // start() keeps what is in defaults, so the palettes and active id left by the light
            // pass must be removed before the dark one.
            defaults.remove(keys::customThemes);
            defaults.remove(keys::activePreset);
            start();
            // Each sheet lives in its own block so that it is destroyed before the next start()
            // replaces the service it was made from.
            ThemeSheet s(*service);
            EXPECT_FALSE(test::saveScreenshot(test::renderWidget(s, ThemeSheet::kSize, dark),
                                              QStringLiteral("theme-sheet-builtin-") + suffix)
                             .isEmpty());
        }
        {
            start({{"custom-1-0", "Moss", "#4A8F3C"},
                   {"custom-2-1", "Ember", "#D9532B"},
                   {"custom-3-2", "A very long palette name that goes on and on", "#7A4FD0"},
                   {"custom-4-3", "Lagoon", "#2A9D8F"}},
                  "custom-2-1");
            ThemeSheet s(*service);
            EXPECT_FALSE(test::saveScreenshot(test::renderWidget(s, ThemeSheet::kSize, dark),
                                              QStringLiteral("theme-sheet-custom-") + suffix)
                             .isEmpty());
        }
        {
            defaults.remove(keys::customThemes);
            start();
            // The editor is rendered on its own, without a sheet or picker around it.
            CustomThemeEditor editor(*service);
            editor.setAnchor(QColor(214, 88, 32));
            editor.nameField()->setText(QStringLiteral("Sunset"));
            EXPECT_FALSE(
                test::saveScreenshot(test::renderWidget(editor, CustomThemeEditor::kSize, dark),
                                     QStringLiteral("theme-editor-") + suffix)
                    .isEmpty());
        }
    }
}

}  // namespace
