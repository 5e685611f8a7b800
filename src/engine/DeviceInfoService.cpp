#include "engine/DeviceInfoService.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/ModelNames.h"
#include "platform/Clock.h"

namespace velnor::engine {

namespace {

// The table's name, a guess from the brand for Mac identifiers the table lacks (asking about the
// battery only then), else the identifier itself.
QString marketingNameOf(const QString& identifier, const QString& brand,
                        const std::function<bool()>& hasInternalBattery) {
    if (auto name = lookupModelName(identifier))
        return *name;
    if (identifier.startsWith(u"Mac") && identifier.contains(u',') && !brand.isEmpty())
        return DeviceInfo::guessMarketingName(brand, hasInternalBattery());
    return identifier;
}

}  // namespace

double DeviceInfo::uptimeSeconds(const QDateTime& now) const {
    if (!bootTime || !bootTime->isValid())
        return 0;
    return std::max(0.0, static_cast<double>(bootTime->msecsTo(now)) / 1000.0);
}

QString DeviceInfo::memoryLabel() const {
    if (!std::isfinite(memoryGB) || memoryGB < 1.0)
        return QStringLiteral("—");
    return QString::number(static_cast<qint64>(std::trunc(memoryGB))) + QStringLiteral(" GB");
}

QString DeviceInfo::gpuLabel() const {
    return gpuNames.isEmpty() ? QStringLiteral("Unknown") : gpuNames.front();
}

QString DeviceInfo::symbolName() const {
    const QString name = modelName.toLower();
    const QString id = modelIdentifier.toLower();
    if (name.contains(u"mac mini") || id.contains(u"macmini"))
        return QStringLiteral("macmini");
    if (name.contains(u"mac pro") || id.contains(u"macpro"))
        return QStringLiteral("macpro.gen3");
    if (name.contains(u"imac") || id.contains(u"imac"))
        return QStringLiteral("desktopcomputer");
    if (name.contains(u"mac studio"))
        return QStringLiteral("macstudio");
    if (name.contains(u"iphone") || id.startsWith(u"iphone"))
        return QStringLiteral("iphone");
    if (name.contains(u"ipad") || id.startsWith(u"ipad"))
        return QStringLiteral("ipad");
    return isPortableChassis(chassisType) ? QStringLiteral("laptopcomputer")
                                          : QStringLiteral("desktopcomputer");
}

bool DeviceInfo::isPortableChassis(std::optional<int> chassisType) {
    // Portable, laptop, notebook, sub-notebook, tablet, convertible, detachable.
    static constexpr int kPortable[] = {8, 9, 10, 14, 30, 31, 32};
    return chassisType && std::find(std::begin(kPortable), std::end(kPortable), *chassisType) !=
                              std::end(kPortable);
}

QString DeviceInfo::guessMarketingName(const QString& brand, bool hasInternalBattery) {
    QString chip = brand;
    chip.remove(QStringLiteral("Apple "));
    qsizetype begin = 0, end = chip.size();
    while (begin < end && (chip[begin] == u' ' || chip[begin] == u'\t'))
        ++begin;
    while (end > begin && (chip[end - 1] == u' ' || chip[end - 1] == u'\t'))
        --end;
    chip = chip.mid(begin, end - begin);
    // A brand of "Apple" alone names no chip.
    if (chip.isEmpty() || chip == u"Apple")
        chip = QStringLiteral("Apple Silicon");

    const QString lower = brand.toLower();
    const bool ultra = lower.contains(u"ultra");
    const bool max = lower.contains(u"max");
    if (hasInternalBattery) {
        const bool pro = lower.contains(u" pro") || lower.endsWith(u"pro");
        return (pro || max ? QStringLiteral("MacBook Pro (") : QStringLiteral("MacBook Air (")) +
               chip + u')';
    }
    return (ultra || max ? QStringLiteral("Mac Studio (") : QStringLiteral("Mac mini (")) + chip +
           u')';
}

void DeviceInfo::fillNeuralEngine() {
    hasNeuralEngine = isAppleSilicon;
    // No Neural Engine outside Apple silicon: the remaining facts keep their empty values.
}

DeviceInfo DeviceInfo::gather(const QString& root) {
    return gather(*platform::makeDeviceFacts(root));
}

DeviceInfo DeviceInfo::gather(platform::DeviceFacts& source) {
    platform::HardwareFacts facts = source.read();
    DeviceInfo info;

    const QString machine = facts.machine.value_or(QString());
    const QString& vendor = facts.cpuVendor;
    info.cpuArchitecture = vendor.isEmpty()    ? machine
                           : machine.isEmpty() ? vendor
                                               : vendor + QStringLiteral(" (") + machine + u')';

    if (facts.cpuBrand)
        info.cpuBrand = *facts.cpuBrand;
    else if (!machine.isEmpty())
        info.cpuBrand = machine;
    else
        info.cpuBrand = QStringLiteral("Apple");

    info.modelIdentifier = facts.modelIdentifier.value_or(QStringLiteral("Unknown"));
    info.modelName = marketingNameOf(info.modelIdentifier, info.cpuBrand,
                                     [&facts] { return facts.hasInternalBattery; });

    info.logicalCores = facts.logicalCores;
    info.physicalCores = facts.physicalCores;
    info.performanceCores = facts.performanceCores;
    info.efficiencyCores = facts.efficiencyCores;
    info.memoryGB = facts.memoryGB;
    info.macOSVersion = facts.systemName;
    info.serialNumber = facts.serialNumber;
    info.bootTime = facts.bootTime;
    info.gpuNames = std::move(facts.gpuNames);
    info.gpuKinds = std::move(facts.gpuKinds);
    info.chassisType = facts.chassisType;
    info.fillNeuralEngine();
    return info;
}

DeviceInfoService::DeviceInfoService(const QString& root, platform::Clock& clock,
                                     platform::Worker& worker, QObject* parent)
    : DeviceInfoService(platform::makeDeviceFacts(root), clock, worker, parent) {}

DeviceInfoService::DeviceInfoService(std::shared_ptr<platform::DeviceFacts> facts,
                                     platform::Clock& clock, platform::Worker& worker,
                                     QObject* parent)
    : QObject(parent), facts_(std::move(facts)), clock_(clock), worker_(worker) {}

double DeviceInfoService::uptimeSeconds() const {
    return info_.uptimeSeconds(clock_.now());
}

void DeviceInfoService::refresh(std::function<void()> done) {
    if (done)
        waiting_.push_back(std::move(done));
    if (gathering_)
        return;
    gathering_ = true;
    auto result = std::make_shared<DeviceInfo>();
    worker_.run([facts = facts_, result] { *result = DeviceInfo::gather(*facts); }, this,
                [this, result] {
                    gathering_ = false;
                    const bool changed = !(info_ == *result);
                    info_ = std::move(*result);
                    if (changed)
                        emit infoChanged();
                    auto callbacks = std::move(waiting_);
                    waiting_.clear();
                    for (auto& callback : callbacks)
                        callback();
                });
}

std::optional<QString> DeviceInfoService::sysctlString(const QString& name, const QString& root) {
    const auto facts = platform::makeDeviceFacts(root);
    if (name == u"hw.model")
        return facts->modelIdentifier();
    if (name == u"machdep.cpu.brand_string")
        return facts->cpuBrand();
    if (name == u"hw.machine")
        return facts->machine();
    return std::nullopt;
}

QString DeviceInfoService::marketingName(const QString& identifier, const QString& brand,
                                         const QString& root) {
    return marketingNameOf(identifier, brand, [&root] { return hasInternalBattery(root); });
}

bool DeviceInfoService::hasInternalBattery(const QString& root) {
    return platform::makeDeviceFacts(root)->hasInternalBattery();
}

}  // namespace velnor::engine
