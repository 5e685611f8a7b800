/*
 * Checks a spinner's animation, its repaint count and its rendered look. The first two tests reach
 * the turning through the QVariantAnimation found among the spinner's children: one reads its
 * state across show and hide, the other drives its time by hand while an event filter counts
 * paints. The last renders a row of spinners in light and dark, looks for ink in each one's box
 * and saves the picture.
 */
#include "kit/Spinner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QVariantAnimation>

#include "support/Screenshot.h"

using namespace velnor;
using ui::Spinner;

namespace {

// Counts the paints a widget receives.
class PaintCounter final : public QObject {
public:
    // Counting starts here, so paints delivered before construction are not included.
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the widget still paints as usual while being
        // counted.
        return false;
    }
};

// Spokes that turn faster: a step every 80 ms.
Spinner::Look quickSpokes() {
    Spinner::Look look = Spinner::spokes(12);
    look.turn = std::chrono::milliseconds(640);
    return look;
}

TEST(Spinner, TurnsWhileShownAndStandsStillUnderReduceMotionOrHidden) {
    const Spinner::Look looks[] = {Spinner::spokes(16), Spinner::arc(16), quickSpokes()};
    for (const Spinner::Look& look : looks) {
        for (const bool reduce : {false, true}) {
            SCOPED_TRACE(testing::Message() << "side " << look.side << " reduce motion " << reduce);
            test::AppearanceScope scope(false, reduce);
            Spinner spinner(look);
            spinner.setAttribute(Qt::WA_DontShowOnScreen);
            auto* turn = spinner.findChild<QVariantAnimation*>();
            ASSERT_TRUE(turn);
            EXPECT_EQ(spinner.size(), QSize(look.side, look.side));
            EXPECT_EQ(turn->state(), QAbstractAnimation::Stopped) << "never shown";
            spinner.show();
            // Being visible is not enough to run: with reduce motion on, the animation must not be
            // running even after show().
            EXPECT_EQ(turn->state() == QAbstractAnimation::Running, !reduce);
            EXPECT_EQ(turn->duration(), int(look.turn.count()));
            spinner.hide();
            EXPECT_EQ(turn->state(), QAbstractAnimation::Stopped);
        }
    }
}

// Spokes move a spoke at a time: the frames in between paint nothing, each new step paints
// once. An arc moves on every frame.
TEST(Spinner, SpokesRepaintOnlyWhenTheLeadingSpokeMoves) {
    struct Case {
        Spinner::Look look;
        std::vector<int> times;  // ms into the turn, in order
        int paints;
    };
    // For the quick spokes, 79 ms is still step 0, 80 enters step 1, 159 stays there and 160
    // enters step 2: four times set, two paints.
    const Case cases[] = {
        {Spinner::spokes(16), {10, 60, 120}, 0},    // all in the first of 125 ms steps
        {Spinner::spokes(16), {130, 200, 251}, 2},  // the second step, then the third
        {quickSpokes(), {79, 80, 159, 160}, 2},     // 80 ms steps
        {Spinner::arc(16), {10, 20, 30}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.look.side << " first " << c.times[0]);
        test::AppearanceScope scope(false, false);
        Spinner spinner(c.look);
        spinner.setAttribute(Qt::WA_DontShowOnScreen);
        spinner.show();
        auto* turn = spinner.findChild<QVariantAnimation*>();
        ASSERT_TRUE(turn);
        // Paused, the animation no longer advances with real time. The events processed next flush
        // the paints left over from show(), so neither can add to the count.
        turn->pause();
        QApplication::processEvents();
        PaintCounter counter(spinner);
        for (int t : c.times) {
            // Events are processed after each time set, because Qt merges pending updates of a
            // widget into one paint and several steps would then count as one.
            turn->setCurrentTime(t);
            QApplication::processEvents();
        }
        EXPECT_EQ(counter.paints, c.paints);
    }
}

TEST(Spinner, Screenshots) {
    for (const bool dark : {false, true}) {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(12);
        for (const Spinner::Look& look :
             {Spinner::spokes(16), Spinner::spokes(20), Spinner::arc(16), quickSpokes()})
            layout->addWidget(new Spinner(look), 0, Qt::AlignVCenter);
        layout->addStretch(1);
        const QImage image = test::renderWidget(row, QSize(140, 36), dark);
        // Every spinner draws ink in its box at its first frame.
        for (const Spinner* s : row.findChildren<Spinner*>()) {
            const QRect box = s->geometry();
            // Two pixels left of the box lies in the 8 px margin or the 12 px gap, so this samples
            // bare background and not a neighbouring spinner.
            const QColor background = image.pixelColor(box.topLeft() - QPoint(2, 0));
            bool inked = false;
            // QRect's bottom and right are the last pixels inside the box, hence the inclusive
            // bounds. The scan stops at the first inked pixel.
            for (int y = box.top(); y <= box.bottom() && !inked; ++y)
                for (int x = box.left(); x <= box.right() && !inked; ++x)
                    inked = !test::colorsClose(image.pixelColor(x, y), background, 24);
            EXPECT_TRUE(inked) << "side " << s->look().side;
        }
        EXPECT_FALSE(test::saveScreenshot(image, dark ? "kit-spinners-dark" : "kit-spinners-light")
                         .isEmpty());
    }
}

}  // namespace
