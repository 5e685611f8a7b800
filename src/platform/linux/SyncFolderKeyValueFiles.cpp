/*
 * Turns one device's key-value entries into JSON and back, settles which of several writes of a
 * key counts, and does the folder work around both. An own file passes from disk through readOwn()
 * and parseEntries(); writeOwn() merges what it finds there with the entries in hand and writes
 * the result. combine() settles two records of the same device, while decide() chooses among
 * different devices, and both let a fill win only where no value stands. No state is kept between
 * calls: the caller hands in what it knows of its file and gets the new stamp back. Entries left
 * unwritten use the same format in a local file.
 */
#include "platform/linux/SyncFolderKeyValueFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace velnor::platform::keyvaluefiles {

using syncfiles::Dir;
using syncfiles::ReadResult;

namespace {

// Files with a higher number are Foreign to parseEntries() and are left alone, so raising this
// makes readers that hold the old number stop taking the new files.
constexpr int kFormat = 1;
const QString kRootKey = QStringLiteral("root");
const QString kFillKey = QStringLiteral("fill");
const QString kOverKey = QStringLiteral("over");

// One entry of a file; nothing when it cannot be used (a damaged time, no value). A fill's time of
// the removal it was written after counts as none when it is damaged, or not before the fill.
std::optional<Entry> parseEntry(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject e = value.toObject();
    const std::optional<qint64> t = entryTime(e.value(QStringLiteral("t")));
    if (!t)
        return std::nullopt;
    Entry read;
    read.modified = *t;
    // A removal returns before "v", "fill" and "over" are looked at, so a removed entry needs no
    // value and is never a fill.
    if (e.value(QStringLiteral("removed")).toBool(false)) {
        read.removed = true;
        return read;
    }
    read.value = e.value(QStringLiteral("v"));
    if (read.value.isUndefined() || read.value.isNull())
        return std::nullopt;
    read.fill = *t == 0 || e.value(kFillKey).toBool(false);
    // A fill at 100 with "over" 80 keeps the 80; with "over" 100 or 120 it stays a fill but
    // carries no removal.
    if (const std::optional<qint64> over = entryTime(e.value(kOverKey));
        read.fill && over && *over < *t)
        read.over = over;
    return read;
}

// Which of two writes of a key was made later: by time, equal times by the device name.
bool later(qint64 t, const QString& device, qint64 thanT, const QString& thanDevice) {
    // QString compares by code units, not by locale, so a tie falls the same way on every machine
    // and in whatever order the files were read.
    return t > thanT || (t == thanT && device > thanDevice);
}

}  // namespace

QByteArray serialize(const QString& device, const Entries& own, const QJsonObject& extra) {
    QJsonObject entries;
    for (auto it = own.cbegin(); it != own.cend(); ++it) {
        QJsonObject e;
        // JSON numbers are doubles here, which hold whole numbers exactly up to 2^53; a greater
        // time could come back changed.
        e.insert(QStringLiteral("t"), double(it->modified));
        if (it->removed)
            e.insert(QStringLiteral("removed"), true);
        else
            e.insert(QStringLiteral("v"), it->value);
        // Readers of the first versions of the format take a fill for a value of its time.
        if (it->fill && !it->removed)
            e.insert(kFillKey, true);
        if (it->over)
            e.insert(kOverKey, double(*it->over));
        entries.insert(it.key(), e);
    }
    // The extra members go in first, so one named "format", "device" or "entries" is replaced by
    // the real member and cannot spoil the file.
    QJsonObject root = extra;
    root.insert(QStringLiteral("format"), kFormat);
    root.insert(QStringLiteral("device"), device);
    root.insert(QStringLiteral("entries"), entries);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Entries are added to `out` without clearing it, and only once the root has passed its checks: on
// Garbage or Foreign neither `out` nor `skipped` is touched.
Parse parseEntries(const QByteArray& data, const QString& device, Entries& out, int* skipped) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return Parse::Garbage;
    const QJsonObject root = doc.object();
    const QJsonValue format = root.value(QStringLiteral("format"));
    // A missing number is accepted, a number that is not numeric or is above kFormat is Foreign.
    // This comes before the check of "entries", so a later format with another layout is left
    // alone instead of being taken for Garbage, which writeOwn() replaces.
    if (!format.isUndefined() && (!format.isDouble() || format.toDouble() > kFormat))
        return Parse::Foreign;
    if (root.value(QStringLiteral("device")) != QJsonValue(device))
        return Parse::Foreign;
    const QJsonValue entries = root.value(QStringLiteral("entries"));
    // A missing "entries" is Garbage, but an empty object is a good file with no entries.
    if (!entries.isObject())
        return Parse::Garbage;
    const QJsonObject obj = entries.toObject();
    int passedOver = 0;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        // One malformed entry is skipped on its own.
        if (const std::optional<Entry> entry = parseEntry(*it))
            out.insert(it.key(), *entry);
        else
            ++passedOver;
    }
    if (skipped)
        *skipped = passedOver;
    return Parse::Ok;
}

