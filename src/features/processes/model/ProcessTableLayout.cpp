/*
 * Computes where the icon, the name, the chosen columns and the quit button sit across a table
 * row. The constructor does all the arithmetic once and stores one slot per table column plus the
 * total width. The queries afterwards only read that result: slot() gives the content box, cell()
 * widens it to the neighbouring gaps, and columnAt() searches those cells. minimumWidth() repeats
 * the width sum on its own, so a change to one must be made in both.
 */
#include "features/processes/model/ProcessTableLayout.h"

#include <algorithm>

namespace velnor::screens {

namespace {

bool isPath(ProcessColumn c) {
    return c == ProcessColumn::path;
}

}  // namespace

int ProcessTableLayout::minimumWidth(const std::vector<ProcessColumn>& columns) {
    int w = 2 * kInset + kIconWidth + kSpacing + kMinNameWidth + kSpacing + kQuitWidth;
    for (auto c : columns)
        w += (isPath(c) ? kMinPathWidth : width(c)) + kSpacing;
    // With no chosen columns the sum is 180, giving 165: at 165 the name is 15 short and simply
    // shrinks, at 164 it is 16 short and the table overflows.
    return w - kLeastOverflow + 1;
}

ProcessTableLayout::ProcessTableLayout(std::vector<ProcessColumn> columns, int availableWidth)
    : columns_(std::move(columns)) {
    // What the fixed columns take; the name and Path share the rest.
    int fixed = 2 * kInset + kIconWidth + kSpacing + kSpacing + kQuitWidth;
    bool hasPath = false;
    for (auto c : columns_) {
        fixed += kSpacing;
        if (isPath(c))
            hasPath = true;
        else
            fixed += width(c);
    }
    // Can be negative in a narrow window; the clamp and the name's minimum below absorb that. A
    // room of 300 gives Path 120 and the name 180.
    const int room = availableWidth - fixed;
    int path = 0;
    if (hasPath)
        path = std::clamp(room - kNameRoom, kMinPathWidth, width(ProcessColumn::path));
    int name = room - path;
    // Short of the name's least width: a shortfall under kLeastOverflow comes out of the name,
    // a larger one makes the table wider than the room (it scrolls).
    if (name < kMinNameWidth && kMinNameWidth - name >= kLeastOverflow)
        name = kMinNameWidth;
    name = std::max(0, name);
    totalWidth_ = std::max(availableWidth, fixed + path + name);

    int x = kInset;
    slots_.push_back({x, kIconWidth});
    x += kIconWidth + kSpacing;
    slots_.push_back({x, name});
    x += name + kSpacing;
    for (auto c : columns_) {
        const int w = isPath(c) ? path : width(c);
        slots_.push_back({x, w});
        x += w + kSpacing;
    }
    slots_.push_back({x, kQuitWidth});
}

ProcessTableLayout::Slot ProcessTableLayout::slot(int tableColumn) const {
    if (tableColumn < 0 || tableColumn >= int(slots_.size()))
        return {};
    return slots_[size_t(tableColumn)];
}

ProcessTableLayout::Slot ProcessTableLayout::cell(int tableColumn) const {
    if (tableColumn < 0 || tableColumn >= int(slots_.size()))
        return {};
    const int half = kSpacing / 2;
    const int left = tableColumn == 0 ? 0 : slots_[size_t(tableColumn)].x - half;
    const int right = tableColumn == int(slots_.size()) - 1
                          ? totalWidth_
                          : slots_[size_t(tableColumn)].right() + half;
    return {left, right - left};
}

int ProcessTableLayout::columnAt(int x) const {
    // The half-open test gives a shared edge to the right-hand cell: x = 47 ends the icon's cell
    // and belongs to the name.
    for (int c = 0; c < int(slots_.size()); ++c) {
        const Slot s = cell(c);
        if (x >= s.x && x < s.right())
            return c;
    }
    return -1;
}

}  // namespace velnor::screens
