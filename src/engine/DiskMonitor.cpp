/*
 * Turns the mount table into the list of volumes to show. sample() filters the mounts, keeps one
 * per device, asks for their usage in a single statAll() call, then builds and sorts the entries;
 * a mount without a usable figure drops out on the way. The volume source supplies mounts, labels
 * and the host name, while statFs_ lives across calls and answers skippedMountPoints().
 */
#include "engine/DiskMonitor.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <map>

namespace velnor::engine {

namespace {

using platform::MountEntry;

// Of two mounts of one device, the one that stands for the volume: "/" always, else a mount of
// the whole file system over a bind of one of its folders, else the earlier one.
bool isBetterMount(const MountEntry& candidate, const MountEntry& kept) {
    // Checked first, so a second mount at "/" does not displace the one already kept.
    if (kept.mountPoint == "/")
        return false;
    if (candidate.mountPoint == "/")
        return true;
    // If the kept mount shows only the folder /docs of its file system and the candidate shows all
    // of it, the candidate wins; two whole mounts give false, which keeps the earlier one.
    return candidate.root == "/" && kept.root != "/";
}

// 2^52 blocks of 4096 bytes make 2^64, one more than fits, and give UINT64_MAX instead of wrapping
// to 0.
uint64_t saturatingProduct(uint64_t a, uint64_t b) {
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

QString lastComponent(const std::string& path) {
    std::string_view view(path);
    // Leaves at least one character, so "/" stays "/"; "/media/usb/" loses its last slash here and
    // comes out as "usb".
    while (view.size() > 1 && view.back() == '/')
        view.remove_suffix(1);
    const size_t slash = view.rfind('/');
    if (slash != std::string_view::npos && view.size() > 1)
        view.remove_prefix(slash + 1);
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

}  // namespace

DiskMonitor::DiskMonitor(const QString& root, platform::StatFsFunction statFs,
                         const platform::Clock& clock, platform::DeadlineStatFs::Timing timing)
    : DiskMonitor(platform::makeMountedVolumes(root), std::move(statFs), clock, timing) {}

// volumes_ is declared before statFs_ and so is initialised first. The default reader has to come
// from the member, because the parameter has been moved from by then; `volumes` must not be null.
DiskMonitor::DiskMonitor(std::unique_ptr<platform::MountedVolumes> volumes,
                         platform::StatFsFunction statFs, const platform::Clock& clock,
                         platform::DeadlineStatFs::Timing timing)
    : volumes_(std::move(volumes)),
      statFs_(statFs ? std::move(statFs) : volumes_->statFs(), clock, timing) {}

DiskMonitor::~DiskMonitor() = default;

DiskStats DiskMonitor::sample() {
    std::lock_guard lock(mutex_);
    std::optional<std::vector<MountEntry>> mounts = volumes_->mounts();
    if (!mounts)
        return DiskStats::empty();

    // One entry per device, in table order.
    std::vector<MountEntry> volumes;
    std::map<std::pair<uint32_t, uint32_t>, size_t> byDevice;
    for (MountEntry& entry : *mounts) {
        if (!volumes_->isUserVolume(entry))
            continue;
        const auto key = std::make_pair(entry.major, entry.minor);
        // The map holds positions, not pointers, because push_back may move the elements. For a
        // device seen before, emplace changes nothing and `it` leads to the mount kept so far,
        // whose slot a better mount takes over.
        auto [it, inserted] = byDevice.emplace(key, volumes.size());
        if (inserted) {
            volumes.push_back(std::move(entry));
        } else if (isBetterMount(entry, volumes[it->second])) {
            volumes[it->second] = std::move(entry);
        }
    }
    if (volumes.empty())
        return DiskStats::empty();

    std::vector<std::string> mountPoints;
    mountPoints.reserve(volumes.size());
    for (const MountEntry& entry : volumes)
        mountPoints.push_back(entry.mountPoint);
    const auto usages = statFs_.statAll(mountPoints);

    volumes_->loadLabels();
    std::optional<QString> hostName;

    DiskStats stats;
    stats.volumes.reserve(volumes.size());
    for (size_t i = 0; i < volumes.size(); ++i) {
        const MountEntry& entry = volumes[i];
        const auto& usage = usages[i];
        // usages[i] answers mountPoints[i] and thus volumes[i], so the three must keep the same
        // order and length.
        if (!usage || usage->blocks == 0 || usage->fragmentSize == 0)
            continue;

        DiskVolume volume;
        volume.mountPoint = QString::fromUtf8(entry.mountPoint.data(),
                                              static_cast<qsizetype>(entry.mountPoint.size()));
        volume.totalBytes = saturatingProduct(usage->blocks, usage->fragmentSize);
        // Free is what the user may still write, so blocks reserved for root count as used and
        // used + free = total. A file system reporting more available than total blocks gets 0.
        volume.freeBytes = saturatingProduct(usage->availableBlocks, usage->fragmentSize);
        // With 100 blocks of 4096 bytes and 30 available, 409600 - 122880 leaves 286720 used; the
        // test keeps the unsigned subtraction from wrapping.
        volume.usedBytes =
            volume.freeBytes > volume.totalBytes ? 0 : volume.totalBytes - volume.freeBytes;
        volume.isReadOnly = usage->readOnly;
        volume.isRemovable = volumes_->isRemovable(entry);

        const std::string label = volumes_->label(entry);
        if (!label.empty()) {
            volume.name = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
        } else if (entry.mountPoint == "/") {
            if (!hostName) {
                // The root file system without a label goes by the machine's name.
                const auto name = volumes_->hostName();
                // A failed lookup is stored as an empty string, so it is not repeated, and the
                // name then falls through to the mount's source below.
                hostName = name ? QString::fromStdString(*name) : QString();
            }
            volume.name = *hostName;
        } else {
            volume.name = lastComponent(entry.mountPoint);
        }
        if (volume.name.isEmpty())
            volume.name =
                QString::fromUtf8(entry.source.data(), static_cast<qsizetype>(entry.source.size()));
        stats.volumes.push_back(std::move(volume));
    }

    sortVolumes(stats.volumes);
    return stats;
}

void DiskMonitor::sortVolumes(std::vector<DiskVolume>& volumes) {
    if (volumes.size() < 2)
        return;
    // Making a collator is costly; keep one per thread for the current locale.
    thread_local std::optional<QCollator> cached;
    const QLocale locale;
    if (!cached || cached->locale() != locale)
        cached.emplace(locale);
    QCollator& collator = *cached;
    const QString rootPath = QStringLiteral("/");
    std::stable_sort(volumes.begin(), volumes.end(), [&](const DiskVolume& a, const DiskVolume& b) {
        const bool aRoot = a.mountPoint == rootPath;
        const bool bRoot = b.mountPoint == rootPath;
        // Two entries at "/" compare as equal, which the strict ordering std::stable_sort relies
        // on requires.
        if (aRoot || bRoot)
            return aRoot && !bRoot;
        return collator.compare(a.name, b.name) < 0;
    });
}

std::vector<QString> DiskMonitor::skippedMountPoints() {
    std::vector<QString> out;
    for (const std::string& path : statFs_.skippedPaths())
        out.push_back(QString::fromStdString(path));
    return out;
}

}  // namespace velnor::engine
