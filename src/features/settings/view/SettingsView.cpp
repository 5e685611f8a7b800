/*
 * Builds the settings screen as a scrolling column of cards and keeps it in step with the services
 * it is given. The constructor creates the widgets first, then connects the services' signals to
 * the refresh methods, then runs each refresh once, so those methods use the widgets without
 * checks. Signing out, checking for updates and the automatic-check switch act on a service, and
 * its signals lead back to a refresh. The server address read in the constructor decides whether
 * the update controls and the legal links are offered. Callbacks that may outlast the screen hold
 * a guarded pointer.
 */
#include "features/settings/view/SettingsView.h"

#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "engine/DeviceInfoService.h"
#include "features/settings/model/ResetEverything.h"
#include "features/settings/model/SettingsText.h"
#include "features/settings/view/RemoteMonitorSheet.h"
#include "features/settings/view/UpdateCard.h"
#include "kit/AppIcon.h"
#include "kit/ConfirmationSheet.h"
#include "kit/ControlAccent.h"
#include "kit/Fade.h"
#include "kit/KitColors.h"
#include "kit/ScreenBar.h"
#include "kit/Spinner.h"
#include "kit/SyncFolderStep.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/ToggleSwitch.h"
#include "platform/Clock.h"
#include "platform/DesktopServices.h"
#include "platform/FolderChooser.h"
#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteMonitorService.h"
#include "theme/ThemeService.h"
#include "update/UpdateService.h"
#include "update/UsageEvents.h"
#include "update/VendorServer.h"

