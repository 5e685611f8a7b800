#pragma once

#include <QList>
#include <vector>

#include "features/detail/model/GPURules.h"
#include "features/detail/view/DetailFrame.h"

class QGridLayout;
class QVBoxLayout;

namespace velnor::ui {

class ColorDot;
class HeroCard;
class MeterRing;
class MiniBar;
class Sparkline;
class TileText;

namespace detail {

class InsightSection;

// A tile of the workload split: the figure over its label on the control background, bordered
// in the tile's colour. Tiles share their row equally.
class WorkloadTile final : public QWidget {
    Q_OBJECT
public:
    explicit WorkloadTile(QWidget* parent = nullptr);
    // `value` written out as `text` rolls to each new figure.
    void set(double value, const QString& text, const QString& label, const ColorPair& color);
    QString valueText() const;
    QString labelText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TileText* value_;
    TileText* label_;
    ColorPair color_;
};

// The GPU screen: utilisation hero, insight panel, hardware, workload split, thermal state and
// the processes standing in for graphics use.
class GPUDetailView final : public DetailScreen {
    Q_OBJECT
public:
    explicit GPUDetailView(const DetailServices& services,
                           IssueFilter insightFilter = gpu::insightFilter,
                           QWidget* parent = nullptr);
    ~GPUDetailView() override;

    // The cards and what they show, for tests.
    HeroCard* utilizationHero() const { return hero_.card; }
    QWidget* insightSection() const;
    DetailCard* workloadSplitCard() const { return split_; }
    DetailCard* processImpactCard() const { return impact_; }
    QWidget* hardwareCard() const;
    bool showsUtilization() const;
    QStringList utilizationRowLabels() const;
    // The bar of utilisation row `index` (GPU Total, Renderer, Tiler).
    CapsuleBar* utilizationBar(int index) const;
    QStringList workloadTileLabels() const;
    int workloadTileWidth(int index) const;
    // Name, kind and memory line of each hardware row ("" for a line left out).
    QList<QStringList> hardwareRowTexts() const;
    QString thermalWordShown() const;
    int impactRowCount() const;
    int impactDividerCount() const;

protected:
    Wide wideArrangement() const override;
    QList<QWidget*> narrowArrangement() const override;

private:
    struct HardwareRowView {
        QWidget* box;
        SymbolView* symbol;
        WrappingText* name;
        TileText* kind;
        TileText* memory;
    };
    struct ImpactRowView {
        QWidget* box;
        ColorDot* dot;
        TileText* name;
        MiniBar* bar;
        TileText* word;
        TileText* memory;
        QWidget* divider;
    };

    void buildHero();
    void buildSplit();
    void buildHardware();
    void buildThermal();
    void buildImpact();
    void refreshHero();
    void refreshHistory();
    void refreshSplit();
    void refreshHardware();
    void refreshThermal();
    void refreshImpact();
    // The graphics record once read, the empty one before; the hero as the hub's records say.
    const engine::GPUStats& gpuShown() const;
    gpu::HeroFigures heroNow() const;
    bool splitShown() const;
    bool impactShown() const;
    engine::DeviceInfo deviceFacts() const;

    IssueFilter filter_;
    UsageHero hero_;
    MeterRing* ring_ = nullptr;
    QWidget* unavailable_ = nullptr;
    SymbolView* unavailableSymbol_ = nullptr;
    TileText* unavailableTitle_ = nullptr;
    QWidget* unavailableNote_ = nullptr;
    InsightSection* insight_ = nullptr;
    DetailCard* split_ = nullptr;
    std::vector<WorkloadTile*> tiles_;
    HeroCard* hardware_ = nullptr;
    SymbolView* infoSymbol_ = nullptr;
    QVBoxLayout* hardwareRowsLayout_ = nullptr;
    QWidget* hardwareDivider_ = nullptr;
    std::vector<HardwareRowView> hardwareRows_;
    std::vector<TileText*> cellValues_;
    DetailCard* thermal_ = nullptr;
    CapsuleBadge* thermalBadge_ = nullptr;
    DetailCard* impact_ = nullptr;
    CardHeader* impactHeader_ = nullptr;
    std::vector<ImpactRowView> impactRows_;
    CardRefresh* heroRefresh_ = nullptr;
    CardRefresh* historyRefresh_ = nullptr;
    CardRefresh* splitRefresh_ = nullptr;
    CardRefresh* hardwareRefresh_ = nullptr;
    CardRefresh* thermalRefresh_ = nullptr;
    CardRefresh* impactRefresh_ = nullptr;
};

}  // namespace detail
}  // namespace velnor::ui
