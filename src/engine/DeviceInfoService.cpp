/*
 * Describes the machine for display: names, title, memory, processors and uptime, drawn from
 * platform facts. DeviceInfo::gather() makes one reading and settles the fallbacks between facts,
 * while DeviceInfoService hands that work to a worker and takes over the result when it is done.
 * Requests that arrive during a reading join it instead of starting another, and change signals go
 * out only when the new result differs. Neural processor loads follow the same pattern with a flag
 * and a waiting list of their own. Uptime is counted from an anchor on the monotonic clock, set
 * from the boot time of the latest reading. The static helpers bypass the worker and read on the
 * spot.
 */
#include "engine/DeviceInfoService.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/ModelNames.h"
#include "platform/Clock.h"
#include "platform/HardwareChanges.h"

namespace velnor::engine {

namespace {

// A vendor's name without the company form ("Dell Inc." gives "Dell").
QString shortVendor(QString vendor) {
    static const char* const kForms[] = {
        ",",      " Inc.",      " Inc",      " INC.", " Corporation",
        " Corp.", " Co., Ltd.", " Co.,Ltd.", " Ltd.", " GmbH"};
    // Passes repeat until one cuts nothing, since removing one form can bare another: "Acme Corp.,
    // Inc." loses " Inc.", then the comma, then " Corp.", leaving "Acme".
    bool cut = true;
    while (cut) {
        cut = false;
        for (const char* form : kForms) {
            const QString f = QString::fromLatin1(form);
            // The strict size test keeps a name that is nothing but a form from being cut to an
            // empty string.
            if (vendor.size() > f.size() && vendor.endsWith(f, Qt::CaseInsensitive)) {
                vendor.chop(f.size());
                vendor = vendor.trimmed();
                cut = true;
            }
        }
    }
    return vendor;
}

// "Vendor Product", or the product alone when it names its vendor already.
QString withVendor(const std::optional<QString>& vendor, const QString& product) {
    // The comparison uses the shortened vendor, so "Dell Inc." with "Dell XPS 13" gives "Dell XPS
    // 13" and not a doubled name.
    const QString maker = vendor ? shortVendor(*vendor) : QString();
    if (maker.isEmpty() || product.startsWith(maker, Qt::CaseInsensitive))
        return product;
    return maker + u' ' + product;
}

// The table's name, a guess from the brand for Mac identifiers the table lacks (asking about the
// battery only then), else the identifier itself.
QString marketingNameOf(const QString& identifier, const QString& brand,
                        const std::function<bool()>& hasInternalBattery) {
    if (auto name = lookupModelName(identifier))
        return *name;
    // The prefix test is case-sensitive, so an identifier like "iMac21,1" gets no guess and comes
    // back unchanged when the table lacks it.
    if (identifier.startsWith(u"Mac") && identifier.contains(u',') && !brand.isEmpty())
        return DeviceInfo::guessMarketingName(brand, hasInternalBattery());
    return identifier;
}

}  // namespace

// Pins the boot moment to the monotonic clock once for each new boot time. While the boot time
// stays the same the anchor is kept, so later steps of the wall clock do not move the uptime. A
// missing or invalid boot time drops the anchor.
void Uptime::follow(const std::optional<QDateTime>& bootTime, const platform::Clock& clock) {
    if (bootTime == bootTime_ && bootAt_)
        return;
    bootTime_ = bootTime;
    bootAt_.reset();
    if (!bootTime || !bootTime->isValid())
        return;
    // A boot time ahead of the wall clock counts as zero elapsed, which keeps the anchor out of
    // the future. Booted 90 s ago with the monotonic clock at 500 s, the anchor is 410 s, and ten
    // seconds later seconds() gives 100.
    const qint64 sinceBoot = std::max<qint64>(0, bootTime->msecsTo(clock.now()));
    bootAt_ = clock.monotonic() - std::chrono::milliseconds(sinceBoot);
}

double Uptime::seconds(const platform::Clock& clock) const {
    if (!bootAt_)
        return 0;
    return std::max(0.0, std::chrono::duration<double>(clock.monotonic() - *bootAt_).count());
}

// The exact byte count wins, then the gigabyte figure, then the kernel's total. The gigabytes are
// taken as 2^30 bytes, so 16 gives 17179869184, and the 1e9 bound keeps the product within 64
// bits.
uint64_t DeviceInfo::memoryTotalBytes(uint64_t kernelTotal) const {
    if (memoryBytes > 0)
        return memoryBytes;
    if (std::isfinite(memoryGB) && memoryGB > 0 && memoryGB < 1e9)
        return static_cast<uint64_t>(memoryGB * 1073741824.0);
    return kernelTotal;
}

QString DeviceInfo::memoryLabel() const {
    // Below 1e15 GB the whole part fits a 64-bit integer with room to spare.
    if (!std::isfinite(memoryGB) || memoryGB < 1 || memoryGB >= 1e15)
        return QStringLiteral("—");
    // The cast drops the fraction: 15.9 is shown as "15 GB".
    return QString::number(static_cast<int64_t>(memoryGB)) + QStringLiteral(" GB");
}

QString DeviceInfo::gpuLabel() const {
    return gpuNames.isEmpty() ? QStringLiteral("Unknown") : gpuNames.front();
}

// The name and the identifier are both searched in lower case. A MacBook matches none of the
// tests, because "macbook pro" does not contain "mac pro", and so takes its symbol from the
// chassis type, as other computers do.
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

// An unknown chassis type counts as not portable.
bool DeviceInfo::isPortableChassis(std::optional<int> chassisType) {
    // Portable, laptop, notebook, sub-notebook, tablet, convertible, detachable.
    static constexpr int kPortable[] = {8, 9, 10, 14, 30, 31, 32};
    return chassisType && std::find(std::begin(kPortable), std::end(kPortable), *chassisType) !=
                              std::end(kPortable);
}

// The battery separates laptops from desktops and the chip's tier picks the model within each.
// "Apple M2 Max" gives "MacBook Pro (M2 Max)" with a battery and "Mac Studio (M2 Max)" without;
// plain "Apple M2" gives "MacBook Air (M2)" or "Mac mini (M2)".
QString DeviceInfo::guessMarketingName(const QString& brand, bool hasInternalBattery) {
    QString chip = brand;
    // The trailing space is part of the match, so a bare "Apple" survives to be caught by the
    // check below.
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
    hasNeuralEngine = isAppleSilicon || !neuralProcessors.empty();
    // A neural processor the kernel lists tells its name; its cores and peak rate are not
    // published, so they keep their empty values.
    if (!isAppleSilicon && !neuralProcessors.empty())
        neuralEngineGeneration = neuralProcessors.front().name;
}

DeviceInfo DeviceInfo::gather(const QString& root) {
    // The temporary source lives until the whole expression ends, so the reference stays valid
    // during the read.
    return gather(*platform::makeDeviceFacts(root));
}

DeviceInfo DeviceInfo::gather(platform::DeviceFacts& source) {
    platform::HardwareFacts facts = source.read();
    DeviceInfo info;

    const QString machine = facts.machine.value_or(QString());
    const QString& vendor = facts.cpuVendor;
    // "GenuineIntel" and "x86_64" give "GenuineIntel (x86_64)"; when one is empty the other stands
    // alone, without brackets.
    info.cpuArchitecture = vendor.isEmpty()    ? machine
                           : machine.isEmpty() ? vendor
                                               : vendor + QStringLiteral(" (") + machine + u')';

    // Settled before the model name, whose guess is built from this brand.
    if (facts.cpuBrand)
        info.cpuBrand = *facts.cpuBrand;
    else if (!machine.isEmpty())
        info.cpuBrand = machine;
    else
        info.cpuBrand = QStringLiteral("Apple");

    info.modelIdentifier = facts.modelIdentifier.value_or(QString());
    info.modelName = marketingNameOf(info.modelIdentifier, info.cpuBrand,
                                     [&facts] { return facts.hasInternalBattery; });
    // marketingNameOf() returns the identifier itself when it finds nothing better, so only a name
    // that differs is worth a title. After that the title falls back to the identifier with its
    // vendor, the board, the host name and at last the system name.
    if (!info.modelName.isEmpty() && info.modelName != info.modelIdentifier)
        info.title = info.modelName;  // a model the table knows
    else if (!info.modelIdentifier.isEmpty())
        info.title = withVendor(facts.systemVendor, info.modelIdentifier);
    else if (facts.boardName)
        info.title = withVendor(facts.boardVendor, *facts.boardName);
    else if (!facts.hostName.isEmpty())
        info.title = facts.hostName;
    else
        info.title = facts.systemName;

    info.logicalCores = facts.logicalCores;
    info.physicalCores = facts.physicalCores;
    info.performanceCores = facts.performanceCores;
    info.efficiencyCores = facts.efficiencyCores;
    info.memoryGB = facts.memoryGB;
    info.memoryBytes = facts.memoryBytes;
    info.memoryInstalled = facts.memoryInstalled;
    info.macOSVersion = facts.systemName;
    info.serialNumber = facts.serialNumber;
    info.bootTime = facts.bootTime;
    info.gpuNames = std::move(facts.gpuNames);
    info.gpuKinds = std::move(facts.gpuKinds);
    info.chassisType = facts.chassisType;
    info.neuralProcessors = std::move(facts.neuralProcessors);
    info.specs = std::move(facts.specs);
    // Has to follow the move of neuralProcessors above, which it reads.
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

// Stays 0 until a refresh has delivered a valid boot time.
double DeviceInfoService::uptimeSeconds() const {
    return uptime_.seconds(clock_);
}

// Starts a reading unless one is under way, in which case the callback waits for that one's
// result. Callbacks run whether or not anything changed.
void DeviceInfoService::refresh(std::function<void()> done) {
    if (done)
        waiting_.push_back(std::move(done));
    if (gathering_)
        return;
    gathering_ = true;
    auto result = std::make_shared<DeviceInfo>();
    // The job captures the shared facts and result but not this, so the reading itself touches no
    // member of the service.
    worker_.run([facts = facts_, result] { *result = DeviceInfo::gather(*facts); }, this,
                [this, result] {
                    // Cleared before the signal and the callbacks, so that a refresh() made from
                    // one of them starts a new reading instead of waiting on this finished one.
                    gathering_ = false;
                    const bool changed = !(info_ == *result);
                    info_ = std::move(*result);
                    // Done before the signal, so that a slot asking for the uptime gets one that
                    // matches the new info.
                    uptime_.follow(info_.bootTime, clock_);
                    if (changed)
                        emit infoChanged();
                    // The list is moved out first because a callback may call refresh() and append
                    // to waiting_, which would invalidate the loop's iterators.
                    auto callbacks = std::move(waiting_);
                    waiting_.clear();
                    for (auto& callback : callbacks)
                        callback();
                });
}

void DeviceInfoService::readNeuralLoads(QObject* context, std::function<void()> done) {
    if (done) {
        QPointer<QObject> guard(context);
        // A QPointer is null both when no context was given and when the context has died. This
        // flag tells them apart: without a context the callback always runs, with one it is
        // dropped once the object is gone.
        const bool guarded = context != nullptr;
        waitingForLoads_.push_back([guard, guarded, done = std::move(done)] {
            if (!guarded || guard)
                done();
        });
    }
    if (readingLoads_)
        return;
    // Separate from gathering_, so a load reading neither waits for a refresh nor holds one back.
    readingLoads_ = true;
    auto result = std::make_shared<NeuralProcessorLoads>();
    worker_.run([facts = facts_, result] { *result = facts->neuralProcessorLoads(); }, this,
                [this, result] {
                    readingLoads_ = false;
                    const bool changed = neuralLoads_ != *result;
                    neuralLoads_ = std::move(*result);
                    if (changed)
                        emit neuralLoadsChanged();
                    // Moved out for the same reason as in refresh(): a callback may ask for
                    // another reading.
                    auto callbacks = std::move(waitingForLoads_);
                    waitingForLoads_.clear();
                    for (auto& callback : callbacks)
                        callback();
                });
}

// Each change cancels the pending refresh and starts the delay again, so a burst of events leads
// to one refresh, kSettleTime after the last. The scheduler is kept as a bare pointer and must
// stay alive as long as changes can arrive.
void DeviceInfoService::followHardwareChanges(platform::HardwareChangeWatch& watch,
                                              platform::Scheduler& scheduler) {
    scheduler_ = &scheduler;
    connect(&watch, &platform::HardwareChangeWatch::changed, this, [this] {
        if (settleTask_)
            scheduler_->cancel(settleTask_);
        settleTask_ = scheduler_->after(kSettleTime, this, [this] {
            // The task has fired, so its handle is dropped; 0 means nothing is pending to cancel.
            settleTask_ = 0;
            refresh();
        });
    });
}

// Answers three sysctl names from the device facts and gives nothing for others. Each call builds
// its own source and reads only the fact asked for.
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
    // The battery is looked up only if marketingNameOf() falls back to a guess; capturing root by
    // reference is fine, as the function is used only within this call.
    return marketingNameOf(identifier, brand, [&root] { return hasInternalBattery(root); });
}

bool DeviceInfoService::hasInternalBattery(const QString& root) {
    return platform::makeDeviceFacts(root)->hasInternalBattery();
}

// Without a board name there is no title; without a vendor the board name stands alone.
std::optional<QString> DeviceInfoService::boardTitle(const QString& root) {
    const auto facts = platform::makeDeviceFacts(root);
    const std::optional<QString> board = facts->boardName();
    if (!board)
        return std::nullopt;
    return withVendor(facts->boardVendor(), *board);
}

}  // namespace velnor::engine
