#pragma once

// JSON views of the insight records, for developer tools.

#include <QJsonObject>

#include "insights/Insight.h"

namespace velnor::insights {

QJsonObject toJson(const Insight& insight);
QJsonObject toJson(const WellnessReading& reading);

}  // namespace velnor::insights
