#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <memory>
#include <string_view>

#include "app/AppHarness.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/ScreenServices.h"
#include "features/welcome/view/HeroComposition.h"
#include "features/welcome/view/WelcomeControls.h"
#include "features/welcome/view/WelcomeView.h"
#include "platform/gui/Appearance.h"
#include "remote/RemoteMonitorService.h"
#include "support/FolderStepDriver.h"
#include "support/PaintedClasses.h"
#include "support/Screenshot.h"
#include "update/UpdateService.h"
#include "update/VendorServer.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::ui;
using velnor::ui::welcome::NoteCheckBox;

namespace {

// The whole app on fakes with the welcome on screen (a fresh settings store shows it).
// A server address and an event token are configured (no update check runs: the
// automatic checks are off), so diagnostics can be sent unless `prepare` takes them away.
struct WelcomeRig {
    explicit WelcomeRig(const std::function<void(platform::MemoryUserDefaults&)>& prepare = {})
        : harness([&](platform::MemoryUserDefaults& d) {
              d.setValue(update::UpdateService::kAutoCheckKey, false);
              d.setValue(update::VendorServer::kURLKey, QStringLiteral("http://127.0.0.1:9"));
              d.setValue(update::VendorServer::kTokenKey, QStringLiteral("event-token"));
              if (prepare)
                  prepare(d);
          }) {
        harness.app().showMainWindow();
        test::AppHarness::settle();
        RootView* root = harness.app().mainWindow()->rootView();
        view = qobject_cast<WelcomeView*>(root->currentPage());
    }
    bool completed() const {
        return harness.defaults.boolValue(WelcomeView::kOnboardingKey, false);
    }
    void click(QAbstractButton* button) {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisibleTo(view)) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    size_t optInEvents() const { return harness.usageEvents.size() - launchEvents; }