namespace velnor::settings {

using ui::hw::TextLine;
using ui::hw::Tint;
using Kind = update::UpdatePhase::Kind;

namespace {

// The running application's icon, 56 × 56 with a soft shadow.
class AppIconView final : public QWidget {
public:
    // Takes the application's window icon and falls back to the built-in SVG. Both are fetched at
    // 112 × 112, twice the drawn 56, so the icon stays sharp on a display with a scale of 2.
    explicit AppIconView(QWidget* parent) : QWidget(parent) {
        setFixedSize(64, 64);
        QIcon icon = QGuiApplication::windowIcon();
        image_ = icon.isNull() ? QImage() : icon.pixmap(QSize(112, 112)).toImage();
        // Tests the image and not the icon, because an icon that is not null can still yield an
        // empty pixmap.
        if (image_.isNull()) {
            QByteArray svg = ui::appIconSvg();
            // The buffer reads the byte array through a pointer and makes no copy, so `svg` has to
            // live until read() has returned.
            QBuffer buffer(&svg);
            QImageReader reader(&buffer, "svg");
            reader.setScaledSize(QSize(112, 112));
            image_ = reader.read();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Both sources can fail, for instance when no SVG image plugin is installed; the view then
        // keeps its place and draws nothing.
        if (image_.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF frame(4, 2, 56, 56);
        // The shadow: the icon's own silhouette, darkened and spread a little.
        p.setPen(Qt::NoPen);
        // Three rounded rectangles, the widest first, each with alpha 11 (255 × 0.18 / 4 = 11.475,
        // cut). Their darkness adds up where they overlap, so the edge fades in steps. For i = 3
        // the rectangle runs from 6.6 to 57.4 both ways, within the icon's own frame, so the
        // shadow shows only where the icon is transparent.
        for (int i = 3; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, int(255 * 0.18 / 4)));
            const QRectF s = frame.adjusted(5.6 - i, 5.6 - i + 2, -5.6 + i, -5.6 + i + 2);
            p.drawRoundedRect(s, 10 + i, 10 + i);
        }
        // Drawn after the shadow so that the icon covers it.
        p.drawImage(frame, image_);
    }

private:
    QImage image_;
};

// Wraps a layout in a widget of its own. The widget takes ownership of the layout, so it must not
// belong to another one yet. Margins are cleared because a widget's top layout otherwise gets the
// style's default ones; the spacing stays as the caller set it.
QWidget* plainBox(QWidget* parent, QBoxLayout* layout) {
    auto* w = new QWidget(parent);
    w->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    return w;
}

}  // namespace

// Supplies the real question for a reset. The prompt is a replaceable function, and requestReset
// treats an empty one as having nobody to ask.
SettingsPrompts SettingsPrompts::system() {
    SettingsPrompts prompts;
    prompts.confirmReset = [](QWidget* parent, std::function<void(bool)> answer) {
        ui::askDestructive(parent, kResetTitle, kResetMessage, kResetButton, std::move(answer));
    };
    return prompts;
}

SettingsView::SettingsView(Environment environment, QWidget* parent)
    : QWidget(parent), env_(std::move(environment)) {
    setAccessibleName(QStringLiteral("Settings"));
    // Promises Qt that each paint covers the whole widget, so Qt does not clear it first.
    // paintEvent has to go on filling the full rectangle, or old pixels would show.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Both values must be known before the builders below run: the updates card and the footer use
    // serverRoot_, and the diagnostics row uses diagnosticsServer_.
    serverRoot_ = update::VendorServer::configured(env_.defaults).baseUrl;
    diagnosticsServer_ = update::canSendUsageEvents(env_.defaults);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    bar_ = new ui::ScreenBar(QStringLiteral("Settings"), this);
    page->addWidget(bar_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Neither the scroll area nor its viewport paints a background, so the page colour from
    // paintEvent shows between the cards.
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    column_ = new QWidget;
    column_->setAutoFillBackground(false);
    columnLayout_ = new SettingsColumn(kSpacing, kPadding, kColumnMaxWidth, column_);

    columnLayout_->addWidget(buildHeader(), 0, 4);
    updateCard_ = new UpdateCard(env_.updates, env_.theme, &env_.urlOpener, env_.revealer, column_);
    columnLayout_->addWidget(updateCard_);
    // The order of these calls is the order on the screen. shownColumn repeats that order by hand,
    // so a card added or moved here has to be changed there as well.
    buildAccountCard();
    buildPreferenceRows();
    buildUpdatesCard();
    buildRemoteCard();
    columnLayout_->addWidget(buildFooter(), 2, 0);
    scroll_->setWidget(column_);
    // The scroll area fills its widget with the window colour; the page paints its own.
    column_->setAutoFillBackground(false);
    page->addWidget(scroll_, 1);

    connect(&env_.deviceInfo, &engine::DeviceInfoService::infoChanged, this,
            &SettingsView::refreshHeader);
    // The card and the failure line both follow the offer and the phase.
    connect(&env_.updates, &update::UpdateService::availableChanged, this,
            &SettingsView::refreshUpdates);
    connect(&env_.updates, &update::UpdateService::dismissedVersionChanged, this,
            &SettingsView::refreshUpdates);
    connect(&env_.updates, &update::UpdateService::phaseChanged, this,
            &SettingsView::refreshUpdates);
    connect(&env_.updates, &update::UpdateService::lastCheckedChanged, this,
            &SettingsView::refreshUpdates);
    connect(&env_.updates, &update::UpdateService::autoCheckEnabledChanged, this,
            &SettingsView::refreshUpdates);
    // Signing in or out swaps the page of the account card and also shows or hides the REMOTE
    // card, so both are refreshed; a changed name or e-mail address concerns the account card
    // alone.
    connect(&env_.remote, &remote::RemoteMonitorService::isSignedInChanged, this, [this] {
        refreshAccount();
        refreshRemote();
    });
    connect(&env_.remote, &remote::RemoteMonitorService::displayNameChanged, this,
            &SettingsView::refreshAccount);
    connect(&env_.remote, &remote::RemoteMonitorService::emailChanged, this,
            &SettingsView::refreshAccount);
    // The preference cards follow the store, whoever writes it.
    connect(
        &env_.defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
            // The store reports changes of other keys too; only these five are shown on the
            // preference cards. A new stored switch must be added to this set, or the screen will
            // not follow changes made elsewhere.
            static const QSet<QString> shown{prefkeys::refreshInterval, prefkeys::preferBinaryUnits,
                                             prefkeys::notificationsEnabled,
                                             prefkeys::menuBarEnabled, prefkeys::shareDiagnostics};
            if (shown.contains(key))
                refreshPreferences();
        });
    connect(&env_.theme, &theme::ThemeService::activePresetIDChanged, this,
            &SettingsView::refreshThemeRow);
    connect(&env_.theme, &theme::ThemeService::customThemesChanged, this,
            &SettingsView::refreshThemeRow);

    // The signals tell only of later changes, so the starting state is fetched here once. It has
    // to come last, since the refresh methods write to widgets from all the builders.
    refreshHeader();
    refreshUpdateCard();
    refreshAccount();
    refreshUpdates();
    refreshRemote();
    refreshPreferences();
    refreshThemeRow();
}

SettingsView::~SettingsView() = default;

// --- The header ----------------------------------------------------------------------------------

QWidget* SettingsView::buildHeader() {
    auto* row = new QHBoxLayout;
    // The icon view is 64 wide with the icon drawn from 4 to 60, which leaves 4 blank at its
    // right. With 10 of spacing the visible gap comes to 14.
    row->setSpacing(14 - 4);
    QWidget* header = plainBox(column_, row);
    row->addWidget(new AppIconView(header));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextLine(QStringLiteral("Velnor"), ui::hw::font::make(22, QFont::Bold),
                                  Tint::primary(), &env_.theme, header));
    version_ = new TextLine({}, fonts::caption(), Tint::secondary(), &env_.theme, header);
    texts->addWidget(version_);
    row->addLayout(texts, 1);
    return header;
}

