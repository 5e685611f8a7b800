#include "platform/linux/SyncFolderKeyValueStore.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>

namespace velnor::platform {

namespace {

constexpr int kFormat = 1;
const QString kSuffix = QStringLiteral(".json");

}  // namespace

SyncFolderKeyValueStore::SyncFolderKeyValueStore(const QString& folder, const QString& deviceID,
                                                 Clock& clock, Scheduler& scheduler,
                                                 QObject* parent)
    : KeyValueStore(parent),
      folder_(folder.isEmpty() ? defaultFolder() : folder),
      deviceID_(deviceID),
      ownFileName_(encodeFileName(deviceID) + kSuffix),
      clock_(clock),
      scheduler_(scheduler) {
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this] { scheduleRescan(kSettleDelay); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this,
            [this] { scheduleRescan(kSettleDelay); });
    loadOwnFile();
    // The first reading of the other devices' files is the starting view, not a change.
    readOtherFiles(false);
    scheduleRescan(kRescanInterval);
}

std::optional<SyncFolderKeyValueStore::FileStamp> SyncFolderKeyValueStore::stampOf(
    const QString& path) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileStamp{qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                     qint64(st.st_size), quint64(st.st_ino)};
}

SyncFolderKeyValueStore::~SyncFolderKeyValueStore() {
    if (rescanHandle_)
        scheduler_.cancel(rescanHandle_);
    if (ownDirty_)
        writeOwnFile();
}

QString SyncFolderKeyValueStore::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/cloud");
}

QString SyncFolderKeyValueStore::encodeFileName(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("%");
    static const char* hex = "0123456789ABCDEF";
    QString out;
    for (const char c : name.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '_') {
            out += QLatin1Char(char(b));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xF]);
        }
    }
    return out;
}

QString SyncFolderKeyValueStore::keyValueDir() const {
    return folder_ + QStringLiteral("/keyvalue");
}

QString SyncFolderKeyValueStore::ownFilePath() const {
    return keyValueDir() + QLatin1Char('/') + ownFileName_;
}

QJsonValue SyncFolderKeyValueStore::value(const QString& key) const {
    const auto it = merged_.constFind(key);
    return it == merged_.cend() ? QJsonValue(QJsonValue::Undefined) : *it;
}

QStringList SyncFolderKeyValueStore::keys() const {
    QStringList out = merged_.keys();
    out.sort();
    return out;
}

void SyncFolderKeyValueStore::setValue(const QString& key, const QJsonValue& value) {
    if (value.isUndefined() || value.isNull()) {
        remove(key);
        return;
    }
    write(key, value, false);
}

void SyncFolderKeyValueStore::remove(const QString& key) {
    write(key, QJsonValue(QJsonValue::Undefined), true);
}

void SyncFolderKeyValueStore::write(const QString& key, const QJsonValue& value, bool removed) {
    // A write is newer than every write of the key this device has seen, even when another
    // device's clock runs ahead; otherwise the local choice would lose at once to an older one.
    qint64 stamp = clock_.now().toMSecsSinceEpoch();
    if (const auto it = own_.constFind(key); it != own_.cend())
        stamp = std::max(stamp, it->modified + 1);
    for (const DeviceFile& file : std::as_const(others_)) {
        if (const auto it = file.entries.constFind(key); it != file.entries.cend())
            stamp = std::max(stamp, it->modified + 1);
    }
    own_.insert(key, Entry{removed ? QJsonValue(QJsonValue::Undefined) : value, stamp, removed});
    if (removed)
        merged_.remove(key);
    else
        merged_.insert(key, value);
    ownDirty_ = true;
    writeOwnFile();
}

bool SyncFolderKeyValueStore::synchronize() {
    const bool ok = !ownDirty_ || writeOwnFile();
    scheduleRescan(std::chrono::milliseconds(0));
    return ok;
}

void SyncFolderKeyValueStore::loadOwnFile() {
    const QString path = ownFilePath();
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    const auto parsed = parseFile(f.readAll());
    f.close();
    if (parsed) {
        own_ = parsed->entries;
        return;
    }
    // Keep the unreadable file before it is replaced by the next write.
    QFile::copy(path, path + QStringLiteral(".unreadable-") +
                          QString::number(clock_.now().toMSecsSinceEpoch()));
}

bool SyncFolderKeyValueStore::writeOwnFile() {
    QJsonObject entries;
    for (auto it = own_.cbegin(); it != own_.cend(); ++it) {
        QJsonObject e;
        e.insert(QStringLiteral("t"), double(it->modified));
        if (it->removed)
            e.insert(QStringLiteral("removed"), true);
        else
            e.insert(QStringLiteral("v"), it->value);
        entries.insert(it.key(), e);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormat);
    root.insert(QStringLiteral("device"), deviceID_);
    root.insert(QStringLiteral("entries"), entries);

    if (!QDir().mkpath(keyValueDir()))
        return false;
    QSaveFile out(ownFilePath());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!out.commit())
        return false;
    ownDirty_ = false;
    updateWatches();
    return true;
}

