#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "platform/linux/SyncFolderFiles.h"
#include "platform/linux/SyncFolderKeyValueStore.h"

// The key-value store's files: each device's own file in the key-value folder, how it is read,
// merged and written.
namespace velnor::platform::keyvaluefiles {

inline const QString kSuffix = QStringLiteral(".json");
inline const QString& kFolder = syncfiles::kKeyValueFolderName;

using Entry = SyncFolderKeyValueStore::Entry;
using Entries = SyncFolderKeyValueStore::Entries;

enum class Parse { Ok, Garbage, Foreign };

// Reads one device's file. Garbage: not the file format at all (cut short, empty, not JSON).
// Foreign: a well-formed file this version must leave alone (a later format, another device).
// An entry that cannot be used (a damaged time, no value) is passed over on its own, and counted
// in `skipped` when given. A value written at time 0 is read as a fill.
Parse parseEntries(const QByteArray& data, const QString& device, Entries& out,
                   int* skipped = nullptr);

// A device's file: its entries with the time of each write. `extra` members are added beside them
// (readers of the format pass over members they do not know).
QByteArray serialize(const QString& device, const Entries& entries, const QJsonObject& extra = {});

// One device's two records of a key (in memory and in a file, say) as one: the newer of their
// writes that are no fill (the removal a fill was written after counting as one), unless that is
// a removal and a fill was written after it; then the first such fill. A fill never takes the place
// of a value.
Entry combine(const Entry& kept, const Entry& other);
// Takes the entries of `from` into `into`, each key's two records combined.
void mergeByStamp(Entries& into, const Entries& from);

// One device's write of a key, as the merge weighs it.
struct DeviceWrite {
    const Entry* entry;
    const QString* device;
};
// The newest write of a key that is no fill: a value, a removal, or the removal a fill was
// written after. Equal times are settled by the device name, the same way on every device.
struct NewestWrite {
    qint64 modified = 0;
    const QString* device = nullptr;
    const Entry* value = nullptr;  // the entry, when it is a value
};
std::optional<NewestWrite> newestWrite(const QList<DeviceWrite>& writes);
// What the writes of one key decide: the newest write when it is a value; otherwise the earliest
// fill written after it (or at all, when there is none), so that a fill never wins over a value
// and the first fill there stays (fills of one time settled by the greater device name);
// otherwise the newest write, a removal. `value` is none when the
// key is absent; `modified` and `device` name the deciding write.
struct Decision {
    std::optional<QJsonValue> value;
    qint64 modified = 0;
    const QString* device = nullptr;
};
Decision decide(const QList<DeviceWrite>& writes);

// Where the key-value files are kept: the root, whether it is the default folder (made when
// missing), and whether it must show that it is the sync folder before anything there is read or
// written.
struct FolderPlace {
    QString root;
    bool isDefault = false;
    bool mustShow = false;
};

// The root folder, made (0700) first only when it is the default one: a chosen folder that is
// missing may be a share not mounted yet, and must not be replaced by an empty local folder.
syncfiles::Dir openRoot(const FolderPlace& place);

// Syncthing's marker in the root of every folder it keeps (it stops a folder without it).
inline const QString kSyncthingMarker = QStringLiteral(".stfolder");
// Whether the root shows that it is the sync folder: it holds the account file, the key-value
// folder or a sync tool's folder marker. An empty mount point before its drive arrives holds none
// of them.
bool showsSyncFolder(const syncfiles::Dir& root);

// Whether the watcher sees every change of the folder: not on network and FUSE file systems,
// where other machines' writes give no events.
bool watcherSeesEveryChange(const syncfiles::Dir& folder);

enum class Own { Missing, Ok, Garbage, Foreign, Failed };

struct OwnRead {
    Own state = Own::Failed;
    Entries entries;
    std::optional<syncfiles::FileStamp> stamp;
};

// This device's file in the key-value folder.
OwnRead readOwn(const syncfiles::Dir& folder, const QString& name, const QString& device);

// The entries a quit left unwritten, kept in a local file until a write to the folder succeeds:
// this device's entries and the folder they were meant for.
struct Unwritten {
    QString root;
    Entries entries;
};
// Writes the local file (replacing it whole); false when it could not be written.
bool writeUnwritten(const QString& path, const QString& device, const Unwritten& unwritten);
// The local file as found.
struct UnwrittenRead {
    enum class State {
        Missing,     // nothing there
        Unreadable,  // there, but it cannot be read now (its mode, the disk, not a plain file)
        Damaged,     // read, but not this device's entries in this format, or too large to read
        Ok,
    };
    State state = State::Missing;
    Unwritten unwritten;  // when Ok
    int skipped = 0;      // when Ok: entries passed over (a damaged time, no value)
};
UnwrittenRead readUnwritten(const QString& path, const QString& device);
// Moves whatever is at the local file's path aside, beside it, as "<name>.unreadable-<ms>"
// (never over another file); the new path, or empty when it could not be moved.
QString moveUnwrittenAside(const QString& path, qint64 ms);
// The copies moved aside from the local file's path, oldest first.
QStringList unwrittenAsideCopies(const QString& path);

struct FlushResult {
    int error = 0;
    syncfiles::FileStamp stamp;
    // The entries of the file found in place of the one last known (read before it was replaced).
    std::optional<Entries> found;
    // The file found could not be read, or must be left alone (a later format): nothing written.
    bool refused = false;
};

// What a write of this device's file knows of the file it replaces.
struct OwnFileKnown {
    bool read = false;                          // the file of this folder has been read
    std::optional<syncfiles::FileStamp> stamp;  // as last read or written; none: not there
    QString asideName;                          // where a damaged file is copied first
};

// Writes this device's file. A file other than the one known (never read, or since replaced: a
// drive mounted over the folder, another install of this device) is read first, and its entries
// are kept where newer (and handed back in `found`); a damaged one is copied aside; one that
// cannot be read now, or that this version must leave alone, is left, and nothing is written.
// Nothing is written either where the place must show that it is the sync folder and does not.
FlushResult writeOwn(const FolderPlace& place, const QString& name, const QString& device,
                     Entries entries, const OwnFileKnown& known);

}  // namespace velnor::platform::keyvaluefiles