    test::AppHarness harness;
    WelcomeView* view = nullptr;
    size_t launchEvents = 0;
};

struct Shown {
    bool skip, continueButton, back, signInSection;
    bool operator==(const Shown&) const = default;
};

Shown shownControls(const WelcomeView& v) {
    return Shown{v.skipButton()->isVisibleTo(&v), v.continueButton()->isVisibleTo(&v),
                 v.backButton()->isVisibleTo(&v), v.signInSection()->isVisibleTo(&v)};
}

TEST(WelcomeView, PagesForwardAndBackWithTheirControls) {
    WelcomeRig rig;
    WelcomeView* v = rig.view;
    ASSERT_TRUE(v);
    EXPECT_EQ(rig.harness.app().mainWindow()->minimumSize(), QSize(640, 540));

    EXPECT_EQ(v->page(), 0);
    EXPECT_EQ(v->counterLabel()->text(), QStringLiteral("01 / 06"));
    EXPECT_DOUBLE_EQ(v->progressLine()->fraction(), 1.0 / 6);
    EXPECT_EQ(v->eyebrowLabel()->text(), QStringLiteral(u"VELNOR \u00B7 SYSTEM MONITOR"));
    EXPECT_EQ(v->titleLabel()->text(), QStringLiteral("Welcome"));
    EXPECT_EQ(shownControls(*v), (Shown{true, true, false, false}));
    EXPECT_EQ(v->hero()->kind(), HeroKind::brand);

    rig.click(v->continueButton());
    EXPECT_EQ(v->page(), 1);
    EXPECT_EQ(shownControls(*v), (Shown{true, true, true, false}));
    EXPECT_EQ(v->hero()->kind(), HeroKind::hardware);
    rig.click(v->backButton());
    EXPECT_EQ(v->page(), 0);
    EXPECT_EQ(shownControls(*v), (Shown{true, true, false, false}));

    // Presses during a page change act on the page already shown; the last page ends it.
    for (int i = 0; i < 12; ++i)
        v->advance();
    EXPECT_EQ(v->page(), 5);
    EXPECT_EQ(v->counterLabel()->text(), QStringLiteral("06 / 06"));
    EXPECT_DOUBLE_EQ(v->progressLine()->fraction(), 1.0);
    EXPECT_EQ(shownControls(*v), (Shown{false, false, false, true}));
    EXPECT_EQ(v->titleLabel()->text(), QStringLiteral("Use Velnor Sync"));
    EXPECT_EQ(v->signInButton()->text(), QStringLiteral("Continue with Velnor Sync"));
    EXPECT_EQ(v->privacyLine()->text(),
              QStringLiteral(u"Syncs privately through your own folder \u2014 we never see your "
                             u"data."));
    for (int i = 0; i < 9; ++i)
        v->goBack();
    EXPECT_EQ(v->page(), 0);
    EXPECT_FALSE(rig.completed());
}

// Gives the window the keys, as the desktop does when it opens.
QWidget* activate(WelcomeView* v) {
    QWidget* window = v->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return window;
}

// The keyboard alone walks the welcome: every page starts with its main button focused, Space
// and Return press it, so each page (the sync page and the last one, with its diagnostics box)
// is seen; nothing ends the welcome until the last page's own buttons are chosen.
TEST(WelcomeView, KeysAloneWalkEveryPageOnTheMainButton) {
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        const std::unique_ptr<char[]> keyName(QTest::toString(key));
        SCOPED_TRACE(keyName.get());
        WelcomeRig rig;
        WelcomeView* v = rig.view;
        ASSERT_TRUE(v);
        activate(v);
        QList<HeroKind> seen{v->hero()->kind()};
        for (int page = 0; page < welcome::kLastPage; ++page) {
            ASSERT_EQ(QApplication::focusWidget(), v->continueButton()) << page;
            QTest::keyClick(QApplication::focusWidget(), key);
            ASSERT_EQ(v->page(), page + 1);
            seen << v->hero()->kind();
            EXPECT_FALSE(rig.completed());
        }
        EXPECT_EQ(seen,
                  (QList<HeroKind>{HeroKind::brand, HeroKind::hardware, HeroKind::intelligence,
                                   HeroKind::remote, HeroKind::storage, HeroKind::signin}));
        // The last page starts on the sign-in button; Tab reaches the diagnostics box before
        // it, and the key ticks it without leaving the page.
        EXPECT_EQ(QApplication::focusWidget(), v->signInButton());
        EXPECT_TRUE(v->diagnosticsCheckBox()->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), v->diagnosticsCheckBox());
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_TRUE(v->diagnosticsCheckBox()->isChecked());
        EXPECT_EQ(v->page(), welcome::kLastPage);
        EXPECT_FALSE(rig.completed());
        // "Continue Without Signing In" ends the welcome when chosen.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), v->withoutSignInButton());
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_TRUE(rig.completed());
    }
}

// A click on Continue leaves the keys on the next page's main button, not on "Skip"; "Skip"
// acts only once Tab has chosen it, and every control Tab reaches shows a ring.
TEST(WelcomeView, AClickKeepsTheKeysOnTheMainButtonAndSkipActsOnlyWhenChosen) {
    WelcomeRig rig;
    WelcomeView* v = rig.view;
    ASSERT_TRUE(v);
    QWidget* window = activate(v);
    EXPECT_EQ(QApplication::focusWidget(), v->continueButton());
    rig.click(v->continueButton());
    ASSERT_EQ(v->page(), 1);
    EXPECT_EQ(QApplication::focusWidget(), v->continueButton());
    // A Return on the window with nothing of the welcome focused does nothing.
    v->continueButton()->clearFocus();
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(v->page(), 1);
    v->continueButton()->setFocus(Qt::TabFocusReason);

    QList<QAbstractButton*> reached;
    for (int i = 0; i < 3; ++i) {
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        ASSERT_TRUE(button);
        reached << button;
        const QImage plain = [&] {
            button->clearFocus();
            return button->grab().toImage();
        }();
        button->setFocus(Qt::TabFocusReason);
        const QImage ringed = button->grab().toImage();
        EXPECT_NE(plain, ringed) << button->text().toStdString();
        QTest::keyClick(window, Qt::Key_Tab);
    }
    EXPECT_EQ(reached,
              (QList<QAbstractButton*>{v->continueButton(), v->backButton(), v->skipButton()}));
    EXPECT_FALSE(rig.completed());
    ASSERT_EQ(QApplication::focusWidget(), v->continueButton()) << "Tab wraps round";
    QTest::keyClick(window, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), v->skipButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(rig.completed());
}

