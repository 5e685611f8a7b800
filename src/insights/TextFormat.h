#pragma once

#include <QString>
#include <cmath>

#include "platform/NumberText.h"

namespace velnor::insights {

// A number written like C's "%.Nf" in the C locale, whatever the user's locale. A figure that
// is not a number is written as 0.
inline QString fixed(double value, int decimals) {
    return platform::formatFixed(std::isfinite(value) ? value : 0.0, decimals);
}

}  // namespace velnor::insights
