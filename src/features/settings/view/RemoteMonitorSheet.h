#pragma once

// The remote monitor sheet: the switch that publishes this device's stats and looks for the
// user's other devices, those devices with their online state, and the two lists of devices the
// user removed, with their buttons. Everything it shows and changes belongs to the remote
// monitoring service; the sheet keeps no state of its own.

#include <QList>
#include <QWidget>
#include <functional>

#include "features/settings/view/SheetFrame.h"
#include "remote/RemoteDevice.h"
#include "remote/RemoteMonitorService.h"
#include "remote/RemovedDevices.h"

class QScrollArea;
class QVBoxLayout;

namespace velnor::theme {
class ThemeService;
}
namespace velnor::ui {
class ToggleSwitch;
}
namespace velnor::ui::hw {
class TextLine;
}

namespace velnor::settings {

class KitButton;

// A device as one line of the form: its symbol, its name over its model and, for a connected
// device, "Online" with a green dot or "Offline" at the trailing edge. Names, models and symbols
// come from other devices: they are drawn as plain text on one line, the symbol only through the
// symbol table. Painted in one piece, so long lists stay cheap.
class DeviceLine : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString name;
        QString modelName;
        QString symbol;
        // Whether the trailing state is drawn, and which.
        bool showsState = false;
        bool isOnline = false;
        bool operator==(const Content&) const = default;
    };
    static constexpr int kSymbolFrame = 24;
    static constexpr int kSpacing = 10;

    // `symbolColor`: cyan for connected devices, the secondary colour for removed ones.
    DeviceLine(const theme::ColorPair& symbolColor, const theme::ThemeService* theme,
               QWidget* parent = nullptr);

    const Content& content() const { return content_; }
    void setContent(const Content& content);
    // The texts as drawn (one line each).
    QString shownName() const;
    QString shownModel() const;
    // The trailing state as drawn: "Online", "Offline" or nothing, and where its word lies (past
    // the dot; empty without a state).
    QString stateText() const;
    QRect stateTextRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int stateWidth() const;

    theme::ColorPair symbolColor_;
    const theme::ThemeService* theme_;
    Content content_;
};

// One removed device: its line, then "Add Back" and a red "Delete" (the removed list) or
// "Restore" (the permanently removed list). The buttons act on the entry the row shows at the
// moment of the click.
class RemovedDeviceRow : public QWidget {
    Q_OBJECT
public:
    using Action = remote::RemoteMonitorService::DeviceAction;

    RemovedDeviceRow(bool permanentlyRemoved, const theme::ThemeService* theme,
                     QWidget* parent = nullptr);

    const remote::BlockedDevice& device() const { return device_; }
    void setDevice(const remote::BlockedDevice& device);
    DeviceLine* line() const { return line_; }
    // Null where the row has no such button.
    KitButton* addBackButton() const { return addBack_; }
    KitButton* deleteButton() const { return delete_; }
    KitButton* restoreButton() const { return restore_; }

signals:
    void actionRequested(const QString& id, velnor::settings::RemovedDeviceRow::Action action);

private:
    remote::BlockedDevice device_;
    DeviceLine* line_;
    KitButton* addBack_ = nullptr;
    KitButton* delete_ = nullptr;
    KitButton* restore_ = nullptr;
};

// A section of the form: an optional header, its rows in a rounded box (hairlines between
// them), an optional footer.
class FormSection : public QWidget {
    Q_OBJECT
public:
    FormSection(const QString& header, const QString& footer, const theme::ThemeService* theme,
                QWidget* parent = nullptr);

    QString headerText() const;
    QString footerText() const;
    // Where the rows go (in the box, spacing 0).
    QVBoxLayout* rows() const { return rows_; }

private:
    ui::hw::TextLine* header_ = nullptr;
    ui::hw::TextLine* footer_ = nullptr;
    QVBoxLayout* rows_;
};

class RemoteMonitorSheet : public SheetFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;

    // The sheet's height from whether each removed-device list has entries: 360 with neither,
    // 480 with one, 580 with both. Connected devices never change it; the form scrolls.
    static int sheetHeight(bool hasBlocked, bool hasPermanentlyRemoved);
    int sheetHeight() const;

    RemoteMonitorSheet(remote::RemoteMonitorService& remote, const theme::ThemeService* theme,
                       QWidget* parent = nullptr);

    ui::ToggleSwitch* monitoringSwitch() const { return switch_; }
    FormSection* monitoringSection() const { return monitoringSection_; }
    FormSection* connectedSection() const { return connectedSection_; }
    FormSection* removedSection() const { return removedSection_; }
    FormSection* permanentlyRemovedSection() const { return permanentSection_; }
    // The sections shown, in form order.
    QList<FormSection*> shownSections() const;
    // The notice shown in place of device rows while no other device is listed.
    QWidget* emptyDevicesNotice() const { return emptyNotice_; }
    QList<DeviceLine*> deviceRows() const { return deviceRows_; }
    QList<RemovedDeviceRow*> removedRows() const { return removedRows_; }
    QList<RemovedDeviceRow*> permanentlyRemovedRows() const { return permanentRows_; }
    QScrollArea* form() const { return scroll_; }

    // Draws the form again from the service and the stored switch.
    void redraw();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncDevices();
    void syncRemoved(FormSection* section, QList<RemovedDeviceRow*>& rows,
                     const QList<remote::BlockedDevice>& devices, bool permanent);
    void act(const QString& id, RemovedDeviceRow::Action action);

    remote::RemoteMonitorService& remote_;
    const theme::ThemeService* theme_;
    QScrollArea* scroll_;
    FormSection* monitoringSection_;
    ui::hw::TextLine* switchLabel_;
    ui::ToggleSwitch* switch_;
    FormSection* connectedSection_;
    QWidget* emptyNotice_;
    QList<DeviceLine*> deviceRows_;
    FormSection* removedSection_;
    QList<RemovedDeviceRow*> removedRows_;
    FormSection* permanentSection_;
    QList<RemovedDeviceRow*> permanentRows_;
};

// Opens the sheet window-modal over `parent` (no nested event loop). `onClosed` runs once it
// has closed, however it was closed; the sheet deletes itself.
RemoteMonitorSheet* openRemoteMonitorSheet(QWidget* parent, remote::RemoteMonitorService& remote,
                                           const theme::ThemeService* theme,
                                           std::function<void()> onClosed = {});

}  // namespace velnor::settings