TEST(WelcomeView, SkipAndContinueWithoutSigningInComplete) {
    for (int page : {0, 3, 5}) {
        WelcomeRig rig;
        for (int i = 0; i < page; ++i)
            rig.view->advance();
        QPointer<WelcomeView> view = rig.view;
        rig.click(page == 5 ? rig.view->withoutSignInButton() : rig.view->skipButton());
        EXPECT_TRUE(rig.completed()) << page;
        RootView* root = rig.harness.app().mainWindow()->rootView();
        EXPECT_TRUE(root->contentView()) << page;
        EXPECT_EQ(rig.harness.app().mainWindow()->minimumSize(), QSize(640, 480));
        // A second completion (a sign-in returning late) writes the same and changes nothing.
        ContentView* content = root->contentView();
        rig.harness.defaults.setValue(WelcomeView::kOnboardingKey, true);
        EXPECT_EQ(root->contentView(), content);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(view) << "the welcome is gone";
    }
}

TEST(WelcomeView, TickingTheCheckBoxSendsOneOptInEachTimeItTurnsOn) {
    WelcomeRig rig;
    WelcomeView* v = rig.view;
    rig.harness.time.advance(0ms);  // the start-up's launch event, if any
    rig.launchEvents = rig.harness.usageEvents.size();
    for (int i = 0; i < 5; ++i)
        v->advance();
    NoteCheckBox* box = v->diagnosticsCheckBox();
    EXPECT_FALSE(box->isChecked());

    rig.click(box);
    EXPECT_TRUE(rig.harness.defaults.boolValue(WelcomeView::kShareDiagnosticsKey, false));
    ASSERT_EQ(rig.optInEvents(), 1u);
    const auto& [path, body] = rig.harness.usageEvents.back();
    EXPECT_EQ(path, QStringLiteral("/api/events"));
    EXPECT_EQ(body.keys(), (QStringList{"app", "country", "device_family", "metrics"}));
    EXPECT_EQ(body.value("device_family").toString(), QStringLiteral("Linux"));
    EXPECT_EQ(body.value("country").toString(QStringLiteral("x")), QString());

    rig.click(box);
    EXPECT_FALSE(rig.harness.defaults.boolValue(WelcomeView::kShareDiagnosticsKey, true));
    EXPECT_EQ(rig.optInEvents(), 1u) << "switching off announces nothing";
    rig.click(box);
    EXPECT_EQ(rig.optInEvents(), 2u);

    // The setting changed elsewhere (the Settings switch): the box follows, nothing is sent.
    rig.harness.defaults.setValue(WelcomeView::kShareDiagnosticsKey, false);
    EXPECT_FALSE(box->isChecked());
    rig.harness.defaults.setValue(WelcomeView::kShareDiagnosticsKey, true);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(rig.optInEvents(), 2u);
    EXPECT_FALSE(rig.completed());
}

TEST(WelcomeView, AlreadySharingShowsTickedAndSendsNothingUntilChanged) {
    WelcomeRig rig([](platform::MemoryUserDefaults& d) {
        d.setValue(QStringLiteral("shareDiagnosticsEnabled"), true);
    });
    rig.harness.time.advance(0ms);
    rig.launchEvents = rig.harness.usageEvents.size();
    for (int i = 0; i < 5; ++i)
        rig.view->advance();
    EXPECT_TRUE(rig.view->diagnosticsCheckBox()->isChecked());
    EXPECT_EQ(rig.optInEvents(), 0u);
    rig.click(rig.view->diagnosticsCheckBox());
    EXPECT_EQ(rig.optInEvents(), 0u);
}

