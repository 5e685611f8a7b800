#pragma once

// Numbers written for people and prompts, the same way everywhere in the app.

#include <QString>

namespace velnor::platform {

// `value` with exactly `decimals` fraction digits as C's "%.*f" writes it in the C locale: a
// point for the decimal separator whatever the user's locale, and the decimal nearest to the
// stored binary value, an exact half going to the even digit (12.25 -> "12.2", 0.125 -> "0.12").
// A value that is not a finite number gives "—". Negative `decimals` count as 0.
QString formatFixed(double value, int decimals);

}  // namespace velnor::platform
