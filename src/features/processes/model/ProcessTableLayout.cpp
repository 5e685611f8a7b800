#include "features/processes/model/ProcessTableLayout.h"

#include <algorithm>

namespace velnor::screens {

int ProcessTableLayout::minimumWidth(const std::vector<ProcessColumn>& columns) {
    int w = 2 * kInset + kIconWidth + kSpacing + kMinNameWidth + kSpacing + kQuitWidth;
    for (auto c : columns)
        w += width(c) + kSpacing;
    return w;
}

ProcessTableLayout::ProcessTableLayout(std::vector<ProcessColumn> columns, int availableWidth)
    : columns_(std::move(columns)) {
    totalWidth_ = std::max(availableWidth, minimumWidth(columns_));
    int fixed = 2 * kInset + kIconWidth + kSpacing + kSpacing + kQuitWidth;
    for (auto c : columns_)
        fixed += width(c) + kSpacing;
    int x = kInset;
    slots_.push_back({x, kIconWidth});
    x += kIconWidth + kSpacing;
    slots_.push_back({x, totalWidth_ - fixed});
    x += totalWidth_ - fixed + kSpacing;
    for (auto c : columns_) {
        slots_.push_back({x, width(c)});
        x += width(c) + kSpacing;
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
    for (int c = 0; c < int(slots_.size()); ++c) {
        const Slot s = cell(c);
        if (x >= s.x && x < s.right())
            return c;
    }
    return -1;
}

}  // namespace velnor::screens