// A removal at 100 and a fill at 120 give the fill with `over` 100; a value at 100 and a fill at
// 120 give the value. Two fills at 50 and 70 with no removal give the one at 50.
Entry combine(const Entry& kept, const Entry& other) {
    // Each record's write that is no fill, and its fill.
    const auto written = [](const Entry& e) -> std::optional<Entry> {
        if (!e.fill)
            return e;
        // The removal behind a fill is rebuilt as a record of its own, so it still outweighs an
        // older value: a fill at 120 over 100 against a value at 90 stays the fill, against a
        // value at 110 it gives way.
        if (e.over)
            return Entry{
                .value = QJsonValue(QJsonValue::Undefined), .modified = *e.over, .removed = true};
        return std::nullopt;
    };
    std::optional<Entry> newest = written(kept);
    if (const std::optional<Entry> w = written(other);
        w && (!newest || w->modified > newest->modified))
        newest = w;
    if (newest && !newest->removed)
        return *newest;
    const Entry* first = nullptr;
    for (const Entry* e : {&kept, &other}) {
        if (e->fill && (!newest || e->modified > newest->modified) &&
            (!first || e->modified < first->modified))
            first = e;
    }
    // Without a fill to choose, `newest` is set: it is empty only when both records are fills with
    // no removal behind them, and then one of them is `first`.
    if (!first)
        return *newest;
    Entry fill = *first;
    // The fill takes over the newest removal of both records, not just its own. Otherwise that
    // removal would vanish with the record dropped here, and an older value in another device's
    // file would come back.
    fill.over = newest ? std::optional<qint64>(newest->modified) : std::nullopt;
    return fill;
}

// The record in `into` goes first into combine(), which keeps it when both times are equal.
void mergeByStamp(Entries& into, const Entries& from) {
    for (auto it = from.cbegin(); it != from.cend(); ++it) {
        const auto have = into.find(it.key());
        if (have == into.end())
            into.insert(it.key(), *it);
        else
            *have = combine(*have, *it);
    }
}

std::optional<NewestWrite> newestWrite(const QList<DeviceWrite>& writes) {
    std::optional<NewestWrite> newest;
    // A null `value` marks a removal. The result points into the caller's entries and device
    // names, so those must outlive it.
    const auto consider = [&](qint64 t, const QString* device, const Entry* value) {
        if (!newest || later(t, *device, newest->modified, *newest->device))
            newest = NewestWrite{t, device, value};
    };
    for (const DeviceWrite& w : writes) {
        if (!w.entry->fill)
            consider(w.entry->modified, w.device, w.entry->removed ? nullptr : w.entry);
        else if (w.entry->over)
            consider(*w.entry->over, w.device, nullptr);
    }
    return newest;
}

// With a value at 50, a removal at 80 and fills at 90 and 95, the removal is newest and the fill
// at 90 is decided on. Had the newest write been a value at 80, both fills would lose to it.
Decision decide(const QList<DeviceWrite>& writes) {
    const std::optional<NewestWrite> newest = newestWrite(writes);
    if (newest && newest->value)
        return Decision{newest->value->value, newest->modified, newest->device};
    const DeviceWrite* first = nullptr;
    for (const DeviceWrite& w : writes) {
        const Entry& e = *w.entry;
        // Here the device name settles equal times too: a fill at 100 by "b" counts as written
        // after a removal at 100 by "a", but not the other way round.
        if (!e.fill || (newest && !later(e.modified, *w.device, newest->modified, *newest->device)))
            continue;
        // Fills of one time, such as the gap fills of earlier versions (all at 0), are settled as
        // equal times of other writes are, and as those versions did: by the greater name.
        if (!first || e.modified < first->entry->modified ||
            (e.modified == first->entry->modified && *w.device > *first->device))
            first = &w;
    }
    if (first)
        return Decision{first->entry->value, first->entry->modified, first->device};
    if (newest)
        return Decision{std::nullopt, newest->modified, newest->device};
    // Reached only for an empty list: when no write is a value or a removal, all are fills and one
    // of them was chosen above.
    return Decision{};
}

