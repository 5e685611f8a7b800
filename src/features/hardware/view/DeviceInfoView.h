#pragma once

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

#include "engine/DeviceInfoService.h"
#include "features/hardware/model/DeviceInfoText.h"
#include "kit/HardwareWidgets.h"

class QGridLayout;
class QMenu;
class QVBoxLayout;

namespace velnor::engine {
class SystemMonitor;
}
namespace velnor::platform {
class Clipboard;
class Clock;
class Displays;
class UserDefaults;
}  // namespace velnor::platform

namespace velnor::ui {

class CollapsibleSection;
class HeroCard;
class SoftTilePictures;

// A row whose context menu offers "Copy <label>" for a non-empty value.
class CopyableRow : public QWidget {
    Q_OBJECT
public:
    CopyableRow(const QString& label, const QString& value, platform::Clipboard& clipboard,
                QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    const QString& value() const { return value_; }
    void setValue(const QString& value) { value_ = value; }
    // The menu with its one item, or null for an empty value. The caller owns it.
    QMenu* makeMenu(QWidget* parent = nullptr);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString label_;
    QString value_;
    platform::Clipboard& clipboard_;
};

// The Device Info page: the identity header with copyable pills, the CPU and GPU cards, the
// SYSTEM card with live load averages, thermal state and uptime, and the Tech Specs and
// Attached Displays sections.
class DeviceInfoView : public hw::PageBackground {
    Q_OBJECT
public:
    static inline const QString kSpecsExpandedKey =
        QStringLiteral("velnor.deviceInfo.specsExpanded");
    static inline const QString kDisplaysExpandedKey =
        QStringLiteral("velnor.deviceInfo.displaysExpanded");

    struct Environment {
        engine::SystemMonitor& monitor;
        engine::DeviceInfoService& deviceService;
        theme::ThemeService& theme;
        platform::UserDefaults& defaults;
        platform::Clock& clock;
        platform::Clipboard& clipboard;
        const platform::Displays& displays;
    };

    explicit DeviceInfoView(Environment environment, QWidget* parent = nullptr);
    ~DeviceInfoView() override;

    // Shows these facts in place of the service's, until the service's facts change.
    void setFacts(const engine::DeviceInfo& facts);
    const engine::DeviceInfo& facts() const { return facts_; }

    // Puts exactly `text` on the clipboard.
    void copyToPasteboard(const QString& text);

    // Applies the hub's newest figures: loads, thermal state, uptime, battery presence.
    void refreshLive();

    // Parts, for tests.
    CollapsibleSection* specsSection() const { return specs_; }
    CollapsibleSection* displaysSection() const { return displays_; }
    QString titleText() const;
    QString chipLineText() const;
    QString osCapsuleText() const;
    // The pills in order, and the SYSTEM card's value of a label ("Thermal" gives its name).
    QList<CopyableRow*> pills() const { return pills_; }
    QString systemValue(const QString& label) const;
    QColor thermalColour() const;
    // The Tech Specs rows and display rows of the open sections.
    QList<CopyableRow*> specRows() const;
    QStringList displayNames() const;
    bool showsGpuCard() const;
    QString gpuSubtitleText() const;
    int gpuRowCount() const;
    // How many times the catalogue ran for the Tech Specs cards.
    int catalogueBuilds() const { return catalogueBuilds_; }

private:
    struct CatalogueInputs {
        QString name;
        QString identifier;
        QString brand;
        bool hasBattery = false;
        bool operator==(const CatalogueInputs&) const = default;
    };

    void build();
    QWidget* buildHeader();
    QWidget* buildHardwareRow();
    QWidget* buildSystemCard();
    QWidget* cardHeader(const QString& symbol, const QString& title, QWidget* parent);
    void fillRows(QVBoxLayout* rows, const QList<screens::InfoRow>& list);
    void refreshFacts();
    void refreshAccent();
    void refreshPills(double uptime);
    QWidget* specsContent();
    QWidget* displaysContent();
    CatalogueInputs catalogueInputs() const;

    engine::SystemMonitor& monitor_;
    engine::DeviceInfoService& deviceService_;
    theme::ThemeService& theme_;
    platform::UserDefaults& defaults_;
    platform::Clock& clock_;
    platform::Clipboard* clipboard_ = nullptr;
    const platform::Displays* screens_ = nullptr;

    engine::DeviceInfo facts_;
    engine::Uptime uptime_;
    std::optional<CatalogueInputs> shownInputs_;
    platform::MachineSpecs specsFacts_;
    int catalogueBuilds_ = 0;

    std::shared_ptr<SoftTilePictures> cardPictures_;
    QList<HeroCard*> cards_;
    SymbolView* deviceSymbol_ = nullptr;
    hw::TextLine* title_ = nullptr;
    hw::TextLine* chipLine_ = nullptr;
    hw::CapsuleText* osCapsule_ = nullptr;
    QWidget* pillRow_ = nullptr;
    QList<CopyableRow*> pills_;
    QList<QWidget*> pillDividers_;
    hw::TextLine* cpuSubtitle_ = nullptr;
    QVBoxLayout* cpuRows_ = nullptr;
    HeroCard* gpuCard_ = nullptr;
    hw::TextLine* gpuSubtitle_ = nullptr;
    QVBoxLayout* gpuRows_ = nullptr;
    QList<hw::TextLine*> systemValues_;
    hw::TextLine* thermalWord_ = nullptr;
    QWidget* thermalDot_ = nullptr;
    engine::ThermalLevel thermal_ = engine::ThermalLevel::nominal;
    bool thermalRead_ = false;
    CollapsibleSection* specs_ = nullptr;
    CollapsibleSection* displays_ = nullptr;
    QPointer<QWidget> specsContent_;
    QPointer<QWidget> displaysContent_;
};

}  // namespace velnor::ui
