#include <gtest/gtest.h>

#include <QTest>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

#include "app/AppHarness.h"
#include "engine/DeviceInfoService.h"
#include "features/settings/view/SettingsView.h"
#include "features/settings/view/UpdateCard.h"
#include "kit/ConfirmationSheet.h"
#include "kit/Fade.h"
#include "kit/RollingFigure.h"
#include "kit/SettingsKit.h"
#include "kit/Spring.h"
#include "kit/SymbolView.h"
#include "kit/TextColors.h"
#include "kit/ToggleSwitch.h"
#include "platform/HomeFolder.h"
#include "remote/RemoteMonitorService.h"
#include "support/FakeDesktopServices.h"
#include "support/FakeTrayHostWatch.h"
#include "support/FolderStepDriver.h"
#include "support/InkContrast.h"
#include "support/LoopbackHttpServer.h"
#include "support/PlainGround.h"
#include "support/Screenshot.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"
#include "update/UpdateService.h"
#include "update/VendorServer.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::settings;
using test::LoopbackHttpServer;
using update::UpdateInfo;
using update::UpdatePhase;
using update::UpdateService;

namespace {

UpdateInfo offer(const QString& version = QStringLiteral("9.0.0")) {
    UpdateInfo info;
    info.version = version;
    info.sizeBytes = 52'000'000;
    info.notes = QStringLiteral("Faster **startup**.");
    info.downloadURL = QUrl(QStringLiteral("https://example.org/v.tar.gz"));
    return info;
}

// The screen on the whole app in virtual time. `server` is the update server, or none.
class SettingsViewTest : public ::testing::Test {
protected:
    void make(bool withServer, bool signedIn = false, const QString& name = {}) {
        harness = std::make_unique<test::AppHarness>([&](platform::MemoryUserDefaults& d) {
            d.setValue(QStringLiteral("hasCompletedOnboarding"), true);
            d.setValue(UpdateService::kAutoCheckKey, false);
            d.setValue(update::VendorServer::kURLKey, withServer ? server.root() : QString());
            if (signedIn) {
                d.setValue(remote::RemoteMonitorService::kUserIDKey, QStringLiteral("icloud.u1"));
                if (!name.isEmpty())
                    d.setValue(remote::RemoteMonitorService::kDisplayNameKey, name);
            }
        });
        SettingsView::Environment env = harness->settingsEnvironment(opener);
        env.prompts.confirmReset = [this](QWidget*, std::function<void(bool)> answer) {
            ++prompts;
            answer(confirm);
        };
        env.trayHost = &tray;
        env.revealer = &revealer;
        view = std::make_unique<SettingsView>(env);
        view->setResetAction([this] { ++resets; });
        view->resize(800, 900);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        QApplication::processEvents();
    }
    UpdateService& updates() { return harness->services().updateService; }
    void reply(const QByteArray& json, int status = 200) {
        server.setReply(UpdateService::kCheckPath, LoopbackHttpServer::json(json, status));
    }
    bool settleCheck() {
        return test::processEventsUntil(
            [&] { return updates().phase().kind() != UpdatePhase::Kind::checking; });
    }

