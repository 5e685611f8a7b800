#include "kit/LayOutNow.h"

#include <QLayout>
#include <QWidget>

namespace velnor::ui {

void layOutNow(QWidget& widget) {
    // From the inside out: a layout placed anew asks the one above it to place it again, and that
    // one's placing resizes the widget below, whose layout follows the new size at once.
    for (QWidget* w = &widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (QLayout* layout = w->layout())
            layout->activate();
}

}  // namespace velnor::ui