std::optional<SyncFolderKeyValueStore::DeviceFile> SyncFolderKeyValueStore::parseFile(
    const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    const QJsonValue entries = root.value(QStringLiteral("entries"));
    if (!entries.isObject())
        return std::nullopt;
    DeviceFile file;
    const QJsonObject obj = entries.toObject();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        // One malformed entry is skipped on its own.
        if (!it->isObject())
            continue;
        const QJsonObject e = it->toObject();
        const QJsonValue t = e.value(QStringLiteral("t"));
        if (!t.isDouble() || !std::isfinite(t.toDouble()) || std::abs(t.toDouble()) > 9e15)
            continue;
        Entry entry;
        entry.modified = qint64(t.toDouble());
        if (e.value(QStringLiteral("removed")).toBool(false)) {
            entry.removed = true;
        } else {
            entry.value = e.value(QStringLiteral("v"));
            if (entry.value.isUndefined() || entry.value.isNull())
                continue;
        }
        file.entries.insert(it.key(), entry);
    }
    return file;
}

QHash<QString, QJsonValue> SyncFolderKeyValueStore::merge() const {
    struct Winner {
        const Entry* entry;
        const QString* device;
    };
    QHash<QString, Winner> winners;
    const QString ownDevice = ownFileName_.chopped(kSuffix.size());
    auto consider = [&](const Entries& entries, const QString& device) {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            auto w = winners.find(it.key());
            if (w == winners.end()) {
                winners.insert(it.key(), Winner{&*it, &device});
                continue;
            }
            // Newest write wins; equal times are settled by the device name, the same way on
            // every device.
            const bool newer = it->modified > w->entry->modified ||
                               (it->modified == w->entry->modified && device > *w->device);
            if (newer)
                *w = Winner{&*it, &device};
        }
    };
    consider(own_, ownDevice);
    for (const DeviceFile& file : others_)
        consider(file.entries, file.deviceID);

    QHash<QString, QJsonValue> out;
    for (auto it = winners.cbegin(); it != winners.cend(); ++it) {
        if (!it->entry->removed)
            out.insert(it.key(), it->entry->value);
    }
    return out;
}

void SyncFolderKeyValueStore::rescan() {
    readOtherFiles(true);
}

void SyncFolderKeyValueStore::readOtherFiles(bool report) {
    const QDir dir(keyValueDir());
    if (!dir.exists()) {
        // A folder that is gone (an unmounted or moved sync folder) changes nothing: the last
        // view stays until the folder is back. Our own entries are written again then.
        if (!own_.isEmpty())
            ownDirty_ = true;
        updateWatches();
        return;
    }

    QHash<QString, DeviceFile> next;
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        if (name == ownFileName_)
            continue;
        const QString path = dir.filePath(name);
        const std::optional<FileStamp> st = stampOf(path);
        if (!st)
            continue;
        const auto known = others_.constFind(name);
        if (known != others_.cend() && known->stamp == *st) {
            next.insert(name, *known);
            continue;
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            if (known != others_.cend())
                next.insert(name, *known);
            continue;
        }
        auto parsed = parseFile(f.readAll());
        // A file caught half written (or otherwise unreadable) keeps what was last read from it.
        DeviceFile file = parsed ? *parsed : (known != others_.cend() ? *known : DeviceFile{});
        file.deviceID = name.chopped(kSuffix.size());
        file.stamp = *st;
        next.insert(name, file);
    }
    others_ = std::move(next);

    if (!own_.isEmpty() && !QFile::exists(ownFilePath()))
        ownDirty_ = true;
    if (ownDirty_)
        writeOwnFile();

    const QHash<QString, QJsonValue> merged = merge();
    QStringList changed;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        const auto old = merged_.constFind(it.key());
        if (old == merged_.cend() || *old != *it)
            changed << it.key();
    }
    for (auto it = merged_.cbegin(); it != merged_.cend(); ++it) {
        if (!merged.contains(it.key()))
            changed << it.key();
    }
    merged_ = merged;
    updateWatches();
    if (report && !changed.isEmpty()) {
        changed.sort();
        emit changedExternally(changed);
    }
}

void SyncFolderKeyValueStore::updateWatches() {
    const QString dir = keyValueDir();
    const QStringList watchedDirs = watcher_.directories();
    if (QDir(dir).exists()) {
        if (!watchedDirs.contains(dir))
            watcher_.addPath(dir);
    } else if (QDir(folder_).exists() && !watchedDirs.contains(folder_)) {
        // Wait for the key-value folder to appear.
        watcher_.addPath(folder_);
    }
    const QStringList watchedFiles = watcher_.files();
    for (const QString& name : others_.keys()) {
        const QString path = dir + QLatin1Char('/') + name;
        if (!watchedFiles.contains(path) && QFile::exists(path))
            watcher_.addPath(path);
    }
}

void SyncFolderKeyValueStore::scheduleRescan(std::chrono::milliseconds delay) {
    const auto due = clock_.monotonic() + delay;
    if (rescanHandle_) {
        if (rescanDue_ <= due)
            return;
        scheduler_.cancel(rescanHandle_);
    }
    rescanDue_ = due;
    rescanHandle_ = scheduler_.after(delay, this, [this] {
        rescanHandle_ = 0;
        rescan();
        scheduleRescan(kRescanInterval);
    });
}

}  // namespace velnor::platform
