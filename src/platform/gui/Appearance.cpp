#include "platform/gui/Appearance.h"

namespace velnor::platform {

Appearance& Appearance::instance() {
    static auto* appearance = new Appearance;
    return *appearance;
}

void Appearance::setDark(bool dark) {
    if (dark_ == dark)
        return;
    dark_ = dark;
    emit isDarkChanged(dark);
}

void Appearance::setReduceMotion(bool reduce) {
    if (reduceMotion_ == reduce)
        return;
    reduceMotion_ = reduce;
    emit reduceMotionChanged(reduce);
}

}  // namespace velnor::platform