// Runs again on infoChanged, so the system version in the line follows the device information when
// it arrives or changes.
void SettingsView::refreshHeader() {
    version_->setText(versionLine(appShortVersion(), env_.deviceInfo.info().macOSVersion));
}

QString SettingsView::headerVersionText() const {
    return version_->text();
}

// The card needs both an offer and the service's consent to show it; when either is missing, the
// card is hidden.
void SettingsView::refreshUpdateCard() {
    const bool shown = env_.updates.shouldShowBanner() && env_.updates.available();
    updateCard_->setVisible(shown);
}

// --- ACCOUNT -------------------------------------------------------------------------------------

void SettingsView::buildAccountCard() {
    accountCard_ =
        new SectionCard(QStringLiteral("ACCOUNT"), QStringLiteral("person.crop.circle.fill"),
                        Tint::of(colors::blue()), false, &env_.theme, column_);
    // The order in which the pages are added is relied on elsewhere: refreshAccount and
    // accountShowsSignedIn take index 0 as signed out and index 1 as signed in.
    accountPages_ = new QStackedWidget(accountCard_);

    // Signed out.
    auto* outLayout = new QVBoxLayout;
    outLayout->setSpacing(10);
    QWidget* signedOut = plainBox(accountPages_, outLayout);
    auto* explain = new TextLine(
        QStringLiteral("Remote Monitoring links your devices through your own Velnor Sync folder."),
        fonts::caption(), Tint::secondary(), &env_.theme, signedOut);
    explain->setWrap(true);
    outLayout->addWidget(explain);
    signIn_ = new KitButton(QStringLiteral("Continue with Velnor Sync"),
                            KitButton::Style::prominent, KitButton::Size::regular,
                            QStringLiteral("arrow.triangle.2.circlepath.icloud"), signedOut);
    signIn_->setMaximumLabelSize(QSize(240, 28));
    signIn_->setTint(colors::blue());
    outLayout->addWidget(signIn_, 0, Qt::AlignHCenter);
    connect(signIn_, &QAbstractButton::clicked, this, &SettingsView::signIn);
    accountPages_->addWidget(signedOut);

    // Signed in.
    auto* inLayout = new QHBoxLayout;
    inLayout->setSpacing(12);
    QWidget* signedIn = plainBox(accountPages_, inLayout);
    inLayout->addWidget(new ui::hw::IconBadge(QStringLiteral("person.crop.circle.fill"), 40, -1, 22,
                                              Tint::of(colors::blue()), 0.16, &env_.theme,
                                              signedIn));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    accountTitle_ =
        new TextLine({}, fonts::body(QFont::DemiBold), Tint::primary(), &env_.theme, signedIn);
    accountSubtitle_ = new TextLine({}, fonts::caption(), Tint::secondary(), &env_.theme, signedIn);
    names->addWidget(accountTitle_);
    names->addWidget(accountSubtitle_);
    inLayout->addLayout(names, 1);
    signOut_ = new KitButton(QStringLiteral("Sign Out"), KitButton::Style::borderedDestructive,
                             KitButton::Size::small, {}, signedIn);
    inLayout->addWidget(signOut_);
    // Changes nothing on the screen itself; the page is swapped when the service reports
    // isSignedInChanged.
    connect(signOut_, &QAbstractButton::clicked, this, [this] { env_.remote.signOut(); });
    accountPages_->addWidget(signedIn);

    accountCard_->setContent(accountPages_);
    columnLayout_->addWidget(accountCard_);
}

