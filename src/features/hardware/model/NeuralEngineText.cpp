#include "features/hardware/model/NeuralEngineText.h"

#include <cmath>

namespace velnor::screens {

namespace {
bool knownTops(const engine::DeviceInfo& info) {
    return std::isfinite(info.neuralEngineTOPS) && info.neuralEngineTOPS > 0;
}
}  // namespace

QString formatTops(double tops, const QLocale& locale) {
    if (!std::isfinite(tops))
        return QStringLiteral("—");
    return locale.toString(tops, 'f', tops < 100 ? 1 : 0);
}

QString neuralHeadlineValue(const engine::DeviceInfo& info, const QLocale& locale) {
    if (knownTops(info))
        return formatTops(info.neuralEngineTOPS, locale);
    return QString::number(info.neuralEngineCores);
}

QString neuralHeadlineUnit(const engine::DeviceInfo& info) {
    return knownTops(info) ? QStringLiteral("TOPS") : QStringLiteral("cores");
}

QString neuralSummaryLine(const engine::DeviceInfo& info) {
    QStringList parts;
    if (!info.neuralEngineGeneration.isEmpty())
        parts.append(info.neuralEngineGeneration);
    if (info.neuralEngineCores > 0 && knownTops(info))
        parts.append(QString::number(info.neuralEngineCores) + QStringLiteral(" cores"));
    parts.append(QStringLiteral("Dedicated silicon for on-device machine learning"));
    return parts.join(QStringLiteral(" · "));
}

QList<NeuralFact> neuralFacts(const engine::DeviceInfo& info, const QLocale& locale) {
    const bool tops = knownTops(info);
    return {
        {QStringLiteral("Cores"), QStringLiteral("square.grid.3x3.fill"),
         QStringLiteral("neuralEngine"), QString::number(info.neuralEngineCores),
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
}

}  // namespace velnor::screens
