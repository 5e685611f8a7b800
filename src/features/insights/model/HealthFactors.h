#pragma once

// The health factors of the Insights screen, free of widgets: one row per factor of the device's
// health (processor stress and memory strain over the chosen range, free space on the main
// volume, battery health, time since the last restart), each with a fraction from 0 to 1 (1 the
// best), a short value text and a tone that follows the fraction.

#include <QString>
#include <vector>

#include "features/insights/model/InsightsScore.h"

namespace velnor::screens {

struct HealthFactor {
    QString label;  // also the row's identity
    QString icon;
    double fraction = 1;
    QString valueLabel;
    ScoreTone tone = ScoreTone::green;

    bool operator==(const HealthFactor&) const = default;
};

// The rows in their fixed order: CPU Stress, Memory, Disk, Battery (only with a health reading),
// Uptime. Three linear passes over the samples at most.
std::vector<HealthFactor> healthFactors(const SampleRefs& samples, const LiveHealth& live);

// The tone of the first four rows: green above 0.7, the load colour above 0.5, amber above 0.3,
// else red. The Uptime row is green above 0.7 and takes the load colour otherwise.
ScoreTone factorTone(double fraction);
ScoreTone uptimeFactorTone(double fraction);

// The width of a factor's bar fill on a track `trackWidth` wide: at least 2 points, never beyond
// the track (a health above 1 gives a fraction above 1).
double factorFillWidth(double trackWidth, double fraction);

}  // namespace velnor::screens