    LoopbackHttpServer server;
    test::FakeTrayHostWatch tray{true};
    std::unique_ptr<test::AppHarness> harness;
    test::FakeUrlOpener opener;
    test::FakeFileRevealer revealer;
    std::unique_ptr<SettingsView> view;
    int prompts = 0;
    int resets = 0;
    bool confirm = false;
};

TEST_F(SettingsViewTest, ColumnFollowsTheOfferAndTheSignIn) {
    make(true);
    QList<QWidget*> expected{view->accountCard()};
    for (auto* card : view->preferenceCards())
        expected << card;
    expected << view->softwareUpdatesCard();
    EXPECT_EQ(view->shownColumn(), expected);
    QStringList titles;
    for (auto* card : view->preferenceCards())
        titles << card->title();
    EXPECT_EQ(titles, QStringList({"MONITORING", "APPEARANCE", "SYSTEM TRAY", "DIAGNOSTICS"}));

    // An offer puts the update card first; "Later" takes it away again.
    updates().setAvailable(offer());
    expected.prepend(view->updateCard());
    EXPECT_EQ(view->shownColumn(), expected);
    view->updateCard()->laterButton()->click();
    expected.removeFirst();
    EXPECT_EQ(view->shownColumn(), expected);
    // A newer version brings it back.
    updates().setAvailable(offer(QStringLiteral("9.0.1")));
    EXPECT_TRUE(view->shownColumn().contains(view->updateCard()));
}

TEST_F(SettingsViewTest, SignedInShowsTheNameTheRemoteCardAndSignsOutAtOnce) {
    make(true, true, QStringLiteral("  Ada  "));
    ASSERT_TRUE(harness->services().remoteService.isSignedIn());
    EXPECT_TRUE(view->accountShowsSignedIn());
    EXPECT_EQ(view->accountTitleText(), "Ada");
    EXPECT_EQ(view->accountSubtitleText(), "Signed in via Velnor Sync");
    EXPECT_TRUE(view->shownColumn().contains(view->remoteCard()));

    QSignalSpy remoteAsked(view.get(), &SettingsView::showRemoteMonitorChanged);
    view->remoteRow()->click();
    EXPECT_TRUE(view->showRemoteMonitor());
    EXPECT_EQ(remoteAsked.count(), 1);

    view->signOutButton()->click();
    EXPECT_FALSE(harness->services().remoteService.isSignedIn());
    EXPECT_FALSE(view->accountShowsSignedIn());
    EXPECT_FALSE(view->shownColumn().contains(view->remoteCard()));
}

TEST_F(SettingsViewTest, SignInFirstChoosesTheSyncFolder) {
    make(true);
    EXPECT_FALSE(view->accountShowsSignedIn());
    view->signInButton()->click();
    ASSERT_EQ(test::folderSteps(view.get()).size(), 1);
    test::folderSteps(view.get())[0]->cancelButton()->click();
    EXPECT_FALSE(harness->defaults.contains(platform::SyncFolder::kSettingKey));

    // Never disabled: two presses open two steps.
    view->signInButton()->click();
    view->signInButton()->click();
    EXPECT_TRUE(view->signInButton()->isEnabled());
    EXPECT_EQ(test::folderSteps(view.get()).size(), 2);
    ASSERT_TRUE(test::signInThroughFolderStep(view.get(), harness->folderChooser,
                                              QStringLiteral("/srv/shared")));
    EXPECT_EQ(harness->syncFolder.root(), "/srv/shared");

    // An answer for a screen that is gone is dropped.
    test::folderSteps(view.get())[0]->chooseButton()->click();
    view.reset();
    harness->folderChooser.accept(QStringLiteral("/elsewhere"));
    EXPECT_EQ(harness->syncFolder.root(), "/srv/shared");
}

TEST_F(SettingsViewTest, HeaderNamesTheSystemOnceTheFactsArrive) {
    make(true);
    const QString version = appShortVersion();
    EXPECT_TRUE(view->headerVersionText().startsWith("Version " + version));
    // The facts are gathered on the worker; the line follows when they arrive.
    harness->services().deviceInfo.refresh();
    harness->time.advance(0ms);
    test::AppHarness::settle();
    const QString system = harness->services().deviceInfo.info().macOSVersion;
    ASSERT_FALSE(system.isEmpty());
    EXPECT_EQ(view->headerVersionText(), "Version " + version + " · " + system);
}

// Without an update server the card says so, and offers no check nobody could make: no error,
// no switch that claims checks.
TEST_F(SettingsViewTest, WithoutAServerNothingCanBeCheckedAndNothingFails) {
    make(false);
    EXPECT_EQ(view->privacyLink(), nullptr);
    EXPECT_EQ(view->termsLink(), nullptr);
    EXPECT_TRUE(view->autoCheckCaptionText().startsWith("No update server is configured"));
    EXPECT_FALSE(view->canCheckForUpdates());
    EXPECT_FALSE(view->autoCheckSwitch()->isEnabled());
    EXPECT_FALSE(view->autoCheckSwitch()->isChecked());

    // A stored "on" (the default) shows off and stays stored as it was.
    updates().setAutoCheckEnabled(true);
    QApplication::processEvents();
    EXPECT_FALSE(view->autoCheckSwitch()->isChecked());
    EXPECT_TRUE(harness->defaults.boolValue(UpdateService::kAutoCheckKey, false));

    view->checkNow();
    EXPECT_EQ(updates().phase().kind(), UpdatePhase::Kind::idle);
    EXPECT_EQ(view->failureLine(), QString());
    EXPECT_FALSE(view->showUpToDate());
    // Nor does a failed phase from anywhere else turn into a red line here.
    updates().setPhase(UpdatePhase::failed(UpdateService::kInvalidAddressMessage));
    QApplication::processEvents();
    EXPECT_EQ(view->failureLine(), QString());

    // With a server both work.
    make(true);
    EXPECT_TRUE(view->canCheckForUpdates());
}

// Without a tray host the switch says so, and still stores the choice for when one comes.
TEST_F(SettingsViewTest, TraySwitchSaysWhenTheDesktopHasNoTray) {
    tray.setHostPresent(false);
    make(true);
    EXPECT_EQ(view->trayCaptionText(),
              QStringLiteral("No system tray is available on this desktop."));
    view->menuBarSwitch()->click();
    EXPECT_TRUE(harness->defaults.boolValue(QStringLiteral("menuBarEnabled"), false));
    tray.setHostPresent(true);
    EXPECT_EQ(view->trayCaptionText(),
              QStringLiteral("Adds a Velnor waveform to the system tray."));
    tray.setHostPresent(false);
    EXPECT_EQ(view->trayCaptionText(),
              QStringLiteral("No system tray is available on this desktop."));
}

TEST_F(SettingsViewTest, LinksOpenTheServersPages) {
    make(true);
    ASSERT_TRUE(view->privacyLink());
    EXPECT_EQ(view->privacyPolicyURL(), QUrl(server.root() + "/privacy.html"));
    EXPECT_EQ(view->termsOfUseURL(), QUrl(server.root() + "/terms.html"));
    EXPECT_TRUE(view->autoCheckCaptionText().startsWith("Checks 127.0.0.1 about every six hours"));
    // The loopback test server is plain http, which the opener refuses like any non-https page.
    view->privacyLink()->click();
    view->termsLink()->click();
    EXPECT_EQ(opener.refused, 2);
}

TEST_F(SettingsViewTest, CheckNowConfirmsOnlyAGoodAnswerWithoutAnOffer) {
    enum class Outcome { nothing, offer, serverError, badBody };
    struct Case {
        const char* what;
        QByteArray body;
        int status;
        bool upToDate;
        bool failed;
        bool offered;
    };
    const QByteArray none = R"({"update_available": false})";
    const QByteArray some = R"({"update_available": true, "latest": {"version": "99.0.0"}})";
    const Case cases[] = {
        {"no offer", none, 200, true, false, false},
        {"offer", some, 200, false, false, true},
        {"server error", none, 500, false, true, false},
        {"undecodable", "not json", 200, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(true);
        reply(c.body, c.status);
        view->checkNow();
        EXPECT_TRUE(view->showsBusyIndicator());
        EXPECT_FALSE(view->checkNowButton()->isVisible());
        ASSERT_TRUE(settleCheck());
        QApplication::processEvents();
        EXPECT_FALSE(view->showsBusyIndicator());
        EXPECT_EQ(view->showUpToDate(), c.upToDate);
        EXPECT_EQ(!view->failureLine().isEmpty(), c.failed) << view->failureLine().toStdString();
        EXPECT_EQ(view->shownColumn().contains(view->updateCard()), c.offered);
        EXPECT_TRUE(view->lastCheckedLine().startsWith("Last checked ") ||
                    view->lastCheckedLine().isEmpty());
        harness->time.advance(5s);
        EXPECT_FALSE(view->showUpToDate());
        view.reset();
        harness.reset();
    }
}

TEST_F(SettingsViewTest, AnEarlierPressStillHidesALaterConfirmation) {
    make(true);
    reply(R"({"update_available": false})");
    view->checkNow();
    ASSERT_TRUE(settleCheck());
    EXPECT_TRUE(view->showUpToDate());
    EXPECT_EQ(view->lastCheckedLine(), "Last checked now");
    harness->time.advance(3s);
    // Pressed again while the confirmation shows: hidden at once, then shown again.
    view->checkNow();
    EXPECT_FALSE(view->showUpToDate());
    ASSERT_TRUE(settleCheck());
    EXPECT_TRUE(view->showUpToDate());
    // The first press's five seconds end two seconds later and hide it.
    harness->time.advance(2s);
    EXPECT_FALSE(view->showUpToDate());
}

TEST_F(SettingsViewTest, CheckNowWhileBusyShowsNothing) {
    make(true);
    updates().setAvailable(offer());
    updates().setPhase(UpdatePhase::downloading(0.3));
    view->checkNow();
    EXPECT_FALSE(view->showUpToDate());
    EXPECT_EQ(updates().phase(), UpdatePhase::downloading(0.3));
    EXPECT_EQ(server.requestCount(UpdateService::kCheckPath), 0);
}

TEST_F(SettingsViewTest, ResetAsksFirst) {
    make(true);
    confirm = false;
    view->resetButton()->click();
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(resets, 0);
    EXPECT_FALSE(view->showResetConfirm());
    confirm = true;
    view->resetButton()->click();
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(resets, 1);
}

// The app's own question: the kit's sheet over the screen; Escape cancels, the destructive
// button is never the one Return presses.
TEST_F(SettingsViewTest, TheSystemResetQuestionIsASheet) {
    make(true);
    QList<bool> answers;
    SettingsPrompts::system().confirmReset(view.get(), [&](bool yes) { answers.append(yes); });
    auto* sheet = view->findChild<ui::ConfirmationSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), kResetTitle);
    EXPECT_EQ(sheet->message(), kResetMessage);
    EXPECT_EQ(sheet->button(0)->text(), kResetButton);
    EXPECT_EQ(sheet->button(0)->role(), ui::SheetAction::Role::destructive);
    EXPECT_EQ(sheet->button(1)->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(sheet->defaultAction(), -1);
    for (bool dark : {false, true})
        test::saveScreenshot(test::renderWidget(*view, QSize(800, 900), dark),
                             QStringLiteral("settings-reset-sheet-") + (dark ? "dark" : "light"));
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(answers.isEmpty());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(answers, QList<bool>{false});
}

TEST_F(SettingsViewTest, UpdateCardFollowsThePhase) {
    make(true);
    UpdateInfo info = offer();
    info.direction = UpdateInfo::Direction::rollback;
    updates().setAvailable(info);
    UpdateCard* card = view->updateCard();
    EXPECT_EQ(card->shownGroup(), PhaseGroup::offer);
    EXPECT_TRUE(card->showsRollbackNote());
    EXPECT_TRUE(card->showsNotesToggle());
    EXPECT_TRUE(card->updateNowButton()->isEnabled());

    updates().setPhase(UpdatePhase::checking());
    EXPECT_FALSE(card->updateNowButton()->isEnabled());
    updates().setPhase(UpdatePhase::downloading(0.426));
    EXPECT_EQ(card->titleText(), "Updating to Velnor 9.0.0");
    EXPECT_EQ(card->statusText(), "Downloading… 43%");
    EXPECT_FALSE(card->amountText().isEmpty());
    EXPECT_FALSE(card->showsNotesToggle());
    EXPECT_FALSE(card->updateNowButton()->isVisible());
    updates().setPhase(UpdatePhase::verifying());
    EXPECT_EQ(card->symbolName(), "checkmark.seal.fill");
    updates().setPhase(UpdatePhase::failed("Disk full"));
    EXPECT_EQ(card->failureText(), "Disk full.");
    EXPECT_TRUE(card->showsNotesToggle());
    EXPECT_TRUE(card->updateNowButton()->isVisible());
    // A failed installation's message shows in the updates card as well as in the update card,
    // and stays there when the card goes.
    EXPECT_EQ(view->failureLine(), "Disk full.");
    EXPECT_TRUE(view->shownColumn().contains(card));
    updates().setAvailable(std::nullopt);
    EXPECT_EQ(view->failureLine(), "Disk full.");
    updates().setAvailable(info);
    EXPECT_EQ(view->failureLine(), "Disk full.");
    // An update that could not be installed in place: the card names the folder it was put in
    // ("~" for the home folder) and shows the file there on request.
    const QString home = platform::homePath();
    const QString inDownloads = home + "/Downloads/Velnor-9.0.0.tar.gz";
    updates().setPhase(UpdatePhase::readyToOpen(QUrl::fromLocalFile(inDownloads)));
    EXPECT_TRUE(card->showsInstallerNotice());
    EXPECT_TRUE(card->failureText().isEmpty());
    EXPECT_EQ(view->failureLine(), QString());
    EXPECT_EQ(card->installerNoticeText(),
              QStringLiteral(u"Couldn't update in place, so the update was downloaded to "
                             u"~/Downloads \u2014 replace your copy of Velnor with it, then "
                             u"relaunch."));
    ASSERT_TRUE(card->showInstallerButton());
    EXPECT_EQ(card->showInstallerButton()->text(), "Show in Folder");
    card->showInstallerButton()->click();
    EXPECT_EQ(revealer.revealed, QStringList{inDownloads});
    updates().setPhase(UpdatePhase::readyToOpen(QUrl::fromLocalFile("/tmp/v.tar.gz")));
    EXPECT_TRUE(card->installerNoticeText().contains(u"downloaded to /tmp \u2014"));
}

TEST_F(SettingsViewTest, UpdateCardAnimatesItsPhaseChanges) {
    test::AppearanceScope motion(false, /*reduceMotion=*/false);
    make(true);
    updates().setAvailable(offer());
    QApplication::processEvents();
    UpdateCard* card = view->updateCard();
    ui::SpringAnimation* glide = card->heightSpring();
    EXPECT_DOUBLE_EQ(glide->spring().response, 0.25);
    EXPECT_DOUBLE_EQ(glide->spring().damping, 1.0);

    // The title cross-fades to its new words, which are there at once.
    updates().setPhase(UpdatePhase::downloading(0.2));
    EXPECT_EQ(card->titleText(), "Updating to Velnor 9.0.0");
    EXPECT_TRUE(card->titleFade()->isMoving());
    // The working row fades in with it.
    ui::FadeTransition* working = card->workingFade();
    EXPECT_TRUE(working->isShown());
    EXPECT_TRUE(working->isMoving());
    test::settleAnimations(*view);
    EXPECT_FALSE(card->titleFade()->isMoving());
    EXPECT_DOUBLE_EQ(working->opacity(), 1);

    // Verification replaces the badge's symbol with the replace effect.
    updates().setPhase(UpdatePhase::verifying());
    EXPECT_EQ(card->symbolName(), "checkmark.seal.fill");
    EXPECT_TRUE(card->badgeSymbol()->isReplacing());
    test::settleAnimations(*view);
    QApplication::processEvents();

    // A new phase group glides the card from its old height to the new one.
    const int before = card->height();
    updates().setPhase(UpdatePhase::failed("Disk full"));
    ASSERT_TRUE(glide->isMoving());
    EXPECT_EQ(card->maximumHeight(), before);
    glide->setCurrentTime(glide->duration() / 4);
    const int partWay = card->maximumHeight();
    glide->setCurrentTime(glide->duration());
    QApplication::processEvents();
    EXPECT_EQ(card->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_GT(card->height(), before);
    EXPECT_GT(partWay, before);
    EXPECT_LT(partWay, card->height());
    // Leaving the working group fades the row out; it is gone once the fade ends.
    EXPECT_FALSE(working->isShown());
    test::settleAnimations(*view);
    EXPECT_TRUE(working->target()->isHidden());
}

// Once a failed download's working row has faded out, the card closes up without a resize,
// however soon the download failed: "What's New" and the failure line lie the card's spacing
// apart, and the card is as tall as its parts need.
TEST_F(SettingsViewTest, UpdateCardClosesUpAfterAFailedDownload) {
    test::AppearanceScope motion(false, /*reduceMotion=*/false);
    const struct {
        const char* what;
        int frames;  // drawn between the start of the download and its failure
    } cases[] = {{"a download that fails at once", 0},
                 {"one that fails on its first frame", 1},
                 {"one that fails once its row is in", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make(true);
        updates().setAvailable(offer());
        QApplication::processEvents();
        UpdateCard* card = view->updateCard();
        // The card's springs, run frame by frame as the screen runs them.
        const auto runFrames = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                bool moving = false;
                for (ui::SpringAnimation* spring : card->findChildren<ui::SpringAnimation*>())
                    if (spring->isMoving()) {
                        spring->setCurrentTime(
                            std::min(spring->currentTime() + 16, spring->duration()));
                        moving = true;
                    }
                QApplication::processEvents();
                if (!moving)
                    return;
            }
        };
        updates().setPhase(UpdatePhase::downloading(0.4));
        runFrames(c.frames);
        updates().setPhase(
            UpdatePhase::failed("Couldn't download the update. The network connection was lost."));
        runFrames(1000);
        // The springs also run on real time between the frames above; on a busy machine the
        // last of them can end inside the final frame, and the layouts above the card then
        // take a few more rounds of events to pass its new height on.
        test::settleAnimations(*view);
        ASSERT_FALSE(card->heightSpring()->isMoving());
        EXPECT_TRUE(card->workingFade()->target()->isHidden());
        const QWidget* notes = card->notesBox();
        const QWidget* failure = card->failureRow();
        ASSERT_TRUE(notes->isVisible() && failure->isVisible());
        EXPECT_EQ(failure->y() - (notes->y() + notes->height()), card->layout()->spacing());
        EXPECT_EQ(card->height(), card->heightForWidth(card->width()));
    }
}

TEST_F(SettingsViewTest, UpdateCardsDownloadPercentageRollsCountingUp) {
    // The percentage of "Downloading… 43%" rolls in the kit's figures, new digits coming in
    // from below; words, a download of unknown progress and the row's first text come at once.
    test::AppearanceScope motion(false, /*reduceMotion=*/false);
    make(true);
    updates().setAvailable(offer());
    QApplication::processEvents();
    UpdateCard* card = view->updateCard();
    ui::RollingFigure* status = card->statusFigure();
    ASSERT_TRUE(status);
    EXPECT_TRUE(ui::hasFigureDigits(status->rolling().font()));

    updates().setPhase(UpdatePhase::downloading(0.426));
    EXPECT_EQ(card->statusText(), "Downloading… 43%");
    EXPECT_FALSE(status->rolling().isRolling()) << "the row's first text comes with its fade";
    test::settleAnimations(*view);
    QApplication::processEvents();

    // The next percentage rolls: the changed digit slides up, whichever way the value went.
    updates().setPhase(UpdatePhase::downloading(0.44));
    EXPECT_EQ(card->statusText(), "Downloading… 44%");
    ASSERT_TRUE(status->rolling().isRolling());
    bool moved = false;
    for (const auto& glyph : status->rolling().roll().glyphsAt(0.5)) {
        if (glyph.y == 0)
            continue;
        moved = true;
        // Coming in from below (positive is down) or leaving upwards.
        EXPECT_EQ(glyph.leaving, glyph.y < 0) << QString(glyph.ch).toStdString();
    }
    EXPECT_TRUE(moved);
    status->rolling().settle();

    struct Case {
        const char* what;
        UpdatePhase phase;
        const char* text;
        bool rolls;
    };
    const Case cases[] = {
        {"unknown size", UpdatePhase::downloading(-1), "Downloading…", false},
        {"back to a percentage", UpdatePhase::downloading(0.5), "Downloading… 50%", false},
        {"a percentage", UpdatePhase::downloading(0.512), "Downloading… 51%", true},
        {"not a number", UpdatePhase::downloading(std::nan("")), "Downloading…", false},
        {"verifying", UpdatePhase::verifying(), "Verifying…", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        updates().setPhase(c.phase);
        EXPECT_EQ(card->statusText(), QString::fromUtf8(c.text));
        EXPECT_EQ(status->rolling().isRolling(), c.rolls);
        status->rolling().settle();
    }
}

TEST_F(SettingsViewTest, UpdateCardChangesAtOnceUnderReduceMotion) {
    test::AppearanceScope still(false, /*reduceMotion=*/true);
    make(true);
    updates().setAvailable(offer());
    QApplication::processEvents();
    UpdateCard* card = view->updateCard();
    updates().setPhase(UpdatePhase::downloading(0.2));
    updates().setPhase(UpdatePhase::downloading(0.3));
    EXPECT_EQ(card->statusText(), "Downloading… 30%");
    EXPECT_FALSE(card->statusFigure()->rolling().isRolling());
    updates().setPhase(UpdatePhase::verifying());
    updates().setPhase(UpdatePhase::failed("Disk full"));
    EXPECT_FALSE(card->titleFade()->isMoving());
    EXPECT_FALSE(card->badgeSymbol()->isReplacing());
    EXPECT_FALSE(card->heightSpring()->isMoving());
    EXPECT_EQ(card->maximumHeight(), QWIDGETSIZE_MAX);
}

TEST_F(SettingsViewTest, UpToDateFadesInAndOut) {
    test::AppearanceScope motion(false, /*reduceMotion=*/false);
    make(true);
    reply(R"({"update_available": false})");
    view->checkNow();
    ASSERT_TRUE(settleCheck());
    ui::FadeTransition* fade = view->upToDateFade();
    ASSERT_TRUE(view->showUpToDate());
    EXPECT_TRUE(fade->isMoving());
    EXPECT_TRUE(fade->target()->isVisible());
    fade->animation()->setCurrentTime(fade->animation()->duration());
    EXPECT_DOUBLE_EQ(fade->opacity(), 1);

    // After five seconds it fades out, keeping its line until the fade ends.
    harness->time.advance(5s);
    EXPECT_FALSE(view->showUpToDate());
    EXPECT_TRUE(fade->isMoving());
    EXPECT_TRUE(fade->target()->isVisible());
    fade->animation()->setCurrentTime(fade->animation()->duration());
    EXPECT_FALSE(fade->target()->isVisible());

    // With the screen off screen the confirmation comes and goes at once.
    view->hide();
    view->checkNow();
    ASSERT_TRUE(settleCheck());
    EXPECT_TRUE(view->showUpToDate());
    EXPECT_FALSE(fade->isMoving());
}

TEST_F(SettingsViewTest, NotesLinksOpenOnlyOverHttps) {
    make(true);
    UpdateInfo info = offer();
    info.notes = QStringLiteral(
        "[a](https://example.org/a) [b](http://example.org/b) "
        "[c](file:///etc/passwd) <a href=\"https://x.org\">raw</a>");
    updates().setAvailable(info);
    UpdateCard* card = view->updateCard();
    card->setNotesOpen(true);
    QLabel* notes = card->notesLabel();
    EXPECT_TRUE(notes->text().contains("&lt;a href"));
    for (const char* link : {"https://example.org/a", "http://example.org/b", "file:///etc/passwd"})
        emit notes->linkActivated(QString::fromLatin1(link));
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], QUrl("https://example.org/a"));
}

