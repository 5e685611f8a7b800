#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/linux/SyncFolderFiles.h"
#include "platform/linux/SyncFolderKeyValueFiles.h"

// Reading the key-value folder. One reading is done on the store's worker: the root and its
// watches, the account files, this device's own file when it is to be read, and every other
// device's file that changed since the last reading. The store takes its result on the main
// thread (with the merge of every file's entries and the change notices, in the same source).
namespace velnor::platform::keyvaluefiles {

using DeviceFile = SyncFolderKeyValueStore::DeviceFile;

// What a reading is asked to do, with what the store knows of the folder.
struct ScanRequest {
    quint64 generation = 0;
    FolderPlace place;
    QString ownName;  // this device's file name
    QString device;
    // The other devices' files as last read, by name: only those that changed are read again.
    QHash<QString, syncfiles::FileStamp> known;
    bool readOwnFile = false;  // not read yet in this folder
    OwnFileKnown ownKnown;
    // The watcher's descriptor, the folder it watches and which watches are still to be made.
    int watchFd = -1;
    std::optional<syncfiles::FolderIdentity> watchedRoot;
    bool watchRoot = false;
    bool watchFolder = false;
};

struct ScanResult {
    quint64 generation = 0;
    bool rootExists = false;
    // The root shows that it is the sync folder, or need not: otherwise nothing was read.
    bool isSyncFolder = false;
    // Watches set up by the scan (naming a folder may block on a mount that stopped answering,
    // so it is done on the worker); -1 when not asked for or not made.
    int rootWatch = -1;
    int folderWatch = -1;
    bool rootSeenWhole = false;  // the watcher sees every change there
    bool folderExists = false;
    bool listed = false;
    std::optional<syncfiles::FolderIdentity> rootIdentity;
    bool ownWasRead = false;
    bool ownReread = false;   // the own file was read again: another than the one known was there
    bool ownChecked = false;  // ownStamp tells whether the own file is there
    OwnRead own;
    std::optional<syncfiles::FileStamp> ownStamp;
    struct Read {
        std::optional<DeviceFile> file;  // nothing: unreadable this time
        syncfiles::FileStamp stamp;
    };
    QStringList present;  // other devices' files, by name
    QHash<QString, Read> read;
    syncfiles::AccountStamps accountStamps;
};

ScanResult scanFolder(const ScanRequest& request);

}  // namespace velnor::platform::keyvaluefiles
