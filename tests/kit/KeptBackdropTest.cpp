// A moving widget's frames repaint the widget alone, over a copy of what lies beneath it, and the
// window's pixels stay what a repaint of everything would give.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "kit/KeptBackdrop.h"
#include "support/Screenshot.h"

using namespace velnor::ui;

namespace {

// A card beneath: stripes (no plain colour a widget could fill with) in a tint that tests
// change, counting its paints.
class Card : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;
    QColor tint = QColor(40, 120, 200);

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter p(this);
        // Stripes fixed to the window (as a window-wide gradient would be): a card that moves
        // shows other stripes beneath what lies on it.
        const int shift = mapTo(window(), QPoint(0, 0)).x() % 12;
        for (int x = -shift; x < width(); x += 6)
            p.fillRect(QRect(x, 0, 6, height()),
                       ((x + shift) / 6) % 2 ? tint : QColor(250, 240, 90));
        p.fillRect(QRect(0, height() / 2, width(), 3), QColor(30, 30, 30));
    }
};

// The moving widget: a translucent bar whose position is its frame, drawn in its left part.
class Mover : public QWidget {
public:
    explicit Mover(QWidget* parent)
        : QWidget(parent), beneath(new KeptBackdrop(this, [this] { return area(); })) {}
    KeptBackdrop* beneath;
    int frame = 0;
    QRect lastPaint;
    QRect area() const { return QRect(0, 0, 64, height()); }

protected:
    void paintEvent(QPaintEvent* event) override {
        lastPaint = event->rect();
        QPainter p(this);
        beneath->paintBeneath(p, *event);
        p.fillRect(QRect(frame * 4, 2, 10, height() - 4), QColor(200, 30, 30, 160));
    }
};

// Paints what waits to be painted (and what the end of a motion asks after its last frame).
void paintPending() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// A window with a card and a mover on it, shown on the offscreen platform and painted once.
struct Scene {
    QWidget window;
    Card* card;
    Mover* mover;
    Scene() {
        window.resize(200, 120);
        card = new Card(&window);
        card->setGeometry(10, 10, 180, 100);
        mover = new Mover(card);
        mover->setGeometry(30, 40, 80, 24);
        window.show();
        paintPending();
    }
    // The mover's frame `n`, painted.
    void drawFrame(int n) {
        mover->frame = n;
        mover->update();
        paintPending();
    }
    // The window's pixels as painted last.
    QImage pixels() const { return velnor::test::windowPixels(window); }
    // Every widget painted again from the window down.
    QImage truth() {
        const QList<QWidget*> all = window.findChildren<QWidget*>();
        window.update();
        for (QWidget* w : all)
            w->update();
        paintPending();
        return pixels();
    }
};

// Where two pictures differ (for failure messages).
QString differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    const QRect box = velnor::test::pixelDifference(a, b).box;
    return QStringLiteral("%1,%2 %3x%4")
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height());
}

}  // namespace