// The release notes read on the update card, their words and their links, under the built-in
// palettes and one made from a strong colour, light and dark, measured from their pixels: the
// notes are opened once and follow each change of palette and of appearance.
TEST_F(SettingsViewTest, UpdateNotesReadOnTheCardUnderEveryPalette) {
    make(true);
    theme::ThemeService& themes = harness->services().theme;
    QList<theme::ThemePalette> palettes = theme::builtInPalettes();
    palettes.append(
        themes.addCustomTheme(QStringLiteral("Raspberry"), theme::Color::fromHex(0xC2185B)));
    struct Notes {
        const char* name;
        const char* text;
    };
    const Notes notes[] = {
        {"words", "Faster start-up and a quieter tray."},
        {"link", "[Read the notes](https://example.org/notes)"},
    };
    for (const Notes& n : notes) {
        UpdateInfo info = offer();
        info.notes = QString::fromUtf8(n.text);
        updates().setAvailable(info);
        themes.selectPreset(theme::ThemePalette::tide());
        test::AppearanceScope light(false);
        test::PlainGround page(ui::pageColor());
        auto* card = new UpdateCard(updates(), themes, &opener, &revealer, &page);
        card->setNotesOpen(true);
        card->resize(560, card->heightForWidth(560));
        page.resize(card->size());
        for (const theme::ThemePalette& palette : palettes) {
            themes.selectPreset(palette);
            for (const bool dark : {false, true}) {
                const QImage image = test::renderWidget(page, page.size(), dark);
                const QLabel* label = card->notesLabel();
                const QRect area(label->mapTo(&page, QPoint()), label->size());
                const test::InkContrast read = test::inkContrast(image, area);
                EXPECT_GE(read.ratio, 4.5)
                    << n.name << " " << palette.name.toStdString() << (dark ? " dark " : " light ")
                    << read.ink.name().toStdString() << " on " << read.ground.name().toStdString();
            }
        }
    }
}

