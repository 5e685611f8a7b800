/*
 * Sends enter and leave events straight to a button that counts its paints, checking that the
 * hover state follows each one and that entering leads to a repaint.
 */
#include "kit/HoverButton.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QPaintEvent>

using namespace velnor;

namespace {

class CountingButton final : public ui::HoverButton {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(HoverButton, KnowsThePointerAndRepaintsAsItComesAndGoes) {
    CountingButton button;
    button.setAttribute(Qt::WA_DontShowOnScreen);
    button.resize(40, 20);
    button.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(button.isHovered());

    // Read after the pending events have run, so that paints from showing the button don't pass
    // for the hover repaint.
    const int before = button.paints;
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovered());
    QCoreApplication::processEvents();
    EXPECT_GT(button.paints, before);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.isHovered());
}

}  // namespace
