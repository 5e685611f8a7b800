#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "engine/Stats.h"
#include "features/processes/model/ProcessColumns.h"
#include "features/processes/model/ProcessListState.h"
#include "features/processes/model/ProcessTableLayout.h"
#include "theme/Color.h"
#include "theme/Formatters.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::screens {

class AppIconCache;
class ProcessTableModel;

// What every cell of one painted frame shares: read once per frame, not per cell.
struct ProcessTableFrame {
    double busiest = 0;      // cpuPercent of the sample's first record, 0 when empty
    int processorCount = 1;  // the count read with the sample
    theme::ByteUnits units = theme::ByteUnits::decimal;  // the units of the table's window
    bool dark = false;                                   // its appearance
};

// The header strip: the empty icon slot, "PROCESS" and the chosen columns' titles upper-cased;
// the cells of the sort key primary with a chevron. A click on a cell changes the sort. Below it
// lies a hairline.
class ProcessTableHeader : public QWidget {
    Q_OBJECT
public:
    ProcessTableHeader(ProcessListState& state, const theme::ThemeService& theme,
                       QWidget* parent = nullptr);

    void setLayout(const ProcessTableLayout& layout);
    const ProcessTableLayout& tableLayout() const { return layout_; }
    // The sideways scroll of the rows below, so the cells stay above their columns.
    void setOffset(int offset);

    // The sort key of a table column's header (the icon and quit slots have none).
    std::optional<ProcessSortKey> keyAt(int tableColumn) const;
    bool isActive(int tableColumn) const;
    // The header cell's rectangle of a table column, in this widget.
    QRect cellRect(int tableColumn) const;
    QString titleAt(int tableColumn) const;

signals:
    void sortChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int columnAtPoint(QPoint p) const;

    ProcessListState& state_;
    const theme::ThemeService& theme_;
    ProcessTableLayout layout_;
    int offset_ = 0;
    int pressedColumn_ = -1;
};

// Paints one cell of a row: background, icon, name block, values, CPU bar, quit button.
class ProcessRowDelegate : public QStyledItemDelegate {
public:
    ProcessRowDelegate(const ProcessListState& state, const theme::ThemeService& theme,
                       AppIconCache& icons, const ProcessTableFrame& frame,
                       const ProcessTableLayout& layout, QWidget& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintName(QPainter& p, const QRect& slot, const engine::ProcessRecord& r,
                   const theme::ColorPair& row) const;
    // `row` is what the row's texts lie on: its background over the window.
    void paintValue(QPainter& p, const QRect& slot, ProcessColumn column,
                    const engine::ProcessRecord& r, const theme::ColorPair& row) const;
    void paintCpu(QPainter& p, const QRect& slot, const engine::ProcessRecord& r,
                  const theme::ColorPair& row) const;
    void paintQuit(QPainter& p, const QRect& slot, const engine::ProcessRecord& r,
                   bool hovered) const;

    // The table it paints, whose appearance its colours follow.
    const QWidget& view_;
    const ProcessListState& state_;
    const theme::ThemeService& theme_;
    AppIconCache& icons_;
    const ProcessTableFrame& frame_;
    const ProcessTableLayout& layout_;
    QFont nameFont_, markFont_, valueFont_, percentFont_, badgeFont_, pathFont_;
};

// The rows. Clicks and hover go to the list state; a double click's second press counts as a
// click of its own. The quit button takes its own clicks.
class ProcessTableView : public QTableView {
    Q_OBJECT
public:
    ProcessTableView(ProcessListState& state, QWidget* parent = nullptr);

    // The row at a point of the viewport; -1 over the empty area.
    int rowAtPoint(QPoint p) const;
    // Recomputes the hovered row from the pointer (rows move under a still pointer).
    void refreshHover();

    // Runs before each frame is painted.
    std::function<void()> prepareFrame;

signals:
    void rowClicked();
    void quitClicked(int row);
    void emptyAreaClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void press(QMouseEvent* event);
    void setHovered(std::optional<int32_t> pid);
    void updateRowOf(int32_t pid);

    ProcessListState& state_;
    int pressedRow_ = -2;  // -2: nothing pressed, -1: the empty area
    int pressedColumn_ = -1;
    std::optional<QPoint> pointer_;
};

// The process table: the header strip with its hairline over the rows of the list state's
// displayed processes. The owner calls refresh() when the rows may have changed (a new sample, a
// filter or search change); the table itself follows clicks, the sort and the column setting.
class ProcessTable : public QWidget {
    Q_OBJECT
public:
    using Samples = std::function<const std::vector<engine::ProcessRecord>&()>;

    ProcessTable(ProcessListState& state, Samples samples, ProcessColumnChoice& columns,
                 const theme::ThemeService& theme, AppIconCache& icons,
                 std::function<int()> processorCount, QWidget* parent = nullptr);
    ~ProcessTable() override;

    // Lists the rows again from the state.
    void refresh();
    // Reads the column setting again.
    void refreshColumns();

    ProcessTableModel& model() const { return *model_; }
    ProcessTableView* view() const { return view_; }
    ProcessTableHeader* header() const { return header_; }
    const ProcessTableLayout& tableLayout() const { return layout_; }
    // A row's rectangle in this widget; empty when the pid has no row.
    QRect rowRect(int32_t pid) const;
    // The rectangle of a cell in this widget.
    QRect cellRect(int32_t pid, int tableColumn) const;

signals:
    // The selection or the frozen order changed through a click.
    void selectionChanged();
    void sortChanged();
    // The quit button of one of the user's own processes, with the record as clicked.
    void quitRequested(const engine::ProcessRecord& record);
    // A click on the list area outside any row.
    void emptyAreaClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void prepareFrame();

    ProcessListState& state_;
    Samples samples_;
    ProcessColumnChoice& columns_;
    const theme::ThemeService& theme_;
    std::function<int()> processorCount_;
    ProcessTableLayout layout_;
    ProcessTableFrame frame_;
    ProcessTableHeader* header_ = nullptr;
    ProcessTableView* view_ = nullptr;
    ProcessTableModel* model_ = nullptr;
    ProcessRowDelegate* delegate_ = nullptr;
};

}  // namespace velnor::screens