// The first Tab stops: the sync button and the Refresh Rate menu show the focus ring in the
// accent of the window's palette (here the app palette's, as no window tints it).
TEST_F(SettingsViewTest, FirstTabStopsShowTheFocusRing) {
    make(true);
    const QList<QWidget*> stops = {static_cast<QWidget*>(view->signInButton()),
                                   static_cast<QWidget*>(view->refreshRateButton())};
    for (const bool dark : {false, true}) {
        test::AppearanceScope appearance(dark);
        for (QWidget* stop : stops) {
            stop->clearFocus();
            const QImage plain = stop->grab().toImage();
            view->activateWindow();
            QApplication::setActiveWindow(view.get());
            stop->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(stop->hasFocus()) << stop->accessibleName().toStdString();
            const QImage ringed = stop->grab().toImage();
            // The ring runs just inside the edge: halfway down the left side it changes the
            // picture; on the plain field it is the accent itself.
            const int mid = ringed.height() / 2;
            bool changed = false;
            for (int x = 0; x < 5; ++x)
                changed = changed || !test::colorsClose(ringed.pixelColor(x, mid),
                                                        plain.pixelColor(x, mid), 40);
            EXPECT_TRUE(changed) << stop->accessibleName().toStdString() << dark;
            if (stop == stops[1]) {
                // On the plain field the ring is the accent: the edge moves towards it.
                const QColor accent = stop->palette().color(QPalette::Highlight);
                const auto distance = [&](const QColor& c) {
                    return std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                           std::abs(c.blue() - accent.blue());
                };
                EXPECT_LT(distance(ringed.pixelColor(1, mid)) + 60,
                          distance(plain.pixelColor(1, mid)))
                    << ringed.pixelColor(1, mid).name().toStdString();
            }
            const QImage screen = test::renderWidget(*view, QSize(980, 1000), dark);
            test::saveScreenshot(screen, QStringLiteral("settings-focus-%1-%2")
                                             .arg(stop == stops[0] ? "sync" : "refresh-rate",
                                                  dark ? "dark" : "light"));
        }
    }
}