// The folder is chosen first, and signing in starts only from the callback. The callback holds the
// service and not this view, so it does not touch the screen, and the guarded pointer is null if
// the service is gone by then.
void SettingsView::signIn() {
    QPointer<remote::RemoteMonitorService> service(&env_.remote);
    remote::chooseSyncFolderThenSignIn(
        this, {env_.folderChooser, env_.syncFolder, env_.folderSharing, &env_.theme}, [service] {
            if (service)
                remote::RemoteMonitorService::signInTask(*service);
        });
}

void SettingsView::refreshAccount() {
    const bool signedIn = env_.remote.isSignedIn();
    // One line each, whatever line breaks the names hold.
    const auto oneLine = [](QString text) {
        // Works on a copy of the text. Each break character becomes a space of its own, so
        // "a\r\nb" turns into "a" and "b" with two spaces between them.
        text.replace(QLatin1Char('\n'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '));
        return text;
    };
    accountTitle_->setText(oneLine(accountTitle(env_.remote.displayName(), env_.remote.email())));
    accountSubtitle_->setText(oneLine(accountSubtitle(env_.remote.email())));
    accountPages_->setCurrentIndex(signedIn ? 1 : 0);
    // The stack is as tall as the page shown.
    for (int i = 0; i < accountPages_->count(); ++i)
        accountPages_->widget(i)->setSizePolicy(
            QSizePolicy::Preferred,
            i == accountPages_->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // A stack's size hint is as large as its largest page, but a page whose vertical policy is
    // Ignored counts with height 0. So a hidden page 90 high no longer raises the hint beside a
    // shown one of 40. The layouts ask for the new hint only once they are told it has changed.
    accountPages_->updateGeometry();
    accountCard_->updateGeometry();
}

bool SettingsView::accountShowsSignedIn() const {
    return accountPages_->currentIndex() == 1;
}
QString SettingsView::accountTitleText() const {
    return accountTitle_->text();
}
QString SettingsView::accountSubtitleText() const {
    return accountSubtitle_->text();
}

// --- SOFTWARE UPDATES ----------------------------------------------------------------------------

void SettingsView::buildUpdatesCard() {
    updatesCard_ = new SectionCard(QStringLiteral("SOFTWARE UPDATES"),
                                   QStringLiteral("arrow.triangle.2.circlepath"),
                                   Tint::of(colors::blue()), false, &env_.theme, column_);
    auto* body = new QWidget(updatesCard_);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    autoCheck_ = new ui::ToggleSwitch(QStringLiteral("Automatic Update Checks"));
    auto* autoRow = new SettingsRow(QStringLiteral("Automatic Update Checks"),
                                    autoCheckCaption(serverRoot_), autoCheck_, &env_.theme, body);
    autoCheckCaption_ = autoRow->subtitleLine();
    // Unlike the preference switches this one listens to toggled, which is also sent when code
    // moves the switch. The comparison drops changes that already match the service, and
    // refreshUpdates blocks the signal altogether while it sets the switch.
    connect(autoCheck_, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != env_.updates.autoCheckEnabled())
            env_.updates.setAutoCheckEnabled(on);
    });
    stack->addWidget(autoRow);
    stack->addWidget(new RowDivider(body));

    // The version row.
    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(12);
    QWidget* versionBox = plainBox(body, versionRow);
    versionBox->setContentsMargins(0, 10, 0, 10);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(new TextLine(QStringLiteral("Current Version"), fonts::body(), Tint::primary(),
                                  &env_.theme, versionBox));
    auto* versionText = new TextLine(currentVersionText(appShortVersion()), fonts::caption2(),
                                     Tint::secondary(), &env_.theme, versionBox);
    versionText->setWrap(true, 2);
    lines->addWidget(versionText);
    upToDate_ = new TextLine(kUpToDateText, fonts::caption2(), Tint::of(colors::upToDate()),
                             &env_.theme, versionBox);
    // Starts hidden; from here on the line is shown and hidden through upToDateFade_ by
    // setShowUpToDate.
    upToDate_->hide();
    upToDateFade_ = new ui::FadeTransition(upToDate_);
    lines->addWidget(upToDate_);
    lastChecked_ = new TextLine({}, fonts::caption2(), Tint::tertiary(), &env_.theme, versionBox);
    lines->addWidget(lastChecked_);
    versionRow->addLayout(lines, 1);
    checkNow_ = new KitButton(QStringLiteral("Check Now"), KitButton::Style::bordered,
                              KitButton::Size::small, {}, versionBox);
    versionRow->addWidget(checkNow_, 0, Qt::AlignVCenter);
    // Shares the trailing place with "Check Now": refreshUpdates shows one of the two, depending
    // on whether a check is running.
    busy_ = new ui::Spinner(ui::Spinner::spokes(16), versionBox);
    busy_->setAccessibleName(QStringLiteral("Checking"));
    busy_->hide();
    versionRow->addWidget(busy_, 0, Qt::AlignVCenter);
    connect(checkNow_, &QAbstractButton::clicked, this, &SettingsView::checkNow);
    stack->addWidget(versionBox);

    failure_ = new TextLine({}, fonts::caption2(), Tint::of(colors::red()), &env_.theme, body);
    failure_->setWrap(true);
    failure_->setContentsMargins(0, 0, 0, 6);
    failure_->hide();
    stack->addWidget(failure_);

    updatesCard_->setContent(body);
    columnLayout_->addWidget(updatesCard_);
}

// Redraws everything that depends on the update service, whichever of its signals arrived, so no
// signal needs to know which widgets it affects. It also runs when the screen is shown.
void SettingsView::refreshUpdates() {
    // Without an update server nothing is ever checked: the switch shows off and cannot be
    // turned on, "Check Now" cannot be pressed, and the stored choice stays as it was.
    const bool server = !serverRoot_.isEmpty();
    {
        // Without the blocker, a missing server would alter the stored choice: with checks on,
        // setChecked(false) would send toggled(false), which differs from the service's true and
        // would be written back.
        const QSignalBlocker quiet(autoCheck_);
        autoCheck_->setChecked(server && env_.updates.autoCheckEnabled());
    }
    autoCheck_->setEnabled(server);
    checkNow_->setEnabled(server);
    const auto& last = env_.updates.lastChecked();
    // Before the first check there is no date and the line is hidden. Its text is not cleared
    // then, which is why lastCheckedLine looks at the hidden state first.
    lastChecked_->setVisible(last.has_value());
    if (last)
        lastChecked_->setText(lastCheckedText(*last, env_.clock.now()));
    const update::UpdatePhase& phase = env_.updates.phase();
    const bool checking = phase.kind() == Kind::checking;
    checkNow_->setVisible(!checking);
    busy_->setVisible(checking);
    // A failed check or installation: its message, also while the update card shows it.
    const bool failed = server && phase.kind() == Kind::failed;
    failure_->setVisible(failed);
    // Cleared when there is no failure, so an old message does not linger in the hidden line.
    failure_->setText(failed ? phase.message() : QString());
    // The update card's offer row follows the phase as well.
    refreshUpdateCard();
}

void SettingsView::setShowUpToDate(bool show) {
    showUpToDate_ = show;
    upToDateFade_->setShown(show);
}

// Starts a check on the user's request and sees to it that its result is evaluated once, whether
// it ends later, at once, or never starts. The first step takes away a confirmation left from an
// earlier press, even if no check follows.
void SettingsView::checkNow() {
    setShowUpToDate(false);
    if (serverRoot_.isEmpty())
        return;  // no server to ask
    if (env_.updates.phase().isBusy())
        return;  // the service lets no second check through; nothing to confirm
    // Stays true until evaluateCheck has run. The test after checkForUpdates uses it to tell a
    // check that already reported its end from one that never started.
    awaitingCheck_ = true;
    QPointer<SettingsView> self(this);
    // The handler has to disconnect itself, but its connection is known only once connect has
    // returned. The shared holder gives both the handler and this method access to it. If the
    // handler stayed connected, each press would add another evaluation to every later check.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        connect(&env_.updates, &update::UpdateService::checkFinished, this, [this, connection] {
            disconnect(*connection);
            evaluateCheck();
        });
    env_.updates.checkForUpdates(true);
    // Three outcomes meet here. A running check has the phase checking and is left to the signal.
    // One that finished inside the call has already cleared awaitingCheck_. One that never started
    // is evaluated now. `self` is tested first, because the signals sent during the call may have
    // led to this screen being deleted.
    if (self && env_.updates.phase().kind() != Kind::checking && awaitingCheck_) {
        // The check did not go ahead (no address): it ended at once.
        disconnect(*connection);
        evaluateCheck();
    }
}