// Without a server address or an event token the box says nothing would be sent, shows
// unticked whatever is stored, and cannot be ticked; the stored choice stays as it was.
TEST(WelcomeView, WithoutAServerAndTokenTheCheckBoxSaysSoAndCannotBeTicked) {
    for (const char* missing : {"address", "token"}) {
        SCOPED_TRACE(missing);
        WelcomeRig rig([&](platform::MemoryUserDefaults& d) {
            d.setValue(std::string_view(missing) == "address" ? update::VendorServer::kURLKey
                                                              : update::VendorServer::kTokenKey,
                       QString());
            d.setValue(QStringLiteral("shareDiagnosticsEnabled"), true);
        });
        rig.harness.time.advance(0ms);
        rig.launchEvents = rig.harness.usageEvents.size();
        for (int i = 0; i < 5; ++i)
            rig.view->advance();
        NoteCheckBox* box = rig.view->diagnosticsCheckBox();
        EXPECT_EQ(box->note(), update::kNoDiagnosticsServerText);
        EXPECT_FALSE(box->isEnabled());
        EXPECT_FALSE(box->isChecked());
        rig.click(box);
        rig.harness.defaults.setValue(WelcomeView::kShareDiagnosticsKey, false);
        rig.harness.defaults.setValue(WelcomeView::kShareDiagnosticsKey, true);
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(rig.harness.defaults.boolValue(WelcomeView::kShareDiagnosticsKey, false));
        EXPECT_EQ(rig.optInEvents(), 0u);
    }
    // With both, the note tells what is sent.
    WelcomeRig rig;
    EXPECT_TRUE(rig.view->diagnosticsCheckBox()->isEnabled());
    EXPECT_EQ(rig.view->diagnosticsCheckBox()->note(),
              QStringLiteral("Optional anonymized logs and aggregate counts. No personal content "
                             "or device identifiers."));
}

TEST(WelcomeView, SignInChoosesTheFolderFirstAndCompletesWhateverItsOutcome) {
    WelcomeRig rig;
    for (int i = 0; i < 5; ++i)
        rig.view->advance();

    // Cancelled: nothing is attempted and the page stays.
    rig.click(rig.view->signInButton());
    ASSERT_EQ(test::folderSteps(rig.view).size(), 1);
    test::folderSteps(rig.view)[0]->cancelButton()->click();
    EXPECT_TRUE(rig.harness.records.calls.empty());
    EXPECT_FALSE(rig.completed());
    EXPECT_EQ(rig.view->page(), 5);

    // Chosen, and the sign-in fails: the folder is switched, the welcome ends all the same.
    rig.harness.records.status = platform::AccountStatus::NoAccount;
    rig.click(rig.view->signInButton());
    ASSERT_TRUE(test::signInThroughFolderStep(rig.view, rig.harness.folderChooser,
                                              QStringLiteral("/srv/shared")));
    EXPECT_EQ(rig.harness.syncFolder.root(), QStringLiteral("/srv/shared"));
    EXPECT_FALSE(rig.harness.services().remoteService.isSignedIn());
    EXPECT_TRUE(rig.harness.services().remoteService.lastFetchError().has_value());
    EXPECT_TRUE(rig.completed());
}

TEST(WelcomeView, ASignInThatNeverReturnsLeavesTheOtherButtonsWorking) {
    WelcomeRig rig;
    for (int i = 0; i < 5; ++i)
        rig.view->advance();
    rig.harness.records.hold = true;
    // Two presses start two sign-ins; neither has answered yet.
    for (int i = 0; i < 2; ++i) {
        rig.click(rig.view->signInButton());
        ASSERT_TRUE(test::signInThroughFolderStep(rig.view, rig.harness.folderChooser,
                                                  QStringLiteral("/srv/shared")));
    }
    EXPECT_FALSE(rig.completed());
    rig.click(rig.view->withoutSignInButton());
    EXPECT_TRUE(rig.completed());
    // The answers come after the welcome has gone: they only write the flag again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rig.harness.records.release();
    EXPECT_TRUE(rig.completed());
    EXPECT_TRUE(rig.harness.app().mainWindow()->rootView()->contentView());
}