Dir openRoot(const FolderPlace& place) {
    if (place.isDefault) {
        const QByteArray native = QFile::encodeName(place.root);
        struct stat st {};
        // The mode is set only on a folder that stat() did not find just before, so an existing
        // one keeps its permissions. Failures are not reported here; the open below shows them.
        if (::stat(native.constData(), &st) != 0 && QDir().mkpath(place.root))
            ::chmod(native.constData(), 0700);
    }
    return Dir::open(place.root);
}

bool showsSyncFolder(const Dir& root) {
    // One of the three names is enough, and its type is not looked at: links are not followed, so
    // even one that leads nowhere counts.
    for (const QString& name : {syncfiles::kAccountFileName, kFolder, kSyncthingMarker}) {
        struct stat st {};
        if (::fstatat(root.fd(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) ==
            0)
            return true;
    }
    return false;
}

bool watcherSeesEveryChange(const Dir& folder) {
    struct statfs st {};
    if (::fstatfs(folder.fd(), &st) != 0)
        return false;
    // The cast keeps magic numbers with the top bit set, such as CIFS and SMB2, comparable where
    // f_type is a signed 32-bit field.
    switch (static_cast<unsigned long>(st.f_type)) {
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x65735546:  // FUSE (sshfs, rclone, cloud drives)
        case 0x01021997:  // 9P
        case 0x00C36400:  // Ceph
        case 0x5346414F:  // AFS
        case 0x73757245:  // Coda
        case 0x564C:      // NCP
            return false;
        default:
            return true;
    }
}

OwnRead readOwn(const Dir& folder, const QString& name, const QString& device) {
    OwnRead out;
    const ReadResult read =
        syncfiles::readFile(folder, name, SyncFolderKeyValueStore::kMaxFileBytes);
    switch (read.status) {
        case ReadResult::Status::Missing:
            out.state = Own::Missing;
            return out;
        case ReadResult::Status::TooLarge:
            // As Foreign, a file over the cap makes writeOwn() refuse; as Garbage it would be
            // replaced.
            out.state = Own::Foreign;
            return out;
        case ReadResult::Status::Failed:
            // A link in place of our file is not ours: the next write replaces it.
            if (read.error == ELOOP)
                out.state = Own::Missing;
            return out;
        case ReadResult::Status::Ok:
            break;
    }
    // Set before parsing, so a damaged file has its stamp too and the caller can recognise it
    // later.
    out.stamp = read.stamp;
    switch (parseEntries(read.data, device, out.entries)) {
        case Parse::Ok:
            out.state = Own::Ok;
            break;
        case Parse::Garbage:
            out.state = Own::Garbage;
            break;
        case Parse::Foreign:
            out.state = Own::Foreign;
            break;
    }
    return out;
}

// `entries` is a copy because the file's entries may be merged into it; the caller's own change
// only if it takes over `found`.
FlushResult writeOwn(const FolderPlace& place, const QString& name, const QString& device,
                     Entries entries, const OwnFileKnown& known) {
    FlushResult result;
    int error = 0;
    const Dir rootDir = openRoot(place);
    // This must come before the subfolder is made: that folder is itself one of the signs
    // showsSyncFolder() accepts, so an empty mount point would pass from then on.
    if (!rootDir.isOpen() || (place.mustShow && !showsSyncFolder(rootDir))) {
        result.error = ENOENT;
        return result;
    }
    const Dir folder = rootDir.sub(kFolder, true, &error);
    if (!folder.isOpen()) {
        result.error = error;
        return result;
    }
    // Only the file last read or written here is replaced unread.
    const std::optional<syncfiles::FileStamp> there = syncfiles::stampOf(folder, name);
    // A file that is gone needs no reading. One that is there while none was known differs from
    // the empty stamp and is read first.
    if (!known.read || (there && there != known.stamp)) {
        const OwnRead own = readOwn(folder, name, device);
        switch (own.state) {
            case Own::Foreign:
            case Own::Failed:
                result.error = EPERM;
                result.refused = true;
                return result;
            case Own::Garbage:
                syncfiles::copyAside(folder, name, known.asideName,
                                     SyncFolderKeyValueStore::kMaxFileBytes);
                break;
            case Own::Ok:
                mergeByStamp(entries, own.entries);
                // The entries as they were in the file, before merging, so that the caller can
                // bring them into memory as well.
                result.found = own.entries;
                break;
            case Own::Missing:
                break;
        }
    }
    result.error =
        syncfiles::writeFileAtomic(folder, name, serialize(device, entries), false, &result.stamp);
    return result;
}

bool writeUnwritten(const QString& path, const QString& device, const Unwritten& unwritten) {
    const QFileInfo info(path);
    // The result is not checked, as opening the folder next fails if it could not be made.
    QDir().mkpath(info.absolutePath());
    const Dir folder = Dir::open(info.absolutePath());
    if (!folder.isOpen())
        return false;
    // The target folder travels as an additional root member, which parseEntries() passes over and
    // readUnwritten() reads by itself.
    const QByteArray data =
        serialize(device, unwritten.entries, QJsonObject{{kRootKey, unwritten.root}});
    return syncfiles::writeFileAtomic(folder, info.fileName(), data, false, nullptr) == 0;
}

UnwrittenRead readUnwritten(const QString& path, const QString& device) {
    using State = UnwrittenRead::State;
    UnwrittenRead out;
    const QFileInfo info(path);
    int error = 0;
    const Dir folder = Dir::open(info.absolutePath(), &error);
    if (!folder.isOpen()) {
        // When the folder itself does not exist, neither does the file, so the state stays
        // Missing; other errors may hide a file that is there.
        if (error != ENOENT && error != ENOTDIR)
            out.state = State::Unreadable;
        return out;
    }
    const ReadResult read =
        syncfiles::readFile(folder, info.fileName(), SyncFolderKeyValueStore::kMaxFileBytes);
    switch (read.status) {
        case ReadResult::Status::Missing:
            return out;
        case ReadResult::Status::Failed:
            out.state = State::Unreadable;
            return out;
        case ReadResult::Status::TooLarge:
            out.state = State::Damaged;
            return out;
        case ReadResult::Status::Ok:
            break;
    }
    // Set ahead, so that each early return below reports damage. Foreign counts as damage here
    // too, unlike in readOwn().
    out.state = State::Damaged;
    Entries entries;
    int skipped = 0;
    if (parseEntries(read.data, device, entries, &skipped) != Parse::Ok)
        return out;
    // parseEntries() hands back only entries, hence the second parse. Without a folder name the
    // entries cannot be assigned to any folder, so the file counts as damaged.
    const QJsonValue root = QJsonDocument::fromJson(read.data).object().value(kRootKey);
    if (!root.isString())
        return out;
    out.state = State::Ok;
    out.unwritten = Unwritten{root.toString(), std::move(entries)};
    out.skipped = skipped;
    return out;
}

QString moveUnwrittenAside(const QString& path, qint64 ms) {
    const QString base = path + QStringLiteral(".unreadable-") + QString::number(ms);
    for (int n = 1; n < 100; ++n) {
        // For "a.json" and 1700 the names tried are "a.json.unreadable-1700", then "-1700-2" and
        // so on up to "-1700-99". exists() follows links, so a dangling one is caught only by
        // isSymLink().
        const QString aside = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        // A rename replaces what is at the new name: only a name no earlier copy has is taken.
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink())
            continue;
        const int moved =
            std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData());
        // A failed rename ends the search: another name is tried only when one is taken.
        return moved == 0 ? aside : QString();
    }
    return QString();
}

QStringList unwrittenAsideCopies(const QString& path) {
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QStringLiteral(".unreadable-");
    QDir folder = info.dir();
    const QStringList names =
        folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::NoSymLinks);
    // By the time in the name (and the number after it for copies of one millisecond).
    QList<std::pair<std::pair<qint64, int>, QString>> copies;
    for (const QString& name : names) {
        // "1700" gives time 1700 and number 1, "1700-2" gives number 2; "1700-2-3" or "abc" is not
        // a name made by moveUnwrittenAside() and is left out.
        const QStringList parts = name.mid(prefix.size()).split(QLatin1Char('-'));
        bool msOk = false;
        bool nOk = parts.size() == 1;
        const qint64 ms = parts.value(0).toLongLong(&msOk);
        const int n = parts.size() == 2 ? parts[1].toInt(&nOk) : 1;
        if (msOk && nOk && parts.size() <= 2)
            copies.append({{ms, n}, folder.filePath(name)});
    }
    // Sorting the numbers rather than the names puts 999 before 1000 and copy 2 before copy 10.
    std::sort(copies.begin(), copies.end());
    QStringList out;
    for (const auto& copy : copies)
        out << copy.second;
    return out;
}

}  // namespace velnor::platform::keyvaluefiles