// Confirms "up to date" only if no update was found and the phase is back to idle. After a failed
// check the phase is failed, so this returns and refreshUpdates shows the message instead.
void SettingsView::evaluateCheck() {
    awaitingCheck_ = false;
    if (env_.updates.hasUpdate() || env_.updates.phase().kind() != Kind::idle)
        return;
    setShowUpToDate(true);
    QPointer<SettingsView> self(this);
    // The confirmation goes away by itself after kUpToDateDuration. The screen may be closed
    // before that, hence the guarded pointer in the callback.
    env_.scheduler.after(std::chrono::duration_cast<std::chrono::milliseconds>(kUpToDateDuration),
                         this, [self] {
                             if (self)
                                 self->setShowUpToDate(false);
                         });
}

QString SettingsView::diagnosticsCaptionText() const {
    return diagnosticsCaption_->text();
}

QString SettingsView::autoCheckCaptionText() const {
    return autoCheckCaption_->text();
}
QString SettingsView::trayCaptionText() const {
    return trayCaption_->text();
}
bool SettingsView::canCheckForUpdates() const {
    return checkNow_->isEnabled() && autoCheck_->isEnabled();
}
// Gives an empty text while the line is hidden, as the label may still hold an earlier date.
QString SettingsView::lastCheckedLine() const {
    return lastChecked_->isHidden() ? QString() : lastChecked_->text();
}
bool SettingsView::showsBusyIndicator() const {
    return !busy_->isHidden();
}
QString SettingsView::failureLine() const {
    return failure_->isHidden() ? QString() : failure_->text();
}

