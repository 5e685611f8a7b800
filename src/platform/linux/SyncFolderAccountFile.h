#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/linux/SyncFolderFiles.h"
#include "platform/linux/SyncFolderRecordStore.h"

// The account file of the sync folder: read together with the conflict copies a sync tool made
// of it, settled on the account every device agrees on, and made once by the first sign-in.
namespace velnor::platform::accountfile {

enum class AccountRead { Missing, Ok, Damaged, Failed };

// At most this many other accounts are kept as met in the account file.
inline constexpr qsizetype kMaxMetAccounts = 16;

struct AccountFile {
    QString id;
    // Seconds since 1970; 0 for a file written before the date was kept, which is older.
    double created = 0;
    // The other accounts that met this one here (kept when the file was settled on it).
    QStringList met;
};

struct Accounts {
    // The account file's own state; Ok also when only conflict copies of it could be read.
    AccountRead state = AccountRead::Missing;
    std::optional<AccountFile> file;  // what the account file itself holds
    std::optional<AccountFile> agreed;
    QStringList met;  // every account found, the agreed one too; sorted
};

// The account file and the conflict copies a sync tool made of it when devices that signed in
// apart met: every device reads the same files and so agrees on the same account. The accounts
// met are those of every file, and those a settled account file keeps.
Accounts readAccounts(const syncfiles::Dir& root, const SyncFolderRecordStore::Place& place);

// The account file that settles the accounts met: the agreed one, with the others it met.
QByteArray settledAccount(const AccountFile& agreed);

// Makes the account file once: written and synced under a temporary name, then put in place
// only if no other device's file got there first. Returns 0, EEXIST or the errno that failed.
int createAccount(const syncfiles::Dir& root, const SyncFolderRecordStore::Place& place,
                  const QString& id, double created);

}  // namespace velnor::platform::accountfile
