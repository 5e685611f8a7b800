#pragma once

// The texts of the Neural Engine page. Pure functions; no widgets.

#include <QList>
#include <QLocale>
#include <QString>

#include "engine/DeviceInfoService.h"
#include "theme/Formatters.h"

namespace velnor::screens {

// A TOPS figure in the user's locale: one fraction digit below 100, none from 100 up.
QString formatTops(double tops, const QLocale& locale = QLocale());
// The headline figure: the TOPS figure when known, else the core count when known, else the
// highest clock a neural processor's driver publishes, else "—".
QString neuralHeadlineValue(const engine::DeviceInfo& info, const QLocale& locale = QLocale());
// The unit beside it: "TOPS", "cores" or "MHz"; empty beside "—".
QString neuralHeadlineUnit(const engine::DeviceInfo& info);
// The generation, the core count when the headline shows the TOPS figure, and the fixed
// sentence, joined by " · ".
QString neuralSummaryLine(const engine::DeviceInfo& info);

// One fact tile of the page. Its tint is a theme key ("neuralEngine", "cpu") or one of the fixed
// colours "amber" and "green".
struct NeuralFact {
    QString label;
    QString symbol;
    QString tintKey;
    QString value;
    QString caption;
};
// The four tiles of every neural engine (an unknown count or figure reads "—"), then, for a
// neural processor the kernel lists, what its driver publishes: highest clock, busy time, memory
// and the driver itself, "—" for what it does not publish. Busy time, memory and the clock in
// the clock's caption are `live`, the first processor's figures as read this pass; without a
// read of them they read "—", never a figure from an earlier moment.
QList<NeuralFact> neuralFacts(const engine::DeviceInfo& info, theme::ByteUnits units,
                              const QLocale& locale = QLocale(),
                              const engine::NeuralProcessorLoad* live = nullptr);
// Time spent running jobs: "42 s" below a minute, else as an uptime ("1h 5m").
QString busyTimeText(uint64_t microseconds);

}  // namespace velnor::screens