// --- REMOTE --------------------------------------------------------------------------------------

void SettingsView::buildRemoteCard() {
    remoteCard_ =
        new SectionCard(QStringLiteral("REMOTE"), QStringLiteral("dot.radiowaves.left.and.right"),
                        Tint::of(colors::cyan()), false, &env_.theme, column_);
    remoteRow_ = navigationRow(
        QStringLiteral("Remote Monitor"),
        QStringLiteral("Publish stats and watch other devices that use this sync folder."),
        &env_.theme, remoteCard_);
    connect(remoteRow_, &QAbstractButton::clicked, this, [this] { setShowRemoteMonitor(true); });
    remoteCard_->setContent(remoteRow_);
    columnLayout_->addWidget(remoteCard_);
}

// Remote monitoring needs a signed-in user, so the whole card is absent when signed out and not
// merely disabled.
void SettingsView::refreshRemote() {
    remoteCard_->setVisible(env_.remote.isSignedIn());
}

// Keeps the flag, its signal and the sheet in step. On true the sheet opens, and when the user
// closes it, onClosed calls back with false, which clears the flag and reports it. On false from
// code the flag changes before close(), so the call from onClosed finds nothing left to do and
// returns.
void SettingsView::setShowRemoteMonitor(bool show) {
    if (showRemoteMonitor_ == show)
        return;
    showRemoteMonitor_ = show;
    emit showRemoteMonitorChanged(show);
    if (show && !remoteSheet_) {
        remoteSheet_ = openRemoteMonitorSheet(window(), env_.remote, &env_.theme,
                                              [guard = QPointer<SettingsView>(this)] {
                                                  if (guard)
                                                      guard->setShowRemoteMonitor(false);
                                              });
    } else if (!show && remoteSheet_) {
        remoteSheet_->close();
    }
}

