/*
 * Keeps pointers to the parts of the energy screen that change, so that each refresh method can
 * update its card in place. The build methods fill these pointers and the refresh handles once,
 * during construction; the refresh methods then rely on them being set. Small view structs tie
 * together the widgets of one repeated row or tile. The public methods ending in "Shown" and those
 * starting with "shows" report the state of the widgets, not that of the monitor.
 */
#pragma once

#include <QImage>
#include <QList>
#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "features/detail/model/EnergyRules.h"
#include "features/detail/view/DetailFrame.h"
#include "features/detail/view/LivePulse.h"
#include "features/detail/view/ValueStepper.h"
#include "platform/Clock.h"

class QHBoxLayout;
class QVBoxLayout;

namespace velnor::platform {
class UserDefaults;
}

namespace velnor::ui {

class AppearanceWatch;
class ColorDot;
class LiveFrameTicker;
class MiniBar;
class OnScreenWatch;
class SymbolView;
class TileDivider;
class TileText;

namespace detail {

// The energy screen: the power draw with where it comes from, four key figures, the efficiency
// rating with tips, the power allocated to attached devices, the processes by energy impact and
// the cost settings. One column at every width; no insight panel.
class EnergyDetailView final : public DetailScreen {
    Q_OBJECT
public:
    // Both the services and the defaults are used after construction; the defaults are held by
    // reference and must outlive the view.
    EnergyDetailView(const DetailServices& services, platform::UserDefaults& defaults,
                     QWidget* parent = nullptr);
    ~EnergyDetailView() override;

    // The settings and figures as the screen reads them now.
    EnergySettings settings() const;
    // The monitor's estimate after the settings have been applied, computed at each call.
    double effectiveWatts() const;
    ColorPair energyColor() const;

    // The cards and their parts, for tests.
    QWidget* heroRow() const { return heroRow_; }
    LivePulse* livePulse() const { return pulse_; }
    QString powerValueShown() const;
    bool showsEstimateMarker() const;
    QString powerCaptionShown() const;
    std::vector<KPI> kpisShown() const;
    QWidget* efficiencyCard() const { return efficiencyCard_; }
    QString gradeLetterShown() const;
    QString ratingShown() const;
    QStringList tipsShown() const;
    QWidget* portPowerCard() const { return portCard_; }
    // "reading", "none" or "devices".
    QString portStateShown() const;
    // Empty when the budget text is hidden, which is the case when the port figures yield no
    // budget.
    std::optional<QString> portBudgetShown() const;
    bool showsPortFootnote() const;
    std::vector<PortPowerRow> portRowsShown() const;
    QWidget* processImpactCard() const { return processCard_; }
    bool showsProcessPlaceholder() const;
    int processRowCount() const;
    QWidget* costSettingsCard() const { return costCard_; }
    ValueStepper* rateStepper() const { return rateStepper_; }
    ValueStepper* hoursStepper() const { return hoursStepper_; }
    ValueStepper* wattageStepper() const { return wattStepper_; }
    bool showsWattageRow() const;

protected:
    Wide wideArrangement() const override;
    QList<QWidget*> narrowArrangement() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // These structs hold plain pointers and own nothing: the widgets belong to their Qt parents.
    struct KPIView {
        SymbolView* icon;
        TileText* label;
        TileText* value;
        TileText* subtitle;
        QWidget* card;
    };
    struct TipView {
        QWidget* box;
        WrappingText* text;
    };
    // The bar and the filler are alternatives in one place, the bar for a row with allocated power
    // and the filler for one without.
    struct PortRowView {
        QWidget* box;
        ColorDot* dot;
        TileText* name;
        TileText* vendor;
        MiniBar* bar;
        QWidget* filler;
        TileText* value;
    };
    struct ProcessRowView {
        QWidget* box;
        ColorDot* dot;
        TileText* name;
        MiniBar* bar;
        TileText* level;
    };

    void buildHero();
    void buildEfficiency();
    void buildPorts();
    void buildProcesses();
    void buildCostSettings();
    // True once the processor, graphics and battery records have all been read; until then the
    // power figures are shown as unread.
    bool powerRead() const;
    void refreshHero();
    void refreshEfficiency();
    void refreshPorts();
    void refreshProcesses();
    void refreshCostSettings();
    // Called by refreshHero and on each resize of powerRow_; it uses the stored powerText_ and
    // powerWatts_.
    void fitPowerValue();
    void step(const StepperRange& range, bool up);
    // Also adds the new row to portRowsLayout_, so the caller only has to store the result in
    // portRows_.
    PortRowView makePortRow();
    engine::BatteryStats battery() const;

    platform::UserDefaults& defaults_;

    QWidget* heroRow_ = nullptr;
    SoftTile* powerCard_ = nullptr;
    SymbolView* powerSymbol_ = nullptr;
    LivePulse* pulse_ = nullptr;
    QWidget* powerRow_ = nullptr;
    TileText* powerValue_ = nullptr;
    // The number behind powerText_. The two are set together in refreshHero and must stay a pair.
    double powerWatts_ = 0;
    TileText* powerUnit_ = nullptr;
    TileText* estimate_ = nullptr;
    QString powerText_;
    WrappingText* powerCaption_ = nullptr;
    // In the order of the list from energyKPIs, since the two are matched by index.
    std::vector<KPIView> kpis_;

    DetailCard* efficiencyCard_ = nullptr;
    SymbolView* leaf_ = nullptr;
    TileText* gradeLetter_ = nullptr;
    TileText* rating_ = nullptr;
    WrappingText* sentence_ = nullptr;
    QWidget* tipsDivider_ = nullptr;
    QWidget* tipsBox_ = nullptr;
    std::vector<TipView> tips_;
    QList<SymbolView*> tipSymbols_;

    DetailCard* portCard_ = nullptr;
    SymbolView* plug_ = nullptr;
    TileText* portBudget_ = nullptr;
    QWidget* portReading_ = nullptr;
    QWidget* portNone_ = nullptr;
    QWidget* portRowsBox_ = nullptr;
    QVBoxLayout* portRowsLayout_ = nullptr;
    // Can hold more rows than there are devices; the surplus is hidden and used again.
    std::vector<PortRowView> portRows_;
    std::vector<PortPowerRow> portRowData_;
    QWidget* portDivider_ = nullptr;
    QWidget* portFootnote_ = nullptr;

    DetailCard* processCard_ = nullptr;
    SymbolView* flame_ = nullptr;
    QWidget* processPlaceholder_ = nullptr;
    std::vector<ProcessRowView> processRows_;

    DetailCard* costCard_ = nullptr;
    ValueStepper* rateStepper_ = nullptr;
    ValueStepper* hoursStepper_ = nullptr;
    ValueStepper* wattStepper_ = nullptr;
    // The whole line around wattStepper_, kept so that it can be hidden while the power is
    // measured.
    QWidget* wattRow_ = nullptr;

    // One handle for each card. They are null until the build methods have run, so a signal that
    // requests a refresh may be connected only after that.
    CardRefresh* heroRefresh_ = nullptr;
    CardRefresh* efficiencyRefresh_ = nullptr;
    CardRefresh* portRefresh_ = nullptr;
    CardRefresh* processRefresh_ = nullptr;
    CardRefresh* costRefresh_ = nullptr;
};

}  // namespace detail
}  // namespace velnor::ui
