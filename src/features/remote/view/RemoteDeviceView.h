#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "remote/RemoteDevice.h"
#include "remote/RemoteScreenRules.h"
#include "remote/RemovedDevices.h"

class QScrollArea;

namespace velnor::platform {
class Clock;
class FolderChooser;
class FolderSharingLookup;
class Scheduler;
class SyncFolder;
class UserDefaults;
}  // namespace velnor::platform
namespace velnor::theme {
class ThemeService;
}
namespace velnor::ui {
class ColorDot;
class ScreenBar;
class SoftTilePictures;
namespace hw {
class CapsuleText;
class TextLine;
struct Tint;
}  // namespace hw
}  // namespace velnor::ui

namespace velnor::remote {

class DeviceTile;
class RemoteMonitorService;
class RemoteTileLayout;
class StackLayout;

// The Remote Monitor section: the monitoring-off card, the sign-in card, the list of the user's
// other devices (with the removed ones, this device's sharing row and the diagnostics panel), or
// the selected device's page. Which one shows is worked out afresh at each rebuild; a rebuild
// follows the service properties the current state reads and always runs as a queued call, so
// no widget is deleted inside its own click or menu handler.
class RemoteDeviceView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double containerWidth READ containerWidth NOTIFY containerWidthChanged)

public:
    struct Environment {
        RemoteMonitorService& remote;
        theme::ThemeService& theme;
        platform::UserDefaults& defaults;
        platform::Clock& clock;
        platform::FolderChooser& folderChooser;
        platform::SyncFolder& syncFolder;
        platform::Scheduler& scheduler;
        platform::FolderSharingLookup& folderSharing;
    };

    static inline const QString kTitle = QStringLiteral("Remote Monitor");

    explicit RemoteDeviceView(const Environment& environment, QWidget* parent = nullptr);
    ~RemoteDeviceView() override;

    monitorscreen::ScreenState state() const { return state_; }
    // The content of the current state (a card, the list or the device page); none until the
    // screen first comes into view.
    QWidget* currentContent() const { return content_; }
    ui::ScreenBar* screenBar() const { return bar_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // View state: kept while the view lives (also across list and device page), fresh in a new
    // view.
    bool showDiagnostics() const { return showDiagnostics_; }
    void setShowDiagnostics(bool shown);
    bool isEditingDashboard() const { return isEditingDashboard_; }
    // The width of the padded column, 0 until first measured.
    double containerWidth() const { return containerWidth_; }

    // Builds the current state now (otherwise it is rebuilt on a queued call after a change).
    void rebuildNow();

signals:
    // A device tile was clicked: the device is selected in the service and its page is wanted.
    void deviceOpened(const QString& deviceID);
    void containerWidthChanged(double width);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum Part : unsigned { allParts = 1, headerPart = 2, devicesPart = 4, footerPart = 8 };

    void handleAppear();
    void observe();
    void scheduleRebuild(unsigned parts);
    void runRebuild();
    void measureWidth();
    // While the list is shown, its tiles' times are written again every few seconds ("Online"
    // turns to when the device was last seen, "2 minutes ago" counts on); nothing runs while the
    // screen is hidden or shows another state.
    void scheduleRetime();
    void cancelRetime();
    void retime();

    QWidget* mainContent();
    QWidget* monitoringOffCard();
    QWidget* signInCard();
    QWidget* deviceList();
    QWidget* deviceDetail(const RemoteDevice& device);
    void signIn();

    QWidget* listHeader();
    QWidget* devicesSection();
    QWidget* deviceRow(const RemoteDevice& device);
    ui::hw::Tint deviceAccent(const RemoteDevice& device) const;
    monitorscreen::DotLine deviceStatus(const RemoteDevice& device) const;
    // The devices section or the empty state; tiles of unchanged devices stay as they are.
    void fillDevices(const std::function<void(QPointer<QWidget>&, QWidget*)>& replace);
    // In place where the shape is the same; false when the part must be built anew.
    bool updateThisDeviceRow();
    bool updateDiagnosticsPanel();
    QWidget* emptyState();
    QWidget* howToAddSteps();
    QWidget* stepRow(int number, const QString& text);
    QWidget* removedDevicesSection(const QList<BlockedDevice>& blocked);
    QWidget* removedDeviceRow(const BlockedDevice& device, bool divider);
    QWidget* thisDeviceRow();
    QWidget* diagnosticsPanel();
    QWidget* diagnosticsRow(const monitorscreen::DiagnosticsRow& row);
    void openDevice(const RemoteDevice& device);
    void fillList(unsigned parts);
    QString relative(const QDateTime& date) const;

    Environment env_;
    // The device page's tile layout and edit state: kept across devices while the view lives.
    std::unique_ptr<RemoteTileLayout> tileLayout_;
    // The card pictures the list's cards and device tiles share: a card built anew at a size
    // seen before copies its picture instead of blurring one.
    std::shared_ptr<ui::SoftTilePictures> cardPictures_;
    ui::ScreenBar* bar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QPointer<QWidget> content_;
    monitorscreen::ScreenState state_ = monitorscreen::ScreenState::monitoringOff;
    bool built_ = false;
    unsigned pending_ = 0;

    // The list's slots, refilled one by one.
    StackLayout* listLayout_ = nullptr;
    QPointer<QWidget> header_;
    QPointer<QWidget> devices_;
    QPointer<QWidget> removed_;
    QPointer<QWidget> thisDevice_;
    QPointer<QWidget> panel_;
    // The pieces refreshes update in place.
    QPointer<ui::hw::CapsuleText> deviceCount_;
    QPointer<QWidget> deviceGrid_;
    // One tile per device, by `deviceKey`.
    QHash<QString, QPointer<DeviceTile>> tiles_;
    std::optional<QList<BlockedDevice>> shownBlocked_;
    QPointer<ui::ColorDot> thisDeviceDot_;
    QPointer<ui::hw::TextLine> thisDeviceText_;
    bool panelShownOpen_ = false;
    QStringList panelLabels_;
    QList<QPointer<ui::hw::TextLine>> panelValues_;

    quint64 retime_ = 0;  // the pending re-timing, 0 when none

    bool showDiagnostics_ = false;
    bool isEditingDashboard_ = false;
    double containerWidth_ = 0;
};

}  // namespace velnor::remote
