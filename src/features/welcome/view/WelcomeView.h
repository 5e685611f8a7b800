#pragma once

#include <QPointer>
#include <QWidget>

#include "features/welcome/model/WelcomeModel.h"
#include "features/welcome/view/WelcomeBackdrop.h"
#include "platform/Clock.h"
#include "update/UsageEvents.h"

class QBoxLayout;
class QGraphicsOpacityEffect;

namespace velnor::platform {
class FolderChooser;
class FolderSharingLookup;
class Scheduler;
class SyncFolder;
class UserDefaults;
}  // namespace velnor::platform
namespace velnor::remote {
class RemoteMonitorService;
}
namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

class HeroComposition;
class OnScreenWatch;
class SpringAnimation;

namespace welcome {
class ContinueButton;
class CrossFadeText;
class NoteCheckBox;
class PlainTextButton;
class ProgressLine;
class SymbolNote;
class TintedButton;
}  // namespace welcome

// The six-page welcome shown until the user finishes or skips it. Each page has a hero
// picture, an eyebrow, a title and a text; the last one offers the sign-in with the sync folder
// and the diagnostics check box. It stores only "hasCompletedOnboarding" and
// "shareDiagnosticsEnabled"; the page is its own state and starts at the first one.
//
// Everything that moves takes its place from one time, the wall clock's seconds since
// 1 January 2001. Frames come as often as the hero's moving parts need to travel no more than a
// device pixel between them (about 12 a second for the turning ring alone, at most 24, and 30
// for the ripples of the devices picture); each repaints the hero's moving parts alone. The
// background drifts so slowly that it is drawn again only when it has moved by a step that shows,
// and no more often than every kBackgroundInterval. Nothing ticks while the welcome is hidden,
// minimised or covered; with reduce motion on, the pictures stand still.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kOnboardingKey = QStringLiteral("hasCompletedOnboarding");
    static inline const QString kShareDiagnosticsKey = QStringLiteral("shareDiagnosticsEnabled");
    static inline const QString kEventsPath = QStringLiteral("/api/events");
    static constexpr QSize kMinimumSize{640, 540};
    static constexpr std::chrono::milliseconds kBackgroundInterval{4000};

    // What the welcome reads and writes.
    struct Services {
        remote::RemoteMonitorService& remoteService;
        theme::ThemeService& theme;
        platform::UserDefaults& defaults;
        platform::Clock& clock;
        platform::Scheduler& scheduler;
        platform::FolderChooser& folderChooser;
        platform::SyncFolder& syncFolder;
        platform::FolderSharingLookup& folderSharing;
        // Takes the opt-in event when the user ticks diagnostics sharing.
        update::UsageEventSender sendUsageEvent;
    };

    explicit WelcomeView(Services services, QWidget* parent = nullptr);
    ~WelcomeView() override;

    int page() const { return page_; }

    // The actions of the controls.
    void advance();
    void goBack();
    void skip();
    void completeOnboarding();
    // Lets the user choose the sync folder, then signs in; the welcome completes once the
    // sign-in returns, whatever its outcome. A cancelled choice attempts nothing.
    void continueWithSync();
    // After the check box stored a new value: the opt-in event when it is on.
    void sendDiagnosticsOptIn(bool oldValue, bool newValue);

    // The pieces, for tests and the screenshot gallery.
    HeroComposition* hero() const { return hero_; }
    welcome::CrossFadeText* counterLabel() const { return counter_; }
    welcome::ProgressLine* progressLine() const { return progress_; }
    welcome::CrossFadeText* eyebrowLabel() const { return eyebrow_; }
    welcome::CrossFadeText* titleLabel() const { return title_; }
    welcome::CrossFadeText* bodyLabel() const { return body_; }
    welcome::PlainTextButton* skipButton() const { return skip_; }
    welcome::ContinueButton* continueButton() const { return continue_; }
    welcome::PlainTextButton* backButton() const { return back_; }
    QWidget* signInSection() const { return signInArea_; }
    welcome::TintedButton* signInButton() const { return signIn_; }
    welcome::PlainTextButton* withoutSignInButton() const { return withoutSignIn_; }
    welcome::NoteCheckBox* diagnosticsCheckBox() const { return diagnostics_; }
    welcome::SymbolNote* privacyLine() const { return privacy_; }

    // The frames are running.
    bool isTicking() const { return frameHandle_ != 0; }
    // The wait between frames now (the hero's, for its picture, size and screen).
    std::chrono::milliseconds frameInterval() const;
    // Shows every frame at time `t` and stops the frames (screenshots, benchmarks).
    void freezeAt(double t);
    // Brings every page-change fade and spring to its end.
    void finishTransitions();

    // Whether a short window shows the hero beside the texts (else above them).
    bool isHeroBesideTexts() const;

    QSize minimumSizeHint() const override { return kMinimumSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildTopBar(QLayout* layout);
    void buildMiddle(QLayout* layout);
    void buildBottom(QLayout* layout);
    void showPage(int page, bool animated);
    void setDiagnosticsFromUser(bool on);
    void syncDiagnosticsBox();
    void applyAppearance();
    void updateTicking();
    bool wantsFrames() const;
    void frameTick();
    double now() const;
    void fitHero();
    // The eyebrow, the title and the body, stacked, at `width`.
    int textBlockHeight(int width) const;

    Services services_;
    // A server and an event token are configured: the diagnostics check box can be ticked.
    bool canSendDiagnostics_ = false;
    int page_ = 0;
    bool frozen_ = false;
    double backgroundT_ = 0;
    WelcomeBackdrop backdrop_;
    WelcomeBackdrop::FrameKey shownKey_;
    platform::Scheduler::Handle frameHandle_ = 0;
    // The continuous clock's reading when the background was last drawn.
    double backgroundDrawnAt_ = 0;
    OnScreenWatch* onScreen_ = nullptr;

    welcome::CrossFadeText* counter_ = nullptr;
    welcome::ProgressLine* progress_ = nullptr;
    welcome::PlainTextButton* skip_ = nullptr;
    QBoxLayout* topBar_ = nullptr;
    QBoxLayout* middle_ = nullptr;
    QBoxLayout* textColumn_ = nullptr;
    HeroComposition* hero_ = nullptr;
    welcome::CrossFadeText* eyebrow_ = nullptr;
    welcome::CrossFadeText* title_ = nullptr;
    welcome::CrossFadeText* body_ = nullptr;
    QWidget* bottom_ = nullptr;
    QWidget* continueArea_ = nullptr;
    welcome::ContinueButton* continue_ = nullptr;
    welcome::PlainTextButton* back_ = nullptr;
    QWidget* signInArea_ = nullptr;
    welcome::SymbolNote* privacy_ = nullptr;
    welcome::NoteCheckBox* diagnostics_ = nullptr;
    welcome::TintedButton* signIn_ = nullptr;
    welcome::PlainTextButton* withoutSignIn_ = nullptr;
    QGraphicsOpacityEffect* bottomFade_ = nullptr;
    SpringAnimation* bottomSpring_ = nullptr;
};

}  // namespace velnor::ui
