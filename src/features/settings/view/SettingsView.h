#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "kit/SettingsKit.h"
#include "update/UsageEvents.h"

class QActionGroup;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace velnor::engine {
class DeviceInfoService;
}
namespace velnor::insights {
class NotificationService;
}
namespace velnor::platform {
class Clock;
class FolderChooser;
class FileRevealer;
class FolderSharingLookup;
class Scheduler;
class SyncFolder;
class TrayHostWatch;
class UrlOpener;
class UserDefaults;
}  // namespace velnor::platform
namespace velnor::remote {
class RemoteMonitorService;
}
namespace velnor::theme {
class ThemeService;
}
namespace velnor::update {
class UpdateService;
}
namespace velnor::ui {
class ColorDot;
class FadeTransition;
class ScreenBar;
class Spinner;
class ToggleSwitch;
}  // namespace velnor::ui

namespace velnor::settings {

class MenuBarItemsSheet;
class RemoteMonitorSheet;
class ThemeSheet;

class UpdateCard;

// The question asked before everything is reset; tests replace it. It asks without a nested
// event loop and hands `answer` true when the user chose "Reset Everything"; the answer never
// arrives once the screen is gone.
struct SettingsPrompts {
    std::function<void(QWidget* parent, std::function<void(bool)> answer)> confirmReset;
    // The kit's confirmation sheet "Reset Velnor?" with "Reset Everything" (destructive) and
    // "Cancel".
    static SettingsPrompts system();
};

inline const QString kResetTitle = QStringLiteral("Reset Velnor?");
inline const QString kResetMessage =
    QStringLiteral("This will clear all settings, dashboard layout, and preferences.");
inline const QString kResetButton = QStringLiteral("Reset Everything");

// The Settings section: the app header, the update card while an update is on offer, the
// ACCOUNT card, the preference cards in two rows, SOFTWARE UPDATES, REMOTE while signed in and
// the footer with the legal links and "Reset Velnor…".
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnMaxWidth = 920;
    static constexpr int kPadding = 24;
    static constexpr int kSpacing = 16;
    static constexpr std::chrono::seconds kUpToDateDuration{5};

    struct Environment {
        remote::RemoteMonitorService& remote;
        theme::ThemeService& theme;
        update::UpdateService& updates;
        engine::DeviceInfoService& deviceInfo;
        platform::UserDefaults& defaults;
        platform::Clock& clock;
        platform::Scheduler& scheduler;
        platform::FolderChooser& folderChooser;
        platform::SyncFolder& syncFolder;
        platform::FolderSharingLookup& folderSharing;
        platform::UrlOpener& urlOpener;
        SettingsPrompts prompts = SettingsPrompts::system();
        // Asked for permission when the user turns alerts on; none: nothing is asked.
        insights::NotificationService* notifications = nullptr;
        // Takes the opt-in event when the user turns diagnostics sharing on.
        update::UsageEventSender sendUsageEvent;
        // Whether the desktop runs a tray host; null: taken as present.
        platform::TrayHostWatch* trayHost = nullptr;
        // Shows an update the app could not install in place in its folder; null: no button.
        platform::FileRevealer* revealer = nullptr;
    };

    // The refresh-rate choices, in menu order.
    struct RefreshRateOption {
        QString label;
        double seconds;
    };
    static const QList<RefreshRateOption>& refreshRateOptions();
    // The choice a stored value marks: absent or unreadable text reads as one second; any
    // other number that is not a choice marks none.
    static std::optional<int> refreshRateChoice(const platform::UserDefaults& defaults);
    static inline const QString kEventsPath = QStringLiteral("/api/events");