TEST(KeptBackdropTest, FramesOfAMotionRepaintTheWidgetAloneAndMatchAFullRepaint) {
    Scene s;
    ASSERT_EQ(s.window.backingStore()->paintDevice()->devType(), QInternal::Image);
    s.mover->beneath->setMoving(true);
    // The copy from the first paint serves at once: the mover counts as opaque.
    EXPECT_TRUE(s.mover->beneath->isKept());
    EXPECT_TRUE(s.mover->testAttribute(Qt::WA_OpaquePaintEvent));
    const int cardPaints = s.card->paints;
    QImage during;
    for (int frame = 1; frame <= 5; ++frame) {
        s.mover->frame = frame;
        // A frame repaints the part that changed.
        s.mover->update(QRect((frame - 1) * 4, 0, 14, s.mover->height()));
        paintPending();
        during = s.pixels();
    }
    EXPECT_EQ(s.card->paints, cardPaints) << "a frame painted the card beneath again";
    // Nothing changed beneath: the motion ends with one more frame of the mover alone, and it
    // is transparent again.
    s.mover->lastPaint = QRect();
    s.mover->beneath->setMoving(false);
    paintPending();
    EXPECT_FALSE(s.mover->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(s.card->paints, cardPaints) << "the motion's end painted the card beneath again";
    // That frame reaches the part the motion draws in, not the rest of the mover.
    EXPECT_FALSE(s.mover->lastPaint.isEmpty());
    EXPECT_TRUE(s.mover->area().contains(s.mover->lastPaint)) << s.mover->lastPaint.width();
    EXPECT_EQ(s.pixels(), during);
    EXPECT_EQ(during, s.truth());
    // The copy serves the next motion at once.
    const int paintsBefore = s.card->paints;
    s.mover->beneath->setMoving(true);
    EXPECT_TRUE(s.mover->beneath->isKept());
    // A motion whose last frame changes a part of the area ends with a repaint of that part.
    s.mover->frame = 6;
    s.mover->lastPaint = QRect();
    const QRect last(20, 0, 14, s.mover->height());
    s.mover->beneath->setMoving(false, last);
    paintPending();
    EXPECT_EQ(s.mover->lastPaint, last);
    EXPECT_FALSE(s.mover->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(s.card->paints, paintsBefore);
    EXPECT_EQ(s.pixels(), s.truth()) << qPrintable(differences(s.pixels(), s.truth()));
}

TEST(KeptBackdropTest, WhatChangesBeneathShowsOnceTheMotionEnds) {
    // Changed while the widget was transparent (a partial repaint of the card across it): the
    // copy takes the new pixels. Changed while it moved: shown when the motion ends.
    Scene s;
    s.card->tint = QColor(20, 200, 60);
    // Two repaints, each reaching a part of the mover.
    s.card->update(QRect(0, 0, 60, 100));
    paintPending();
    s.card->update(QRect(60, 0, 120, 100));
    paintPending();
    s.mover->beneath->setMoving(true);
    ASSERT_TRUE(s.mover->beneath->isKept());
    s.drawFrame(2);
    const QImage afterPartial = s.pixels();
    s.mover->beneath->setMoving(false);
    QApplication::processEvents();
    const QImage full = s.truth();
    EXPECT_EQ(afterPartial, full) << differences(afterPartial, full).toStdString();

    s.mover->beneath->setMoving(true);
    s.card->tint = QColor(220, 60, 200);
    s.card->update();
    paintPending();  // the opaque mover keeps its copy meanwhile
    s.mover->beneath->setMoving(false);
    QApplication::processEvents();
    const QImage ended = s.pixels();
    EXPECT_EQ(ended, s.truth());
}

TEST(KeptBackdropTest, OnlyARepaintBeneathAtOrNextToTheWidgetCostsAFullRepaintAtTheEnd) {
    // The mover lies at 30,40 80x24 on the card. Repaints of the card during a motion: away from
    // the mover, touching its edge, and of the whole card with a new tint in the very repaint
    // that draws the mover's last frame.
    const struct {
        const char* what;
        QRect repaint;
        bool withLastFrame;
        bool beneathPaintedAgain;
    } cases[] = {
        {"away", QRect(130, 5, 40, 20), false, false},
        {"touching", QRect(110, 40, 20, 10), false, true},
        {"whole card, with the last frame", QRect(0, 0, 180, 100), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        s.mover->beneath->setMoving(true);
        ASSERT_TRUE(s.mover->beneath->isKept());
        if (c.withLastFrame)
            s.card->tint = QColor(20, 200, 60);
        if (!c.withLastFrame) {
            s.card->update(c.repaint);
            paintPending();
        }
        s.mover->frame = 3;
        s.mover->update();
        s.mover->beneath->setMoving(false);
        if (c.withLastFrame)
            s.card->update(c.repaint);
        const int before = s.card->paints;
        paintPending();
        const bool painted = s.card->paints > before + (c.withLastFrame ? 1 : 0);
        EXPECT_EQ(painted, c.beneathPaintedAgain);
        EXPECT_FALSE(s.mover->testAttribute(Qt::WA_OpaquePaintEvent));
        const QImage ended = s.pixels();
        const QImage full = s.truth();
        EXPECT_EQ(ended, full) << differences(ended, full).toStdString();
    }
}

TEST(KeptBackdropTest, AWidgetThatMovesInItsWindowTakesWhatLiesBeneathAgain) {
    Scene s;
    s.mover->beneath->setMoving(true);
    ASSERT_TRUE(s.mover->beneath->isKept());
    s.mover->move(s.mover->pos() + QPoint(24, 30));
    // A move drops the copy: the widget is transparent until it is painted whole again.
    EXPECT_FALSE(s.mover->testAttribute(Qt::WA_OpaquePaintEvent));
    s.window.update();
    paintPending();
    EXPECT_TRUE(s.mover->beneath->isKept());
    s.drawFrame(3);
    const QImage moved = s.pixels();
    s.mover->beneath->setMoving(false);
    EXPECT_EQ(moved, s.truth());

    // Its card moved instead (a scroll): found on the next frame, painted again after it.
    s.mover->beneath->setMoving(true);
    ASSERT_TRUE(s.mover->beneath->isKept());
    s.card->move(s.card->pos() + QPoint(-6, 4));
    s.drawFrame(4);
    s.mover->beneath->setMoving(false);
    const QImage scrolled = s.pixels();
    EXPECT_EQ(scrolled, s.truth());

    // Its card moved between two motions: the next motion's first frame already shows what
    // lies beneath the widget where it is now, not the copy from where it was.
    paintPending();
    s.card->move(s.card->pos() + QPoint(5, -3));
    s.mover->beneath->setMoving(true);
    s.mover->frame = 5;
    s.mover->update();
    QApplication::processEvents();
    const QImage firstFrame = s.pixels();
    s.mover->beneath->setMoving(false);
    paintPending();
    EXPECT_EQ(firstFrame, s.truth()) << differences(firstFrame, s.truth()).toStdString();
}

TEST(KeptBackdropTest, KeepsNothingWhereItCannotCopyTheWindowFaithfully) {
    // An opaque widget inside: the window beneath it was not painted again.
    {
        Scene s;
        auto* inner = new QWidget(s.mover);
        inner->setGeometry(2, 2, 10, 10);
        inner->setAttribute(Qt::WA_OpaquePaintEvent);
        inner->show();
        s.window.update();
        paintPending();
        s.mover->beneath->setMoving(true);
        s.window.update();
        paintPending();
        EXPECT_FALSE(s.mover->beneath->isKept());
        EXPECT_FALSE(s.mover->testAttribute(Qt::WA_OpaquePaintEvent));
    }
    // A picture of the widget: not the window's pixels.
    {
        Scene s;
        s.mover->resize(90, 24);  // drops the copy
        s.mover->beneath->setMoving(true);
        (void)s.mover->grab();
        EXPECT_FALSE(s.mover->beneath->isKept());
        // The whole widget painted in the window: kept from then on.
        QApplication::processEvents();
        EXPECT_TRUE(s.mover->beneath->isKept());
        s.mover->beneath->setMoving(false);
        paintPending();
        EXPECT_FALSE(s.mover->testAttribute(Qt::WA_OpaquePaintEvent));
    }
}
