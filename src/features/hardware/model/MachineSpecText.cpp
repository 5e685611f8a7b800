/*
 * Turns the gathered facts about a machine into titled cards of label and value rows.
 * techSpecGroups first asks the catalogue whether it knows the model and otherwise calls
 * machineSpecGroups, which runs one add function per card over a shared list. Each of those fills
 * a GroupBuilder, which drops empty values and then empty cards, so an unknown fact can be passed
 * on as an empty string. The text functions below them turn raw numbers and kinds into words and
 * keep no state.
 */
#include "features/hardware/model/MachineSpecText.h"

#include <QUuid>

#include "platform/NumberText.h"
#include "theme/Formatters.h"

namespace velnor::screens {

namespace {

const QString kSeparator = QStringLiteral(" · ");

// A figure with up to `decimals` fraction digits, trailing zeros dropped ("3.80" gives "3.8").
QString trimmedFixed(double value, int decimals) {
    QString text = platform::formatFixed(value, decimals);
    // Zeros may be cut only behind a decimal point: "10" has to stay "10". With a point, "4.00"
    // loses its zeros to become "4.", and the test after the loop removes the point left over.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

// Builds one card, dropping rows whose value is empty.
class GroupBuilder {
public:
    explicit GroupBuilder(const QString& category) { group_.category = category; }
    // An empty value means an unknown fact, and the row is silently left out. Callers that add a
    // prefix or a unit must therefore test the raw value first, since " Wh" alone would count as a
    // value.
    void add(const QString& label, const QString& value) {
        if (!value.isEmpty())
            group_.items.append({label, value});
    }
    // Call this last and once: it moves the card out of the builder, so rows added afterwards
    // would not reach the list. A card without rows leaves the list untouched.
    void addTo(QList<SpecGroup>& groups) {
        if (group_.items.isEmpty())
            return;
        // The id is random, so the same card gets a different one each time the list is built; it
        // can't be used to recognise a card across two builds.
        group_.id = QUuid::createUuid();
        groups.append(std::move(group_));
    }

private:
    SpecGroup group_;
};

// Skips empty parts before joining, so no separator is left dangling. When all parts are empty the
// result is empty too, and GroupBuilder::add then drops the row.
QString joined(const QStringList& parts) {
    QStringList present;
    for (const QString& p : parts)
        if (!p.isEmpty())
            present.append(p);
    return present.join(kSeparator);
}

// A count of zero or less is taken as unknown and left out. 8 and 16 give "8 cores · 16 threads",
// 1 and 0 give "1 core", and two unknown counts give an empty text, which removes the row.
QString coresText(const engine::DeviceInfo& info) {
    QStringList parts;
    if (info.physicalCores > 0)
        parts.append(
            QStringLiteral("%1 %2")
                .arg(info.physicalCores)
                .arg(info.physicalCores == 1 ? QStringLiteral("core") : QStringLiteral("cores")));
    if (info.logicalCores > 0)
        parts.append(QStringLiteral("%1 %2")
                         .arg(info.logicalCores)
                         .arg(info.logicalCores == 1 ? QStringLiteral("thread")
                                                     : QStringLiteral("threads")));
    return parts.join(kSeparator);
}

void addProcessor(const engine::DeviceInfo& info, QList<SpecGroup>& groups) {
    const platform::ProcessorSpecs& cpu = info.specs.processor;
    GroupBuilder g(QStringLiteral("Processor"));
    g.add(QStringLiteral("Model"), info.cpuBrand);
    g.add(QStringLiteral("Cores"), coresText(info));
    // Both counts must be known: a processor with one kind of core has no layout to tell, and the
    // row would otherwise show a zero.
    if (info.performanceCores > 0 && info.efficiencyCores > 0)
        g.add(QStringLiteral("Core Layout"), QStringLiteral("%1 performance · %2 efficiency")
                                                 .arg(info.performanceCores)
                                                 .arg(info.efficiencyCores));
    if (cpu.baseClockMHz)
        g.add(QStringLiteral("Base Clock"), clockText(*cpu.baseClockMHz));
    // A highest clock equal to the base clock would repeat the row above, so it is skipped. With a
    // base of 3800, a highest of 5000 is shown as boost, while 3000 is shown as maximum.
    if (cpu.maxClockMHz && (!cpu.baseClockMHz || *cpu.maxClockMHz != *cpu.baseClockMHz)) {
        // Above the base clock the highest one is the boost clock; without a base it is only
        // the highest.
        const bool boost = cpu.baseClockMHz && *cpu.maxClockMHz > *cpu.baseClockMHz;
        g.add(boost ? QStringLiteral("Boost Clock") : QStringLiteral("Maximum Clock"),
              clockText(*cpu.maxClockMHz));
    }
    // The two halves of the first-level cache are separate optional facts sharing one row. If
    // neither is known the join is empty and the row goes away.
    QStringList l1;
    if (cpu.l1DataBytes)
        l1.append(cacheText(*cpu.l1DataBytes) + QStringLiteral(" data"));
    if (cpu.l1InstructionBytes)
        l1.append(cacheText(*cpu.l1InstructionBytes) + QStringLiteral(" instruction"));
    g.add(QStringLiteral("L1 Cache"), l1.join(kSeparator));
    if (cpu.l2Bytes)
        g.add(QStringLiteral("L2 Cache"), cacheText(*cpu.l2Bytes));
    if (cpu.l3Bytes)
        g.add(QStringLiteral("L3 Cache"), cacheText(*cpu.l3Bytes));
    if (cpu.x86Level)
        g.add(QStringLiteral("Instruction Set"), QStringLiteral("x86-64-v%1").arg(*cpu.x86Level));
    g.addTo(groups);
}

void addMemory(const engine::DeviceInfo& info, QList<SpecGroup>& groups, theme::ByteUnits units) {
    GroupBuilder g(QStringLiteral("Memory"));
    const uint64_t total = info.memoryTotalBytes();
    if (total > 0)
        g.add(info.memoryInstalled ? QStringLiteral("Installed") : QStringLiteral("Total"),
              theme::formatMemoryTotal(total, units));
    g.add(QStringLiteral("Type"), info.specs.memory.type);
    if (info.specs.memory.modules > 0)
        g.add(QStringLiteral("Modules"), QString::number(info.specs.memory.modules));
    g.addTo(groups);
}

void addStorage(const engine::DeviceInfo& info, QList<SpecGroup>& groups, theme::ByteUnits units) {
    GroupBuilder g(QStringLiteral("Storage"));
    // Rows are labelled by kind, so two drives of the same kind produce two rows with the same
    // label; labels are not unique within a card.
    for (const platform::StorageDevice& drive : info.specs.storage)
        g.add(storageKindText(drive.kind),
              joined({drive.model, theme::formatBytes(quint64(drive.bytes), units)}));
    g.addTo(groups);
}

void addGraphics(const engine::DeviceInfo& info, QList<SpecGroup>& groups, theme::ByteUnits units) {
    GroupBuilder g(QStringLiteral("Graphics"));
    const auto& adapters = info.specs.graphics;
    // Numbers follow the position in the list, starting at 1, and a lone adapter gets no number.
    // An adapter with nothing to show loses its row but still uses up its number, so the others
    // keep theirs.
    for (size_t i = 0; i < adapters.size(); ++i) {
        const platform::GraphicsAdapter& a = adapters[i];
        const QString label =
            adapters.size() == 1 ? QStringLiteral("GPU") : QStringLiteral("GPU %1").arg(i + 1);
        g.add(label, joined({a.name, a.driver,
                             a.memoryBytes ? theme::formatBytes(quint64(*a.memoryBytes), units)
                                           : QString()}));
    }
    g.addTo(groups);
}

// An unknown kind gives an empty text, which joined leaves out, so the row starts with the model
// instead.
QString networkKindText(platform::NetworkKind kind) {
    switch (kind) {
        case platform::NetworkKind::ethernet:
            return QStringLiteral("Ethernet");
        case platform::NetworkKind::wifi:
            return QStringLiteral("Wi-Fi");
        case platform::NetworkKind::cellular:
            return QStringLiteral("Cellular");
        case platform::NetworkKind::unknown:
            break;
    }
    return {};
}

void addNetwork(const engine::DeviceInfo& info, QList<SpecGroup>& groups) {
    GroupBuilder g(QStringLiteral("Network"));
    for (const platform::NetworkAdapter& n : info.specs.network)
        g.add(n.interface, joined({networkKindText(n.kind), n.model, n.driver,
                                   n.linkMbps ? linkSpeedText(*n.linkMbps) : QString()}));
    g.addTo(groups);
}

void addBattery(const engine::DeviceInfo& info, QList<SpecGroup>& groups) {
    // The whole battery record is optional; this return must stay ahead of the dereference below.
    if (!info.specs.battery)
        return;
    const platform::BatterySpecs& b = *info.specs.battery;
    GroupBuilder g(QStringLiteral("Battery"));
    if (b.designWattHours)
        g.add(QStringLiteral("Design Capacity"),
              platform::formatFixed(*b.designWattHours, 1) + QStringLiteral(" Wh"));
    g.add(QStringLiteral("Chemistry"), b.chemistry);
    g.add(QStringLiteral("Manufacturer"), b.manufacturer);
    g.addTo(groups);
}

void addFirmware(const engine::DeviceInfo& info, QList<SpecGroup>& groups) {
    const platform::FirmwareSpecs& f = info.specs.firmware;
    GroupBuilder g(QStringLiteral("Firmware"));
    g.add(QStringLiteral("Vendor"), f.vendor);
    g.add(QStringLiteral("Version"), f.version);
    g.add(QStringLiteral("Date"), f.date);
    g.addTo(groups);
}

void addSoftware(const engine::DeviceInfo& info, QList<SpecGroup>& groups) {
    GroupBuilder g(QStringLiteral("Software"));
    g.add(QStringLiteral("Operating System"), info.macOSVersion);
    // Tested here because the prefix would make even an empty kernel version look like a value to
    // add.
    if (!info.specs.kernel.isEmpty())
        g.add(QStringLiteral("Kernel"), QStringLiteral("Linux ") + info.specs.kernel);
    g.addTo(groups);
}

}  // namespace

QString clockText(int64_t megahertz) {
    if (megahertz < 1000)
        return QString::number(megahertz) + QStringLiteral(" MHz");
    return trimmedFixed(static_cast<double>(megahertz) / 1000.0, 2) + QStringLiteral(" GHz");
}

// Both units are powers of 1024. 1310720 bytes are 1.25 times 1048576, giving "1.25 MB"; 49152
// bytes are below that limit and give 48.0, shown as "48 KB".
QString cacheText(uint64_t bytes) {
    constexpr uint64_t kMiB = 1024 * 1024;
    if (bytes >= kMiB)
        return trimmedFixed(static_cast<double>(bytes) / kMiB, 2) + QStringLiteral(" MB");
    return trimmedFixed(static_cast<double>(bytes) / 1024.0, 1) + QStringLiteral(" KB");
}

// Steps by 1000, not 1024: 2500 gives "2.5 Gb/s" and 1000 gives "1 Gb/s".
QString linkSpeedText(int64_t megabitsPerSecond) {
    if (megabitsPerSecond < 1000)
        return QString::number(megabitsPerSecond) + QStringLiteral(" Mb/s");
    return trimmedFixed(static_cast<double>(megabitsPerSecond) / 1000.0, 1) +
           QStringLiteral(" Gb/s");
}

QString storageKindText(platform::StorageKind kind) {
    switch (kind) {
        case platform::StorageKind::nvme:
            return QStringLiteral("NVMe");
        case platform::StorageKind::ssd:
            return QStringLiteral("SSD");
        case platform::StorageKind::hdd:
            return QStringLiteral("HDD");
        case platform::StorageKind::removable:
            return QStringLiteral("Removable");
        case platform::StorageKind::unknown:
            break;
    }
    // Reached by the unknown kind and by a value outside the enumeration, so the label of a
    // storage row is never empty.
    return QStringLiteral("Drive");
}

// The order of these calls is the order of the cards in the result.
QList<SpecGroup> machineSpecGroups(const engine::DeviceInfo& info, theme::ByteUnits units) {
    QList<SpecGroup> groups;
    addProcessor(info, groups);
    addMemory(info, groups, units);
    addStorage(info, groups, units);
    addGraphics(info, groups, units);
    addNetwork(info, groups);
    addBattery(info, groups);
    addFirmware(info, groups);
    addSoftware(info, groups);
    return groups;
}

QList<SpecGroup> techSpecGroups(const engine::DeviceInfo& info, bool hasBattery,
                                theme::ByteUnits units) {
    // The catalogue compares name and brand with lower-case words, so both are lowered here. The
    // identifier keeps its case, because it is matched against spellings such as "iMac".
    const QString name = info.modelName.toLower();
    const QString brand = info.cpuBrand.toLower();
    // Both calls must get the same four arguments: the answer of the first vouches for the second
    // finding real cards and not the generic ones.
    if (catalogueKnowsModel(name, info.modelIdentifier, brand, hasBattery))
        return specGroups(name, info.modelIdentifier, brand, hasBattery);
    return machineSpecGroups(info, units);
}

}  // namespace velnor::screens
