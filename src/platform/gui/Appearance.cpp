/*
 * Stores each preference and emits its signal only on a real change, after the new value is in
 * place.
 */
#include "platform/gui/Appearance.h"

namespace velnor::platform {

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
