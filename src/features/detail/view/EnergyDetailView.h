#pragma once

#include <QImage>
#include <QList>
#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "features/detail/model/EnergyRules.h"
#include "features/detail/view/DetailFrame.h"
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

// The "live" dot beside a live figure: a 6-point circle that swells and fades between full
// opacity at full size and 0.35 opacity at 0.85 size, easing in and out over 1.1 s each way, for
// as long as it is on screen. The dot is drawn in kSteps steps of the swell each way (opacity
// steps of about 0.05, a thirteenth of a point of size: finer steps cannot be told apart on a dot
// this small), each a picture made once, and a frame comes only when the next step is due:
// about 11 a second on average, fewer where the easing is slow, never more than 30. While the
// window's live frame clock is drawing frames for its gauges, a step due before the clock's next
// frame is drawn on the present one (at most a frame early), so the dot wakes nothing of its own
// then. With a backdrop (the card's fill) it paints its own background, so a frame repaints its
// 6-point square alone. It stops while hidden, minimised or scrolled away; under reduce motion it
// stays still at full size. Screen readers skip it.
class LivePulse final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSize = 6;
    static constexpr double kHalfCycleSeconds = 1.1;
    static constexpr int kSteps = 12;
    static constexpr std::chrono::milliseconds kShortestFrame{33};

    LivePulse(const ColorPair& tint, platform::Clock& clock, platform::Scheduler& scheduler,
              QWidget* parent = nullptr);
    ~LivePulse() override;

    struct Look {
        double opacity = 1;
        double scale = 1;
        bool operator==(const Look&) const = default;
    };
    // The dot `seconds` after it was first shown (it starts small and faint).
    static Look lookAt(double seconds);
    // The step of the swell drawn `seconds` after the first showing: 0 (faint) to kSteps (full).
    static int stepAt(double seconds);
    static Look lookOfStep(int step);
    // How long after `seconds` the drawn step next changes (at least kShortestFrame).
    static std::chrono::milliseconds nextChangeAfter(double seconds);
    // What the dot shows now.
    Look look() const;

    void setTint(const ColorPair& tint);
    const ColorPair& tint() const { return tint_; }
    // The plain colour the dot sits on (a card's fill), or none.
    void setBackdrop(std::optional<ColorPair> backdrop);
    // Whether a frame is due: the dot is moving.
    bool isPulsing() const { return frame_ != 0; }
    // Frames that drew a new step since it was made (tests).
    int framesDrawn() const { return framesDrawn_; }
    // Of those, the ones its own timer had to wake for (tests).
    int framesWokenFor() const { return framesWokenFor_; }
    // The step drawn last (tests).
    int drawnStep() const { return drawnStep_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void scheduleFrame();
    void frame();
    void ride();
    // The time the dot is drawn for: now, or a little later when a step was taken early.
    double drawnTime() const;
    int shownStep() const;

    ColorPair tint_;
    std::optional<ColorPair> backdrop_;
    platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    OnScreenWatch* watch_;
    AppearanceWatch* appearance_;
    LiveFrameTicker* rider_;
    platform::Scheduler::Handle frame_ = 0;
    std::optional<double> startedAt_;
    double aheadTo_ = 0;
    bool woken_ = false;
    int drawnStep_ = -1;
    int framesDrawn_ = 0;
    int framesWokenFor_ = 0;
    // One picture per step, for the colours and pixel ratio they were made with.
    struct PictureKey {
        QRgb tint = 0;
        QRgb backdrop = 0;
        bool hasBackdrop = false;
        qreal dpr = 0;
        bool operator==(const PictureKey&) const = default;
    } pictureKey_;
    std::array<QImage, kSteps + 1> pictures_;
};

// A value with a pair of step buttons: minus on the left half, plus on the right. A press (or
// the arrow keys while focused) asks for one step; a button is dimmed where the value cannot go.
class ValueStepper final : public QWidget {
    Q_OBJECT
public:
    explicit ValueStepper(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    const QString& title() const { return title_; }
    void setLimits(bool canDecrease, bool canIncrease);
    // Asks for a step, as a press of the button does.
    void press(bool up);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void stepped(bool up);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF buttonsRect() const;

    QString title_;
    bool canDecrease_ = true;
    bool canIncrease_ = true;
};

// The energy screen: the power draw with where it comes from, four key figures, the efficiency
// rating with tips, the power allocated to attached devices, the processes by energy impact and
// the cost settings. One column at every width; no insight panel.
class EnergyDetailView final : public DetailScreen {
    Q_OBJECT
public:
    EnergyDetailView(const DetailServices& services, platform::UserDefaults& defaults,
                     QWidget* parent = nullptr);
    ~EnergyDetailView() override;

    // The settings and figures as the screen reads them now.
    EnergySettings settings() const;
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
    void refreshHero();
    void refreshEfficiency();
    void refreshPorts();
    void refreshProcesses();
    void refreshCostSettings();
    void fitPowerValue();
    void step(const StepperRange& range, bool up);
    PortRowView makePortRow();
    engine::BatteryStats battery() const;

    platform::UserDefaults& defaults_;

    QWidget* heroRow_ = nullptr;
    SoftTile* powerCard_ = nullptr;
    SymbolView* powerSymbol_ = nullptr;
    LivePulse* pulse_ = nullptr;
    QWidget* powerRow_ = nullptr;
    TileText* powerValue_ = nullptr;
    double powerWatts_ = 0;
    TileText* powerUnit_ = nullptr;
    TileText* estimate_ = nullptr;
    QString powerText_;
    WrappingText* powerCaption_ = nullptr;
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
    QWidget* wattRow_ = nullptr;

    CardRefresh* heroRefresh_ = nullptr;
    CardRefresh* efficiencyRefresh_ = nullptr;
    CardRefresh* portRefresh_ = nullptr;
    CardRefresh* processRefresh_ = nullptr;
    CardRefresh* costRefresh_ = nullptr;
};

}  // namespace detail
}  // namespace velnor::ui