// --- The footer ----------------------------------------------------------------------------------

QUrl SettingsView::privacyPolicyURL() const {
    // An empty URL stands for "no such page". buildFooter makes no link in that case, so it is not
    // opened from there.
    if (serverRoot_.isEmpty())
        return {};
    return update::VendorServer{serverRoot_, {}}.endpoint(QStringLiteral("/privacy.html"));
}

QUrl SettingsView::termsOfUseURL() const {
    if (serverRoot_.isEmpty())
        return {};
    return update::VendorServer{serverRoot_, {}}.endpoint(QStringLiteral("/terms.html"));
}

QWidget* SettingsView::buildFooter() {
    auto* row = new QHBoxLayout;
    QWidget* footer = plainBox(column_, row);
    // Without a server address the two links are not created at all, so code that uses privacy_ or
    // terms_ has to allow for their absence.
    if (!serverRoot_.isEmpty()) {
        auto* links = new QHBoxLayout;
        links->setSpacing(14);
        privacy_ = new KitButton(QStringLiteral("Privacy Policy"), KitButton::Style::link,
                                 KitButton::Size::regular, {}, footer);
        terms_ = new KitButton(QStringLiteral("Terms of Use"), KitButton::Style::link,
                               KitButton::Size::regular, {}, footer);
        connect(privacy_, &QAbstractButton::clicked, this,
                [this] { env_.urlOpener.openUrl(privacyPolicyURL()); });
        connect(terms_, &QAbstractButton::clicked, this,
                [this] { env_.urlOpener.openUrl(termsOfUseURL()); });
        links->addWidget(privacy_);
        links->addWidget(terms_);
        row->addLayout(links);
    }
    // Keeps the reset button at the trailing edge, with or without the links before it.
    row->addStretch(1);
    reset_ =
        new KitButton(QStringLiteral("Reset Velnor…"), KitButton::Style::destructive,
                      KitButton::Size::regular, QStringLiteral("arrow.counterclockwise"), footer);
    connect(reset_, &QAbstractButton::clicked, this, &SettingsView::requestReset);
    row->addWidget(reset_);
    return footer;
}

void SettingsView::requestReset() {
    // Asked through a copy: the screen may be gone before the question returns.
    const auto confirm = env_.prompts.confirmReset;
    // Does nothing while an earlier question is still open, so two quick clicks do not stack two
    // questions, and nothing when no prompt was supplied.
    if (showResetConfirm_ || !confirm)
        return;
    // Set before asking, because a prompt may answer at once and clear the flag in the callback.
    // Set afterwards, it would stay true and block each later request.
    showResetConfirm_ = true;
    QPointer<SettingsView> self(this);
    confirm(this, [self](bool confirmed) {
        if (!self)
            return;
        // Cleared before the action runs, while the screen surely still exists, and also when the
        // answer is no, so the user can ask again.
        self->showResetConfirm_ = false;
        if (confirmed && self->resetAction_) {
            // The screen is taken down in the middle of the reset; the action must not be its
            // own.
            const std::function<void()> action = self->resetAction_;
            // Has to stay the last step: the action may delete this screen, and nothing after it
            // may use `self`.
            action();
        }
    });
}

// --- The screen ----------------------------------------------------------------------------------

QList<QWidget*> SettingsView::shownColumn() const {
    // Lists the cards on show from top to bottom, without the header and the footer. It goes by
    // isHidden, so the result is the same whether or not the screen itself is on display.
    QList<QWidget*> out;
    QList<QWidget*> order{updateCard_, accountCard_};
    // A list of card pointers does not convert to a list of widget pointers, so the elements are
    // converted one by one through the iterators.
    order += QList<QWidget*>(preferenceCards_.begin(), preferenceCards_.end());
    order << updatesCard_ << remoteCard_;
    for (QWidget* w : order)
        if (!w->isHidden())
            out << w;
    return out;
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The relative date is worked out when the screen is drawn anew.
    refreshUpdates();
}

void SettingsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Fills the full rectangle, as the opaque attribute set in the constructor demands. The colour
    // is resolved at each paint, so none has to be stored.
    p.fillRect(rect(), ui::resolveColor(*this, ui::pageColor()));
}

}  // namespace velnor::settings
