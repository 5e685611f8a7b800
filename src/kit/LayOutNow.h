#pragma once

class QWidget;

namespace velnor::ui {

// Lays out `widget` and every widget above it up to its window at once, instead of on the next
// turn of the event loop: for a view that has just added, removed, shown or hidden parts or
// changed their sizes, so no frame draws the new parts at stale places (rows drawn over each
// other). Each layout that has nothing new to place returns at once.
void layOutNow(QWidget& widget);

}  // namespace velnor::ui
