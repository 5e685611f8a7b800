// Whether a widget can be seen: the window's state and every ancestor's clip, asked one widget at
// a time or for many widgets of several windows at once.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "kit/OnScreen.h"

using namespace velnor::ui;

TEST(OnScreenTest, ProbeAgreesWithTheSingleAnswerAcrossWindowsAndClips) {
    // Two real (offscreen platform) windows, one of them minimised later, each holding the same
    // tree: a 100 x 100 panel at (10, 10) with children inside, partly inside, outside and
    // hidden, and a grandchild that its own parent holds but the panel clips away.
    struct Tree {
        QWidget window;
        QWidget* panel;
        QWidget* inside;
        QWidget* partly;
        QWidget* outside;
        QWidget* hidden;
        QWidget* clippedByGrandparent;
        Tree() {
            window.resize(300, 300);
            panel = new QWidget(&window);
            panel->setGeometry(10, 10, 100, 100);
            inside = new QWidget(panel);
            inside->setGeometry(5, 5, 20, 20);
            partly = new QWidget(panel);
            partly->setGeometry(90, 90, 40, 40);
            outside = new QWidget(panel);
            outside->setGeometry(0, 120, 20, 20);  // below the panel, yet inside the window
            hidden = new QWidget(panel);
            hidden->setGeometry(5, 5, 20, 20);
            hidden->hide();
            auto* wide = new QWidget(panel);
            wide->setGeometry(50, 0, 200, 50);
            clippedByGrandparent = new QWidget(wide);
            clippedByGrandparent->setGeometry(100, 0, 20, 20);  // at 150 in the panel of 100
        }
    };
    Tree shown;
    Tree minimised;
    shown.window.show();
    minimised.window.show();
    QApplication::processEvents();

    struct Case {
        const char* what;
        QWidget* Tree::*widget;
        bool onScreen;
    };
    const Case cases[] = {
        {"inside its parent", &Tree::inside, true},
        {"partly inside its parent", &Tree::partly, true},
        {"outside its parent", &Tree::outside, false},
        {"hidden", &Tree::hidden, false},
        {"clipped by its grandparent", &Tree::clippedByGrandparent, false},
        {"the panel", &Tree::panel, true},
    };
    auto check = [&](bool minimisedOnScreen) {
        OnScreenProbe probe;
        // Widgets of both windows asked in turn from one probe, each window asked about twice.
        for (int round = 0; round < 2; ++round) {
            for (const Case& c : cases) {
                for (Tree* tree : {&shown, &minimised}) {
                    const bool expected = c.onScreen && (tree == &shown || minimisedOnScreen);
                    QWidget* w = tree->*c.widget;
                    EXPECT_EQ(isOnScreen(w), expected) << c.what;
                    EXPECT_EQ(probe.isOnScreen(w), expected) << c.what << " (probe)";
                }
            }
        }
        EXPECT_EQ(probe.isOnScreen(&shown.window), true);
        EXPECT_EQ(probe.isOnScreen(&minimised.window), minimisedOnScreen);
        EXPECT_FALSE(probe.isOnScreen(nullptr));
    };
    check(true);
    minimised.window.showMinimized();
    QApplication::processEvents();
    check(false);
}