    explicit SettingsView(Environment environment, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The server's pages; empty without a configured server.
    QUrl privacyPolicyURL() const;
    QUrl termsOfUseURL() const;

    // "Check Now": asks the server at once; confirms "Up to date ✓" for 5 s when nothing newer
    // is on offer and the check ended well.
    void checkNow();
    // "Reset Velnor…": asks first; runs the reset when confirmed.
    void requestReset();
    // What a confirmed reset runs. The screen built on the app's services resets everything.
    void setResetAction(std::function<void()> action) { resetAction_ = std::move(action); }

    // The preference cards' actions.
    void resetTileLayout();
    void requestNotificationPermission(bool on);
    void sendDiagnosticsOptIn(bool on);

    // View state.
    bool showUpToDate() const { return showUpToDate_; }
    bool showResetConfirm() const { return showResetConfirm_; }
    bool showRemoteMonitor() const { return showRemoteMonitor_; }
    void setShowRemoteMonitor(bool show);
    // The theme sheet and the tray items sheet are shown while these are set; each sheet
    // clears its flag when it closes.
    bool showThemePicker() const { return showThemePicker_; }
    void setShowThemePicker(bool show);
    bool showMenuBarItems() const { return showMenuBarItems_; }
    void setShowMenuBarItems(bool show);

    // Parts, for tests.
    QString headerVersionText() const;
    UpdateCard* updateCard() const { return updateCard_; }
    SectionCard* accountCard() const { return accountCard_; }
    bool accountShowsSignedIn() const;
    QString accountTitleText() const;
    QString accountSubtitleText() const;
    KitButton* signInButton() const { return signIn_; }
    KitButton* signOutButton() const { return signOut_; }
    QList<SectionCard*> preferenceCards() const { return preferenceCards_; }
    QToolButton* refreshRateButton() const { return refreshRate_; }
    QMenu* refreshRateMenu() const { return refreshMenu_; }
    // The index of the choice marked in the menu, or none.
    std::optional<int> markedRefreshRate() const;
    ui::ToggleSwitch* binaryUnitsSwitch() const { return binaryUnits_; }
    ui::ToggleSwitch* alertsSwitch() const { return alerts_; }
    SettingsRow* themeRow() const { return themeRow_; }
    QString themeNameText() const;
    theme::ColorPair themeSwatchColor() const;
    SettingsRow* resetTileLayoutRow() const { return resetTiles_; }
    ui::ToggleSwitch* menuBarSwitch() const { return menuBar_; }
    SettingsRow* customizeItemsRow() const { return customizeItems_; }
    bool showsCustomizeItems() const;
    ui::ToggleSwitch* shareDiagnosticsSwitch() const { return shareDiagnostics_; }
    QString diagnosticsCaptionText() const;
    SectionCard* softwareUpdatesCard() const { return updatesCard_; }
    ui::ToggleSwitch* autoCheckSwitch() const { return autoCheck_; }
    QString autoCheckCaptionText() const;
    QString trayCaptionText() const;
    // "Check Now" and the automatic-check switch can be used (an update server is configured).
    bool canCheckForUpdates() const;
    QString lastCheckedLine() const;  // empty when not shown
    bool showsBusyIndicator() const;
    KitButton* checkNowButton() const { return checkNow_; }
    ui::FadeTransition* upToDateFade() const { return upToDateFade_; }
    QString failureLine() const;  // empty when not shown
    SectionCard* remoteCard() const { return remoteCard_; }
    SettingsRow* remoteRow() const { return remoteRow_; }
    KitButton* privacyLink() const { return privacy_; }
    KitButton* termsLink() const { return terms_; }
    KitButton* resetButton() const { return reset_; }
    // The cards in column order as shown now.
    QList<QWidget*> shownColumn() const;
    QScrollArea* scrollArea() const { return scroll_; }

signals:
    void showRemoteMonitorChanged(bool shown);
    void showThemePickerChanged(bool shown);
    void showMenuBarItemsChanged(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    void buildAccountCard();
    void buildPreferenceRows();
    QWidget* buildMonitoringContent(QWidget* parent);
    QWidget* buildAppearanceContent(QWidget* parent);
    QWidget* buildMenuBarContent(QWidget* parent);
    void refreshTrayCaption();
    QWidget* buildDiagnosticsContent(QWidget* parent);
    void refreshPreferences();
    void refreshThemeRow();
    void buildUpdatesCard();
    void buildRemoteCard();
    QWidget* buildFooter();
    void refreshHeader();
    void refreshAccount();
    void refreshUpdates();
    void refreshUpdateCard();
    void refreshRemote();
    void setShowUpToDate(bool show);
    void evaluateCheck();
    void signIn();

    Environment env_;
    std::function<void()> resetAction_;
    QUrl serverRoot_;

    bool showUpToDate_ = false;
    bool showResetConfirm_ = false;
    bool showRemoteMonitor_ = false;
    bool showThemePicker_ = false;
    QPointer<ThemeSheet> themeSheet_;
    QPointer<RemoteMonitorSheet> remoteSheet_;
    bool showMenuBarItems_ = false;
    QPointer<MenuBarItemsSheet> menuBarItemsSheet_;

    ui::ScreenBar* bar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    SettingsColumn* columnLayout_ = nullptr;
    ui::hw::TextLine* version_ = nullptr;
    UpdateCard* updateCard_ = nullptr;
    SectionCard* accountCard_ = nullptr;
    QStackedWidget* accountPages_ = nullptr;
    ui::hw::TextLine* accountTitle_ = nullptr;
    ui::hw::TextLine* accountSubtitle_ = nullptr;
    KitButton* signIn_ = nullptr;
    KitButton* signOut_ = nullptr;
    QList<SectionCard*> preferenceCards_;
    QToolButton* refreshRate_ = nullptr;
    QMenu* refreshMenu_ = nullptr;
    QActionGroup* refreshChoices_ = nullptr;
    ui::ToggleSwitch* binaryUnits_ = nullptr;
    ui::ToggleSwitch* alerts_ = nullptr;
    SettingsRow* themeRow_ = nullptr;
    ui::hw::TextLine* themeName_ = nullptr;
    ui::ColorDot* themeSwatch_ = nullptr;
    SettingsRow* resetTiles_ = nullptr;
    ui::ToggleSwitch* menuBar_ = nullptr;
    RowDivider* customizeDivider_ = nullptr;
    SettingsRow* customizeItems_ = nullptr;
    ui::ToggleSwitch* shareDiagnostics_ = nullptr;
    bool diagnosticsServer_ = false;  // a server and an event token to send diagnostics to
    ui::hw::TextLine* diagnosticsCaption_ = nullptr;
    SectionCard* updatesCard_ = nullptr;
    ui::ToggleSwitch* autoCheck_ = nullptr;
    ui::hw::TextLine* autoCheckCaption_ = nullptr;
    ui::hw::TextLine* trayCaption_ = nullptr;
    ui::hw::TextLine* upToDate_ = nullptr;
    ui::FadeTransition* upToDateFade_ = nullptr;
    ui::hw::TextLine* lastChecked_ = nullptr;
    KitButton* checkNow_ = nullptr;
    ui::Spinner* busy_ = nullptr;
    ui::hw::TextLine* failure_ = nullptr;
    SectionCard* remoteCard_ = nullptr;
    SettingsRow* remoteRow_ = nullptr;
    KitButton* privacy_ = nullptr;
    KitButton* terms_ = nullptr;
    KitButton* reset_ = nullptr;
    // A press of "Check Now" waiting for its check to end.
    bool awaitingCheck_ = false;
};

}  // namespace velnor::settings
