// The Insights screen's figures set their digits at one advance: a value of "1"s takes the room
// a value of "8"s takes, so a changing figure never moves what stands beside it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "features/insights/view/ActivityCards.h"
#include "features/insights/view/HealthFactorsCard.h"
#include "features/insights/view/InsightsParts.h"
#include "features/insights/view/InsightsScreenSupport.h"
#include "features/insights/view/SnapshotSection.h"
#include "support/FigureInk.h"
#include "theme/ThemePalette.h"

using namespace velnor;

namespace {

// One place: a widget showing `text` where its figure goes, and the part of it the figure's
// ink lies in.
struct Place {
    // Goes into the trace, so a failure says which place moved.
    const char* name;
    // Returns a widget that already has its final size, and the caller owns it.
    std::function<std::unique_ptr<QWidget>(const QString& text)> make;
    // Given in the widget's own coordinates. It has to leave out other ink, because a fixed label
    // further out would set the outer columns and hide a shift of the figure.
    std::function<QRect(const QWidget&)> area;
};

// Builds each place twice, once with ones and once with eights, paints both and compares the
// columns where the ink begins and ends. Equal columns mean that the digits took equal room.
TEST(InsightsFigures, ValuesSetTheirDigitsAtOneAdvance) {
    // Has to come before the first widget is built and last until the end of the test, so that all
    // of them are measured and painted under the same fonts.
    test::ProportionalDigitsScope fonts;
    // In a font whose digits all share one width the comparison would hold whatever the widgets
    // did, so the test is skipped rather than passed.
    if (!fonts.active())
        GTEST_SKIP() << "no installed font with digits of different widths";
    test::InsightsRig rig;
    const theme::ColorPair tint = theme::ThemePalette::tide().accent();
    const auto wholeWidget = [](const QWidget& w) { return w.rect(); };
    // The two process places differ only in the kind of row and the width of the area. In a row of
    // 320 pixels the share is looked for from x = 280 and the size from x = 264.
    const auto processRow = [&](ui::SnapshotProcessRowView::Kind kind, const QString& text) {
        auto row = std::make_unique<ui::SnapshotProcessRowView>(kind);
        row->resize(320, row->height());
        row->setRow(screens::SnapshotProcessRow{42, QStringLiteral("proc"), 0.5, text, true}, tint);
        return row;
    };
    const Place places[] = {
        {"the score's change chip",
         [&](const QString& text) {
             auto chip = std::make_unique<ui::DeltaChip>();
             chip->setChip(QStringLiteral("↑ ") + text, tint, true);
             // The chip takes its size from its hint after the text is set, so here the size
             // comparison below is a real check. The other places are given a fixed width.
             chip->resize(chip->sizeHint());
             return std::unique_ptr<QWidget>(std::move(chip));
         },
         wholeWidget},
        {"a health factor's value",
         [&](const QString& text) {
             auto row = std::make_unique<ui::HealthFactorRow>();
             row->resize(400, row->height());
             row->setFactor(
                 screens::HealthFactor{QStringLiteral("Disk"), QStringLiteral("internaldrive"), 0.5,
                                       text, screens::ScoreTone::green},
                 tint);
             return std::unique_ptr<QWidget>(std::move(row));
         },
         [](const QWidget& w) { return QRect(w.width() / 2, 0, w.width() / 2, w.height() - 6); }},
        {"a busy process's share",
         [&](const QString& text) {
             return processRow(ui::SnapshotProcessRowView::Kind::cpu, text);
         },
         [](const QWidget& w) { return QRect(w.width() - 40, 0, 40, w.height()); }},
        {"a large process's size",
         [&](const QString& text) {
             return processRow(ui::SnapshotProcessRowView::Kind::memory, text);
         },
         [](const QWidget& w) { return QRect(w.width() - 56, 0, 56, w.height()); }},
        {"the big figure and its hours",
         [&](const QString& text) {
             auto row = std::make_unique<ui::FigureRow>();
             // The text appears twice in the row, as the big figure and again after the word
             // between them, so a difference in either one moves the right end of the ink.
             row->setParts({{text, true},
                            {QStringLiteral("days"), false},
                            {QStringLiteral(", ") + text, false, true}},
                           tint);
             row->resize(400, row->height());
             return std::unique_ptr<QWidget>(std::move(row));
         },
         [](const QWidget& w) { return QRect(0, 0, w.width() / 2, w.height()); }},
        {"the health beside the cycle count",
         [&](const QString& text) {
             auto row = std::make_unique<ui::FigureRow>();
             // The left figure is the same in both builds and lies outside the area, which is the
             // right half; only the trailing text varies.
             row->setParts({{QStringLiteral("12"), true}}, tint);
             row->setTrailing(text, QStringLiteral("health"));
             row->resize(400, row->height());
             return std::unique_ptr<QWidget>(std::move(row));
         },
         [](const QWidget& w) { return QRect(w.width() / 2, 0, w.width() / 2, 24); }},
        {"the range's average",
         [&](const QString& text) {
             // This card writes its figure from a number, so the three digits after the first
             // character of the marked text are cut out and divided by 1000. The empty bucket list
             // gives the chart no curve to draw.
             auto card = std::make_unique<ui::ActivityTrendCard>();
             // The mean is written as a percentage: 0.111 and 0.888.
             card->setActivity({}, text.mid(1, 3).toDouble() / 1000, *rig.theme);
             card->resize(400, 220);
             return std::unique_ptr<QWidget>(std::move(card));
         },
         [](const QWidget& w) { return QRect(w.width() / 2, 0, w.width() / 2, 44); }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        const auto ones = place.make(test::markedDigits(u'1'));
        const auto eights = place.make(test::markedDigits(u'8'));
        // The areas are worked out from the widget's size, so columns can be compared only when
        // both sizes agree.
        ASSERT_EQ(ones->size(), eights->size());
        const test::InkColumns a = test::inkColumns(test::paintedClear(*ones), place.area(*ones));
        const test::InkColumns b =
            test::inkColumns(test::paintedClear(*eights), place.area(*eights));
        // Two areas without ink would compare as equal, so the first must contain some.
        ASSERT_GE(a.left, 0) << "no ink";
        EXPECT_EQ(a, b) << "from " << a.left << " to " << a.right << " against " << b.left << " to "
                        << b.right;
    }
}

}  // namespace
