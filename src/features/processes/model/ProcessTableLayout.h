#pragma once

#include <vector>

#include "features/processes/model/ProcessColumns.h"

namespace velnor::screens {

// The horizontal slots shared by the header strip and every row, so that header cells stand
// exactly above their column: a 16-point inset at both ends, 14 points between neighbours, the
// 24-point icon, the name taking the width left over, the chosen columns at their fixed widths,
// and the 32-point quit button. Table column c covers its slot and half of each gap beside it
// (the first and last also their inset), so the cells tile a row without holes.
//
// When room is short the name comes first: Path gives up width (down to kMinPathWidth) before
// the name goes below kNameRoom; then the name narrows to kMinNameWidth. Only past that does the
// table grow wider than the room and scroll sideways, and never for less than kLeastOverflow
// points: a smaller shortfall is taken from the name instead.
struct ProcessTableLayout {
    static constexpr int kInset = 16;
    static constexpr int kSpacing = 14;
    static constexpr int kIconWidth = 24;
    static constexpr int kQuitWidth = 32;
    // Below this the name keeps its width and the table scrolls sideways.
    static constexpr int kMinNameWidth = 64;
    // The name's room before Path shrinks, and the narrowest Path.
    static constexpr int kNameRoom = 200;
    static constexpr int kMinPathWidth = 120;
    // The least sideways overflow worth a scroll bar.
    static constexpr int kLeastOverflow = 16;
    static constexpr int kHeaderHeight = 28;
    static constexpr int kRowHeight = 40;

    struct Slot {
        int x = 0;
        int width = 0;
        int right() const { return x + width; }
    };

    ProcessTableLayout() = default;
    // Laid out over `availableWidth`, or wider when the columns need more (see above).
    ProcessTableLayout(std::vector<ProcessColumn> columns, int availableWidth);

    const std::vector<ProcessColumn>& columns() const { return columns_; }
    int totalWidth() const { return totalWidth_; }
    // The width below which the table scrolls sideways.
    static int minimumWidth(const std::vector<ProcessColumn>& columns);

    // Table columns: the icon, the name, one per chosen column, the quit button.
    static constexpr int kIconColumn = 0;
    static constexpr int kNameColumn = 1;
    int columnCount() const { return int(columns_.size()) + 3; }
    int quitColumn() const { return int(columns_.size()) + 2; }
    // The slot of a table column.
    Slot slot(int tableColumn) const;
    // The part of the width a table column covers.
    Slot cell(int tableColumn) const;
    // The table column at x, or -1 outside.
    int columnAt(int x) const;

private:
    std::vector<ProcessColumn> columns_;
    std::vector<Slot> slots_;  // per table column
    int totalWidth_ = 0;
};

}  // namespace velnor::screens
