#pragma once

#include <QString>
#include <optional>

#include "platform/linux/SyncFolderFiles.h"
#include "platform/linux/SyncFolderRecordStore.h"

// Where the record store keeps its files in the sync folder, and the steps its parts share.
namespace velnor::platform::recordlayout {

inline constexpr int kFormat = 1;
inline const QString& kAccountFile = syncfiles::kAccountFileName;
inline const QString& kZones = syncfiles::kZonesFolderName;
inline const QString kSuffix = QStringLiteral(".json");

using FileCall = SyncFolderRecordStore::FileCall;
using Place = SyncFolderRecordStore::Place;

// The errno a test chose for `call`, or 0.
inline int fault(const Place& place, FileCall call) {
    return place.faults ? place.faults(call) : 0;
}

// The store's answer for a write that failed with `error` (0: none).
int writeCode(int error);

// A name from data as a file stem, or nothing when it cannot be one.
std::optional<QString> stemFor(const QString& name);

// The root, made first only when it is the default folder. Code 3 when it is missing.
syncfiles::Dir openRoot(const Place& place, int& code);

}  // namespace velnor::platform::recordlayout
