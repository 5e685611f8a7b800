#pragma once

// The "Snapshot" section of the Insights screen: its header and an adaptive grid of the cards
// that show the machine now: Most Active Apps, Memory Hogs, Battery Lifecycle (only while the
// battery reports a cycle count) and System Continuity.

#include <QWidget>
#include <optional>
#include <vector>

#include "features/insights/model/SnapshotFigures.h"
#include "features/insights/view/InsightsParts.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

// Everything the section's cards show, from the hub and the device facts at one moment.
struct SnapshotContent {
    std::vector<screens::SnapshotProcessRow> mostActive;
    std::vector<screens::SnapshotProcessRow> memoryHogs;
    std::optional<long long> cycleCount;
    std::optional<double> batteryHealth;
    screens::UptimeParts uptime;
    QString deviceLine;
};

// A card header: the symbol in the tint, the title, then room.
class SectionHeader final : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString& symbol, const QString& title, QWidget* parent = nullptr);
    void setTint(const theme::ColorPair& tint);
    SymbolView* symbol() const { return symbol_; }
    QString title() const { return title_->text(); }

private:
    SymbolView* symbol_;
    WrappingText* title_;
};

// A relative bar: the track and, over it, the fill of the fraction (held to 0...1, not a number
// fills it), never narrower than 3 points.
class ShareBar final : public QWidget {
    Q_OBJECT
public:
    ShareBar(int width, QWidget* parent = nullptr);
    void setShare(double fraction, const theme::ColorPair& tint);
    double fraction() const { return fraction_; }
    QRectF fillRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
    theme::ColorPair tint_;
};

// One process: the ownership dot, the name, the share bar and the value.
class SnapshotProcessRowView final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { cpu, memory };
    SnapshotProcessRowView(Kind kind, QWidget* parent = nullptr);
    void setRow(const screens::SnapshotProcessRow& row, const theme::ColorPair& tint);
    const screens::SnapshotProcessRow& row() const { return row_; }
    ShareBar* bar() const { return bar_; }
    theme::ColorPair dotColor() const;
    double dotOpacity() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int valueWidth() const;

    Kind kind_;
    screens::SnapshotProcessRow row_;
    theme::ColorPair tint_;
    ShareBar* bar_;
};

// The card frame the snapshot's cards share: content stacked 10 points apart, 14 inside.
class SnapshotCard : public InsightsCard {
    Q_OBJECT
public:
    explicit SnapshotCard(QWidget* parent = nullptr);
};

// Most Active Apps (the busiest five) or Memory Hogs (the largest five).
class ProcessSnapshotCard final : public SnapshotCard {
    Q_OBJECT
public:
    using Kind = SnapshotProcessRowView::Kind;
    explicit ProcessSnapshotCard(Kind kind, QWidget* parent = nullptr);
    void setRows(const std::vector<screens::SnapshotProcessRow>& rows,
                 const theme::ColorPair& tint);

    Kind kind() const { return kind_; }
    QString title() const;
    // The rows shown, in order; empty while the placeholder shows.
    std::vector<SnapshotProcessRowView*> shownRows() const;
    bool isPlaceholderShown() const;
    QString caption() const { return caption_->text(); }

private:
    Kind kind_;
    WrappingText* plainTitle_ = nullptr;
    SectionHeader* header_ = nullptr;
    QWidget* rowsBox_;
    std::vector<SnapshotProcessRowView*> rows_;
    QWidget* placeholder_;
    WrappingText* caption_;
};

// A row of texts on one baseline, 6 points apart; the first in the big figure's style. An
// optional column at the trailing end holds a figure over a small caption.
class FigureRow final : public QWidget {
    Q_OBJECT
public:
    explicit FigureRow(QWidget* parent = nullptr);
    // A text of the row: the big figure, or a caption (in figures when `figures`).
    struct Part {
        QString text;
        bool big = false;
        bool figures = false;
        bool operator==(const Part&) const = default;
    };
    void setParts(const std::vector<Part>& parts, const theme::ColorPair& tint);
    // The trailing figure (empty: no column) and its caption.
    void setTrailing(const QString& figure, const QString& caption);
    QStringList texts() const;
    QString trailingFigure() const { return trailing_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static int rowHeight(bool trailing);
    static QFont partFont(const Part& part);

    std::vector<Part> parts_;
    QString trailing_;
    QString trailingCaption_;
    theme::ColorPair tint_;
};

// The wear bar: the track and a fill of the wear with no minimum width.
class CycleBar final : public QWidget {
    Q_OBJECT
public:
    explicit CycleBar(QWidget* parent = nullptr);
    void setWear(double wear, const theme::ColorPair& tint);
    QRectF fillRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double wear_ = 0;
    theme::ColorPair tint_;
};

class BatteryLifecycleCard final : public SnapshotCard {
    Q_OBJECT
public:
    explicit BatteryLifecycleCard(QWidget* parent = nullptr);
    void setBattery(long long cycles, std::optional<double> health,
                    const theme::ThemeService& theme);
    theme::ColorPair tint() const { return tint_; }
    FigureRow* cycleCountRow() const { return count_; }
    QString narrative() const { return narrative_->text(); }

private:
    SectionHeader* header_;
    FigureRow* count_;
    CycleBar* bar_;
    WrappingText* narrative_;
    theme::ColorPair tint_;
};

class SystemContinuityCard final : public SnapshotCard {
    Q_OBJECT
public:
    explicit SystemContinuityCard(QWidget* parent = nullptr);
    void setUptime(screens::UptimeParts uptime, const QString& deviceLine,
                   const theme::ThemeService& theme);
    theme::ColorPair tint() const { return tint_; }
    FigureRow* uptimeValue() const { return value_; }
    QString advice() const { return advice_->text(); }
    // Empty while the line is left out.
    QString deviceLine() const;

private:
    SectionHeader* header_;
    FigureRow* value_;
    WrappingText* advice_;
    WrappingText* device_;
    theme::ColorPair tint_;
};

// The section: the header row, then the cards in as many columns of at least 256 points (12
// apart) as fit, rows 12 apart, each card as wide as its column and centred in its row. The
// widget keeps room for the cards' shadows around its content.
class SnapshotSection final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinColumnWidth = 256;
    static constexpr int kGridSpacing = 12;

    explicit SnapshotSection(QWidget* parent = nullptr);

    void setContent(const SnapshotContent& content, const theme::ThemeService& theme);
    // The cards' minimum height (none in the compact layout).
    void setCardMinHeight(std::optional<double> height);

    // The cards in the grid's order.
    std::vector<SnapshotCard*> snapshotCards() const;
    ProcessSnapshotCard* mostActiveAppsSection() const { return mostActive_; }
    ProcessSnapshotCard* memoryHogsSection() const { return memoryHogs_; }
    BatteryLifecycleCard* batteryLifecycleSection() const { return battery_; }
    SystemContinuityCard* systemContinuitySection() const { return continuity_; }
    QWidget* header() const { return header_; }

    // How many columns a grid `width` wide holds.
    static int columnCount(int width);
    // The visible rectangles of the cards at the current width, in the grid's order.
    std::vector<QRect> cardRects() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lays the cards out at `width` (the widget's, shadow room included); returns the height.
    int place(int width, std::vector<QRect>* rects) const;
    void arrange();

    QWidget* header_;
    SymbolView* headerSymbol_;
    ProcessSnapshotCard* mostActive_;
    ProcessSnapshotCard* memoryHogs_;
    BatteryLifecycleCard* battery_;
    SystemContinuityCard* continuity_;
    std::optional<double> minHeight_ = 200;
};

}  // namespace velnor::ui
