/*
 * Builds the texts of the neural engine page from the gathered device facts and, for the figures
 * that change, from an optional live read. The headline value, its unit, the summary and the tiles
 * are produced by separate functions that share knownTops, firstProcessor and maxClock, so they
 * agree on what counts as known. All are computed anew on each call, and the caller has to pass
 * the same facts to the functions whose texts stand side by side.
 */
#include "features/hardware/model/NeuralEngineText.h"

#include <cmath>

#include "theme/Formatters.h"

namespace velnor::screens {

namespace {

const QString kDash = QStringLiteral("—");
const QString kNotPublished = QStringLiteral("Not published by the driver");

// NaN, an infinity, zero and negative figures all count as unknown.
bool knownTops(const engine::DeviceInfo& info) {
    return std::isfinite(info.neuralEngineTOPS) && info.neuralEngineTOPS > 0;
}

// The pointer refers into info's own container, so it must not outlive info or a change to that
// container. Further processors in the list are not looked at.
const engine::NeuralProcessor* firstProcessor(const engine::DeviceInfo& info) {
    return info.neuralProcessors.empty() ? nullptr : &info.neuralProcessors.front();
}

// No processor and a processor without a published clock both come back as an empty optional, so
// callers need one test.
std::optional<int64_t> maxClock(const engine::DeviceInfo& info) {
    const engine::NeuralProcessor* npu = firstProcessor(info);
    return npu ? npu->maxClockMHz : std::nullopt;
}

}  // namespace

// Whole seconds, cut and not rounded: 59999999 microseconds are "59 s", and 60000000 go on to the
// uptime form.
QString busyTimeText(uint64_t microseconds) {
    const uint64_t seconds = microseconds / 1'000'000;
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral(" s");
    return theme::formatUptime(static_cast<double>(seconds));
}

// In an English locale 38 reads "38.0" and 120 reads "120".
QString formatTops(double tops, const QLocale& locale) {
    if (!std::isfinite(tops))
        return QStringLiteral("—");
    return locale.toString(tops, 'f', tops < 100 ? 1 : 0);
}

// The tests and their order must match neuralHeadlineUnit, or a core count could appear beside
// "MHz". Apple silicon with a count of zero still stops at the core branch and reads "0".
QString neuralHeadlineValue(const engine::DeviceInfo& info, const QLocale& locale) {
    if (knownTops(info))
        return formatTops(info.neuralEngineTOPS, locale);
    if (info.neuralEngineCores > 0 || info.isAppleSilicon)
        return QString::number(info.neuralEngineCores);
    if (const auto clock = maxClock(info))
        return QString::number(*clock);
    return kDash;
}

QString neuralHeadlineUnit(const engine::DeviceInfo& info) {
    if (knownTops(info))
        return QStringLiteral("TOPS");
    if (info.neuralEngineCores > 0 || info.isAppleSilicon)
        return QStringLiteral("cores");
    return maxClock(info) ? QStringLiteral("MHz") : QString();
}

QString neuralSummaryLine(const engine::DeviceInfo& info) {
    QStringList parts;
    if (!info.neuralEngineGeneration.isEmpty())
        parts.append(info.neuralEngineGeneration);
    // The count is added when the TOPS figure holds the headline; otherwise the headline already
    // shows the cores and the line would repeat them.
    if (info.neuralEngineCores > 0 && knownTops(info))
        parts.append(QString::number(info.neuralEngineCores) + QStringLiteral(" cores"));
    parts.append(QStringLiteral("Dedicated silicon for on-device machine learning"));
    return parts.join(QStringLiteral(" · "));
}

QList<NeuralFact> neuralFacts(const engine::DeviceInfo& info, theme::ByteUnits units,
                              const QLocale& locale, const engine::NeuralProcessorLoad* live) {
    const bool tops = knownTops(info);
    // The same condition as the headline's core branch, so tile and headline agree on when a count
    // is known.
    const bool cores = info.neuralEngineCores > 0 || info.isAppleSilicon;
    QList<NeuralFact> facts{
        {QStringLiteral("Cores"), QStringLiteral("square.grid.3x3.fill"),
         QStringLiteral("neuralEngine"), cores ? QString::number(info.neuralEngineCores) : kDash,
         QStringLiteral("Neural processors")},
        {QStringLiteral("Peak"), QStringLiteral("bolt.fill"), QStringLiteral("amber"),
         tops ? formatTops(info.neuralEngineTOPS, locale) : QStringLiteral("—"),
         tops ? QStringLiteral("TOPS (FP16)") : QStringLiteral("Unknown")},
        {QStringLiteral("Architecture"), QStringLiteral("memorychip.fill"), QStringLiteral("cpu"),
         info.cpuBrand.isEmpty() ? QStringLiteral("arm64") : info.cpuBrand,
         info.isAppleSilicon ? QStringLiteral("Apple Silicon") : QStringLiteral("—")},
        {QStringLiteral("Energy Use"), QStringLiteral("leaf.fill"), QStringLiteral("green"),
         QStringLiteral("Low"), QStringLiteral("Far less power than CPU/GPU")},
    };
    const engine::NeuralProcessor* npu = firstProcessor(info);
    // Without a listed processor the four tiles are the whole result, and npu may be dereferenced
    // from here on.
    if (!npu)
        return facts;
    // The live figures come from this pass's read alone. Before one has returned they read "—"
    // under what the driver published when the facts were gathered; a figure the driver no
    // longer publishes reads "—" under a caption that says so.
    const bool publishesBusy =
        live ? live->busyMicroseconds.has_value() : npu->busyMicroseconds.has_value();
    const bool publishesMemory =
        live ? live->memoryBytes.has_value() : npu->memoryBytes.has_value();
    QString clockCaption = kNotPublished;
    // Without a published highest clock the caption stays at "not published", even if the live
    // read has a current clock. With one, a live 1200 gives "Highest · 1200 MHz when read", while
    // no read, no clock or a zero gives "Highest clock".
    if (npu->maxClockMHz)
        clockCaption = live && live->clockMHz && *live->clockMHz > 0
                           ? QStringLiteral("Highest · %1 MHz when read").arg(*live->clockMHz)
                           : QStringLiteral("Highest clock");
    facts.append(
        {QStringLiteral("Clock"), QStringLiteral("speedometer"), QStringLiteral("cpu"),
         npu->maxClockMHz ? QString::number(*npu->maxClockMHz) + QStringLiteral(" MHz") : kDash,
         clockCaption});
    facts.append(
        {QStringLiteral("Busy Time"), QStringLiteral("clock"), QStringLiteral("neuralEngine"),
         live && live->busyMicroseconds ? busyTimeText(*live->busyMicroseconds) : kDash,
         publishesBusy ? QStringLiteral("Running jobs since the driver started") : kNotPublished});
    facts.append(
        {QStringLiteral("Memory"), QStringLiteral("memorychip"), QStringLiteral("neuralEngine"),
         live && live->memoryBytes ? theme::formatBytes(quint64(*live->memoryBytes), units) : kDash,
         publishesMemory ? QStringLiteral("Held by its jobs") : kNotPublished});
    // The processor's node serves as the caption, so it still shows when the driver has no name.
    facts.append({QStringLiteral("Driver"), QStringLiteral("gearshape"),
                  QStringLiteral("neuralEngine"), npu->driver.isEmpty() ? kDash : npu->driver,
                  npu->node});
    return facts;
}

}  // namespace velnor::screens
