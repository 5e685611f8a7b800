#include "features/hardware/model/DeviceInfoText.h"

#include <QRegularExpression>

#include "platform/NumberText.h"
#include "theme/Formatters.h"
#include "theme/ThemePalette.h"
#include "zones/TileRules.h"

namespace velnor::screens {

namespace {
const QString kDash = QStringLiteral("—");
}

QString processorName(const engine::DeviceInfo& info) {
    return info.cpuBrand.isEmpty() ? QStringLiteral("Unknown processor") : info.cpuBrand;
}

QString headerTitle(const engine::DeviceInfo& info) {
    if (!info.title.isEmpty())
        return info.title;
    return info.modelName.isEmpty() ? info.modelIdentifier : info.modelName;
}

QString chipLine(const engine::DeviceInfo& info) {
    return processorName(info) + QStringLiteral(" · ") + QString::number(info.logicalCores) +
           QStringLiteral("-core");
}

QString shortOSVersion(const QString& version) {
    static const QRegularExpression pattern(QStringLiteral("macOS \\d+\\.\\d+(\\.\\d+)?"));
    const QRegularExpressionMatch match = pattern.match(version);
    return match.hasMatch() ? match.captured(0) : version;
}

QList<InfoRow> cpuRows(const engine::DeviceInfo& info) {
    QList<InfoRow> rows{
        {QStringLiteral("Architecture"), info.cpuArchitecture},
        {QStringLiteral("Cores"),
         QStringLiteral("%1 physical · %2 logical").arg(info.physicalCores).arg(info.logicalCores)},
    };
    if (info.hasCoreSplit())
        rows.append(
            {QStringLiteral("Layout"),
             QStringLiteral("%1 P · %2 E").arg(info.performanceCores).arg(info.efficiencyCores)});
    return rows;
}

QString gpuSubtitle(const engine::DeviceInfo& info) {
    return info.gpuNames.isEmpty() ? info.gpuLabel() : info.gpuNames.front();
}

QList<InfoRow> gpuRows(const engine::DeviceInfo& info) {
    QList<InfoRow> rows;
    if (info.isAppleSilicon) {
        rows.append({QStringLiteral("Type"), QStringLiteral("Integrated")});
        rows.append({QStringLiteral("Memory"), QStringLiteral("Unified")});
        rows.append({QStringLiteral("API"), QStringLiteral("Metal 3")});
    } else if (!info.gpuKinds.empty() && info.gpuKinds.front()) {
        rows.append({QStringLiteral("Type"), *info.gpuKinds.front() == engine::GPUKind::integrated
                                                 ? QStringLiteral("Integrated")
                                                 : QStringLiteral("Discrete")});
    }
    if (info.gpuNames.size() > 1)
        rows.append({QStringLiteral("Adapters"), QString::number(info.gpuNames.size())});
    return rows;
}

QList<InfoRow> infoPills(const engine::DeviceInfo& info, double uptimeSeconds) {
    QList<InfoRow> pills{
        {QStringLiteral("Memory"), info.memoryLabel()},
        {QStringLiteral("Uptime"), theme::formatUptime(uptimeSeconds)},
    };
    if (!info.modelIdentifier.isEmpty())
        pills.append({QStringLiteral("Identifier"), info.modelIdentifier});
    if (!info.serialNumber.isEmpty())
        pills.append({QStringLiteral("Serial"), info.serialNumber});
    return pills;
}

QString loadText(double load) {
    return platform::formatFixed(load, 2);
}

QList<InfoRow> systemCells(const engine::DeviceInfo& info, double uptimeSeconds,
                           const engine::LoadAverage& load, bool loadRead) {
    const auto loadCell = [loadRead](double value) { return loadRead ? loadText(value) : kDash; };
    QList<InfoRow> cells{
        {QStringLiteral("OS"), shortOSVersion(info.macOSVersion)},
        {QStringLiteral("Uptime"), theme::formatUptime(uptimeSeconds)},
        {QStringLiteral("Load 1 min"), loadCell(load.oneMinute)},
        {QStringLiteral("Load 5 min"), loadCell(load.fiveMinute)},
        {QStringLiteral("Load 15 min"), loadCell(load.fifteenMinute)},
    };
    for (InfoRow& cell : cells)
        if (cell.value.isEmpty())
            cell.value = kDash;
    return cells;
}

QString thermalLabel(engine::ThermalLevel level) {
    return theme::thermalWord(level);
}

QString thermalLabel(engine::ThermalLevel level, bool read) {
    return read ? thermalLabel(level) : ui::tiles::kSampling;
}

theme::ColorPair thermalColor(engine::ThermalLevel level) {
    auto fixed = [](double r, double g, double b) {
        const theme::Color c = theme::Color::fromRgb255(r, g, b);
        return theme::ColorPair(c, c);
    };
    switch (level) {
        case engine::ThermalLevel::nominal:
            return theme::batteryGreenColor();
        case engine::ThermalLevel::fair:
            return fixed(224, 165, 90);
        case engine::ThermalLevel::serious:
            return fixed(224, 132, 62);
        case engine::ThermalLevel::critical:
            return fixed(216, 123, 150);
    }
    return theme::batteryGreenColor();
}

}  // namespace velnor::screens