TEST(HeroComposition, FramesComeAsOftenAsTheFastestMovingPartNeeds) {
    // One device pixel of travel between frames, never more often than the pictures' own
    // shortest intervals (1/24 s, 1/30 s for the ripples).
    struct Case {
        HeroKind kind;
        double pixelsPerPoint;
        int ms;
    };
    const Case cases[] = {
        {HeroKind::brand, 1, 83},         // the turning ring alone: 11.9 points a second
        {HeroKind::signin, 1, 83},        //
        {HeroKind::storage, 1, 83},       //
        {HeroKind::hardware, 1, 77},      // the wave: 12.9 points a second
        {HeroKind::intelligence, 1, 43},  // the sweep's edge: 23.1 points a second
        {HeroKind::remote, 1, 47},        // the ripples: 21.1 points a second
        {HeroKind::brand, 2, 42},         // twice the pixels: held to 1/24 s
        {HeroKind::remote, 2, 34},        // held to 1/30 s
        {HeroKind::brand, 0.5, 167},      // a hero shrunk to half in a short window
        {HeroKind::brand, 0.1, 250},      // never slower than four a second
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeroComposition::frameInterval(c.kind, c.pixelsPerPoint).count(), c.ms)
            << int(c.kind) << " at " << c.pixelsPerPoint;
}