// The screen in its states and the update card in each phase group, light and dark, at two
// widths, for people to look at.
TEST_F(SettingsViewTest, Screenshots) {
    struct Screen {
        const char* name;
        bool server, signedIn;
        QString displayName;
        bool installFailed = false;  // an offer whose installation failed
    };
    const Screen screens[] = {
        {"signed-out", true, false, {}},
        {"signed-in", true, true, QStringLiteral("Ada Lovelace")},
        {"no-server", false, false, {}},
        {"no-tray", true, false, {}},
        {"install-failed", true, false, {}, true},
    };
    for (const Screen& screen : screens) {
        tray.setHostPresent(std::string_view(screen.name) != "no-tray");
        make(screen.server, screen.signedIn, screen.displayName);
        if (screen.installFailed) {
            updates().setAvailable(offer());
            // A run that fails before its working row has drawn a frame.
            updates().setPhase(UpdatePhase::downloading(0));
            updates().setPhase(UpdatePhase::failed(
                QStringLiteral("The downloaded file failed its integrity check (SHA-256 "
                               "mismatch). Please try again.")));
        } else if (screen.server) {
            harness->services().updateService.setAvailable(std::nullopt);
        }
        for (const bool dark : {false, true})
            for (const QSize size : {QSize(980, 1000), QSize(560, 1300)}) {
                const QImage image = test::renderWidget(*view, size, dark);
                ASSERT_FALSE(
                    test::saveScreenshot(image, QStringLiteral("settings-%1-%2-%3")
                                                    .arg(screen.name, dark ? "dark" : "light")
                                                    .arg(size.width()))
                        .isEmpty());
            }
    }

    make(true);
    struct Card {
        const char* name;
        UpdatePhase phase;
        bool rollback = false;
        bool notesOpen = false;
    };
    const Card cards[] = {
        {"offer", UpdatePhase::idle(), false, false},
        {"notes-open", UpdatePhase::idle(), false, true},
        {"rollback", UpdatePhase::idle(), true, false},
        {"downloading", UpdatePhase::downloading(0.426)},
        {"downloading-unknown", UpdatePhase::downloading(-1)},
        {"installing", UpdatePhase::installing()},
        {"failed", UpdatePhase::failed(QStringLiteral(
                       "Couldn't download the update. The network connection was lost."))},
        {"installer", UpdatePhase::readyToOpen(QUrl::fromLocalFile(
                          platform::homePath() + "/Downloads/Velnor-9.0.0.tar.gz"))},
    };
    for (const Card& c : cards) {
        UpdateInfo info = offer();
        info.publishedAt = QDateTime(QDate(2026, 12, 1), QTime(12, 0), QTimeZone::utc());
        info.minOS = QStringLiteral("Debian 12");
        info.notes = QStringLiteral(
            "**Faster start-up** and a new `--quiet` flag.\n- Fixed the tray icon\n<b>raw</b> "
            "![img](https://example.org/x.png) [Read more](https://example.org/notes)");
        if (c.rollback)
            info.direction = UpdateInfo::Direction::rollback;
        updates().setAvailable(info);
        updates().setPhase(c.phase);
        UpdateCard card(updates(), harness->services().theme, &opener, &revealer);
        card.setNotesOpen(c.notesOpen);
        for (const bool dark : {false, true})
            for (const int width : {640, 380}) {
                card.resize(width, 10);
                const int height = card.heightForWidth(width) > 0 ? card.heightForWidth(width)
                                                                  : card.sizeHint().height();
                const QImage image = test::renderWidget(card, QSize(width, height), dark);
                ASSERT_FALSE(test::saveScreenshot(image, QStringLiteral("settings-update-%1-%2-%3")
                                                             .arg(c.name, dark ? "dark" : "light")
                                                             .arg(width))
                                 .isEmpty());
            }
    }
}

}  // namespace