TEST(WelcomeView, FramesRunOnTheClockOnlyWhileShownAndRepaintOnlyWhatMoves) {
    WelcomeRig rig;
    WelcomeView* v = rig.view;
    HeroComposition* hero = v->hero();
    EXPECT_TRUE(v->isTicking());
    // The first page's picture stands still: only the ring turns, about 12 frames a second.
    EXPECT_EQ(v->frameInterval(), HeroComposition::frameInterval(HeroKind::brand, 1));
    const double start = hero->time();
    rig.harness.time.advance(v->frameInterval());
    EXPECT_NEAR(hero->time() - start, v->frameInterval().count() / 1000.0, 0.002);
    // A frame repaints the hero alone (it is opaque over the background), and of the hero only
    // the pieces over the ring's band, about a fifth of it; the rest is kept.
    EXPECT_TRUE(hero->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_TRUE(HeroComposition::illustrationStandsStill(HeroKind::brand));
    auto pieces = [hero] {
        qint64 area = 0;
        for (QWidget* piece : hero->findChildren<QWidget*>())
            if (piece->isVisible())
                area += qint64(piece->width()) * piece->height();
        return area;
    };
    const qint64 heroArea = qint64(hero->width()) * hero->height();
    EXPECT_GT(pieces(), heroArea / 10);
    EXPECT_LT(pieces(), heroArea * 30 / 100);

    // The view itself (the background) is painted again at most every kBackgroundInterval.
    int backgrounds = 0;
    {
        test::PaintedClasses painted;
        for (int i = 0; i < 100; ++i) {
            rig.harness.time.advance(100ms);
            test::AppHarness::settle();
        }
        backgrounds = int(painted.painted.count(QStringLiteral("velnor::ui::WelcomeView")));
    }
    EXPECT_LE(backgrounds, 10s / WelcomeView::kBackgroundInterval);

    // During a cross-fade the hero draws both pictures itself, pieces put away.
    v->advance();
    EXPECT_TRUE(hero->isTransitioning());
    EXPECT_EQ(pieces(), 0);
    v->finishTransitions();
    EXPECT_GT(pieces(), 0);

    // The devices page moves in its middle too, at the ripples' pace; its frames cover it.
    for (int i = 0; i < 2; ++i)
        v->advance();
    v->finishTransitions();
    EXPECT_EQ(hero->kind(), HeroKind::remote);
    EXPECT_EQ(v->frameInterval(), HeroComposition::frameInterval(HeroKind::remote, 1));
    EXPECT_FALSE(HeroComposition::illustrationStandsStill(HeroKind::remote));
    const double ripple = hero->rippleTime();
    rig.harness.time.advance(v->frameInterval());
    EXPECT_GT(hero->rippleTime(), ripple);
    v->advance();
    v->finishTransitions();
    EXPECT_EQ(v->frameInterval(), HeroComposition::frameInterval(HeroKind::storage, 1));

    // Hidden: nothing ticks; shown again: the frames pick up the current time.
    MainWindow* window = rig.harness.app().mainWindow();
    window->hide();
    test::AppHarness::settle();
    EXPECT_FALSE(v->isTicking());
    const size_t pending = rig.harness.time.pendingTasks();
    const double held = hero->time();
    rig.harness.time.advance(30s);
    EXPECT_EQ(hero->time(), held);
    EXPECT_LE(rig.harness.time.pendingTasks(), pending);
    window->show();
    test::AppHarness::settle();
    EXPECT_TRUE(v->isTicking());
    EXPECT_NEAR(hero->time() - start, 40.1, 0.3);

    // Reduce motion: a still picture.
    {
        test::AppearanceScope still(false, true);
        EXPECT_FALSE(v->isTicking());
        const double now = hero->time();
        rig.harness.time.advance(5s);
        EXPECT_EQ(hero->time(), now);
    }
    EXPECT_TRUE(v->isTicking());
}

TEST(WelcomeView, AFrameFromTheKeptPictureLooksLikeTheWholeWelcomeDrawnAfresh) {
    // The hero's kept picture (background, halo, disc, logo) with the ring drawn over it gives
    // the pixels of a see-through hero painted whole over the background, on the first frame
    // and on a later one (the ring's band drawn again over what the earlier frame left).
    test::AppHarness harness;
    for (bool dark : {false, true}) {
        WelcomeView kept(welcomeServicesOf(harness.services()));
        WelcomeView fresh(welcomeServicesOf(harness.services()));
        fresh.hero()->setBackdrop({});
        for (WelcomeView* view : {&kept, &fresh}) {
            view->freezeAt(818'000'000.25);
            view->finishTransitions();
        }
        for (double later : {0.0, 3.7}) {
            kept.hero()->setTime(818'000'000.25 + later);
            fresh.hero()->setTime(818'000'000.25 + later);
            const QImage fromKept = test::renderWidget(kept, QSize(1100, 800), dark);
            const QImage whole = test::renderWidget(fresh, QSize(1100, 800), dark);
            const QRect box = kept.hero()->geometry();
            ASSERT_EQ(box, fresh.hero()->geometry());
            int differing = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (!test::colorsClose(fromKept.pixelColor(x, y), whole.pixelColor(x, y), 12))
                        ++differing;
            EXPECT_LT(differing, box.width() * box.height() / 200)
                << (dark ? "dark" : "light") << " +" << later;
        }
    }
}

TEST(WelcomeView, StorageRingFillsAfterItsDelayEachTimeItsPageIsReached) {
    WelcomeRig rig;
    WelcomeView* v = rig.view;
    for (int i = 0; i < 4; ++i)
        v->advance();
    HeroComposition* hero = v->hero();
    EXPECT_EQ(hero->kind(), HeroKind::storage);
    EXPECT_EQ(hero->storageProgress(), 0);
    rig.harness.time.advance(100ms);
    EXPECT_EQ(hero->storageProgress(), 0) << "the fill waits 0.15 s";
    rig.harness.time.advance(60ms);
    hero->finishAnimations();
    EXPECT_DOUBLE_EQ(hero->storageProgress(), 0.68);

    v->goBack();
    v->advance();
    EXPECT_EQ(hero->storageProgress(), 0) << "a new arrival starts empty";
    rig.harness.time.advance(200ms);
    hero->finishAnimations();
    EXPECT_DOUBLE_EQ(hero->storageProgress(), 0.68);

    // With reduce motion the ring shows its end at once.
    test::AppearanceScope still(false, true);
    v->goBack();
    v->advance();
    EXPECT_DOUBLE_EQ(hero->storageProgress(), 0.68);
}

namespace {

// Whether a roll caught half way moves its characters as counting up does: those coming in
// rise from below, those leaving go up.
bool countsUp(const FigureRoll& roll) {
    bool moved = false;
    for (const FigureRoll::GlyphState& glyph : roll.glyphsAt(0.5)) {
        if (glyph.y == 0)
            continue;
        moved = true;
        if (glyph.leaving != (glyph.y < 0))
            return false;
    }
    return moved;
}

int percentOf(const QString& text) {
    return text.chopped(1).toInt();
}

}  // namespace

TEST(WelcomeView, CpuLoadRollsCountingUpWhicheverWayItMoves) {
    WelcomeRig rig;
    WelcomeView* v = rig.view;
    HeroComposition* hero = v->hero();
    v->advance();
    v->finishTransitions();
    ASSERT_EQ(hero->kind(), HeroKind::hardware);

    // CPU LOAD over a period of its wave, frame by frame: it rises and falls, and each new value
    // rolls up from what was drawn, on frames of at least 24 a second.
    int rises = 0;
    int falls = 0;
    QString before = hero->loadFigure().text();
    for (int frame = 0; frame < 400 && (rises < 3 || falls < 3); ++frame) {
        rig.harness.time.advance(v->frameInterval());
        const QString now = hero->loadFigure().text();
        EXPECT_EQ(now, welcome::percentText(welcome::hardwareLoadFigure(hero->time())));
        if (now == before)
            continue;
        SCOPED_TRACE(testing::Message() << before.toStdString() << " to " << now.toStdString());
        ASSERT_TRUE(hero->loadFigure().isRolling());
        EXPECT_TRUE(countsUp(hero->loadFigure()));
        EXPECT_GT(hero->loadFigureProgress(), 0);
        EXPECT_LT(hero->loadFigureProgress(), 1);
        EXPECT_LE(v->frameInterval(), 42ms);
        (percentOf(now) > percentOf(before) ? rises : falls) += 1;
        before = now;
    }
    EXPECT_GE(rises, 3);
    EXPECT_GE(falls, 3);

    // A jump in time (the first frame after a pause) shows the value at once.
    v->freezeAt(hero->time() + 2.0);
    EXPECT_FALSE(hero->loadFigure().isRolling());
    EXPECT_EQ(hero->loadFigure().text(),
              welcome::percentText(welcome::hardwareLoadFigure(hero->time())));
}

TEST(WelcomeView, UsedRollsWithItsRingAndSettlesOnItsEnd) {
    WelcomeRig storage;
    for (int i = 0; i < 4; ++i)
        storage.view->advance();
    HeroComposition* ring = storage.view->hero();
    ASSERT_EQ(ring->kind(), HeroKind::storage);
    EXPECT_EQ(ring->usedFigure().text(), "0%");
    int rolls = 0;
    for (int frame = 0; frame < 200 && ring->storageProgress() < 0.68; ++frame) {
        const QString was = ring->usedFigure().text();
        storage.harness.time.advance(33ms);
        if (ring->usedFigure().text() == was)
            continue;
        EXPECT_EQ(ring->usedFigure().text(),
                  welcome::percentText(welcome::storageFigure(ring->storageProgress())));
        EXPECT_TRUE(ring->usedFigure().isRolling());
        EXPECT_TRUE(countsUp(ring->usedFigure()));
        ++rolls;
    }
    EXPECT_GT(rolls, 5);
    storage.harness.time.advance(2s);
    EXPECT_EQ(ring->usedFigure().text(), "68%");
    EXPECT_FALSE(ring->usedFigure().isRolling());
    EXPECT_EQ(ring->usedFigureProgress(), 1);

    // Under reduce motion the ring and its figure show their end at once.
    test::AppearanceScope still(false, true);
    storage.view->goBack();
    storage.view->advance();
    EXPECT_EQ(ring->usedFigure().text(), "68%");
    EXPECT_FALSE(ring->usedFigure().isRolling());
}

TEST(WelcomeView, AppearanceSwitchMidTransitionRestylesTheHero) {
    WelcomeRig rig;
    rig.view->advance();
    {
        test::AppearanceScope dark(true);
        EXPECT_TRUE(rig.view->hero()->style().isDark);
        EXPECT_EQ(rig.view->hero()->style().discFill, QColor(0x26, 0x24, 0x2A));
        EXPECT_NEAR(rig.view->hero()->style().discStroke.alphaF(), 0.32, 0.01);
        rig.view->advance();
    }
    EXPECT_FALSE(rig.view->hero()->style().isDark);
    EXPECT_EQ(rig.view->hero()->style().discFill, QColor(Qt::white));
    EXPECT_EQ(rig.view->page(), 2);
}

}  // namespace
