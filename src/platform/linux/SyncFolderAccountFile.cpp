/*
 * Reads, settles and first creates the sync folder's account file, working relative to an open
 * folder descriptor. readAccounts parses the main file and then its conflict copies through
 * readAccountFile, gathers the ids they hold with addMet, and lets agreedBefore pick one account.
 * That choice depends only on what the files contain, so devices that see the same files choose
 * alike. settledAccount only builds the bytes of a settled file, while createAccount writes a new
 * file and does not replace an existing one.
 */
#include "platform/linux/SyncFolderAccountFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cmath>

#include "platform/linux/SyncFolderRecordLayout.h"

namespace velnor::platform::accountfile {

using namespace recordlayout;
using syncfiles::Dir;
using syncfiles::ReadResult;

namespace {

// Upper case only, so that ids can be compared as plain strings; a lower-case accountID makes the
// file Damaged.
const QRegularExpression& uuidPattern() {
    // Never destroyed: the folder's thread may still read the account file while the program
    // ends.
    static const auto& pattern = *new const QRegularExpression(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern;
}

AccountRead readAccountFile(const Dir& root, const QString& name, AccountFile& out) {
    const ReadResult read =
        syncfiles::readFile(root, name, SyncFolderRecordStore::kMaxAccountBytes);
    switch (read.status) {
        case ReadResult::Status::Missing:
            return AccountRead::Missing;
        case ReadResult::Status::TooLarge:
            return AccountRead::Damaged;
        case ReadResult::Status::Failed:
            // O_NOFOLLOW reports a symbolic link as ELOOP, so a link in the file's place counts as
            // Damaged, while an error such as EACCES is Failed.
            return read.error == ELOOP || read.error == 0 ? AccountRead::Damaged
                                                          : AccountRead::Failed;
        case ReadResult::Status::Ok:
            break;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(read.data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return AccountRead::Damaged;
    const QJsonObject obj = doc.object();
    const QJsonValue format = obj.value(QStringLiteral("format"));
    const QString value = obj.value(QStringLiteral("accountID")).toString();
    const QJsonValue created = obj.value(QStringLiteral("created"));
    // A format above kFormat is refused too. A missing or non-string accountID arrives here as an
    // empty string, which the pattern rejects.
    if (!format.isDouble() || format.toDouble() > kFormat || !uuidPattern().match(value).hasMatch())
        return AccountRead::Damaged;
    // A missing date is allowed and becomes 0 below; one that is present must be a finite number,
    // so that agreedBefore can order it.
    if (!created.isUndefined() && (!created.isDouble() || !std::isfinite(created.toDouble())))
        return AccountRead::Damaged;
    out.id = value;
    out.created = created.toDouble(0);
    out.met.clear();
    for (const QJsonValue other : obj.value(QStringLiteral("met")).toArray()) {
        const QString id = other.toString();
        // Malformed ids, the account's own id, duplicates and entries beyond the limit are dropped
        // without failing the file.
        if (uuidPattern().match(id).hasMatch() && id != value && !out.met.contains(id) &&
            out.met.size() < kMaxMetAccounts)
            out.met << id;
    }
    out.met.sort();
    return AccountRead::Ok;
}

// The rule every device applies on its own when accounts meet: the older one, then the smaller
// identifier.
bool agreedBefore(const AccountFile& a, const AccountFile& b) {
    // Between dates 0 and 500 the 0 wins; with equal dates the id that sorts first wins, so the
    // order of reading plays no part.
    if (a.created != b.created)
        return a.created < b.created;
    return a.id < b.id;
}

void addMet(QStringList& met, const AccountFile& file) {
    for (const QString& id : QStringList{file.id} + file.met) {
        if (!met.contains(id))
            met << id;
    }
}

}  // namespace

// Writes agreed.met as it stands; the union that readAccounts gathers is in Accounts::met instead.
QByteArray settledAccount(const AccountFile& agreed) {
    return QJsonDocument(
               QJsonObject{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("accountID"), agreed.id},
                           {QStringLiteral("created"), agreed.created},
                           {QStringLiteral("met"), QJsonArray::fromStringList(agreed.met)}})
        .toJson(QJsonDocument::Compact);
}

Accounts readAccounts(const Dir& root, const Place& place) {
    Accounts out;
    if (fault(place, FileCall::ReadAccount)) {
        out.state = AccountRead::Failed;
        return out;
    }
    AccountFile file;
    out.state = readAccountFile(root, kAccountFile, file);
    // A main file that exists but cannot be used ends the read, so copies stand in only for a
    // missing one.
    if (out.state == AccountRead::Damaged || out.state == AccountRead::Failed)
        return out;
    if (out.state == AccountRead::Ok) {
        out.file = file;
        out.agreed = file;
        addMet(out.met, file);
    }
    for (const QString& name : syncfiles::accountCopyNames(root)) {
        AccountFile copy;
        if (readAccountFile(root, name, copy) != AccountRead::Ok)
            continue;
        // Has to come before the move below, which may empty copy.
        addMet(out.met, copy);
        if (!out.agreed || agreedBefore(copy, *out.agreed))
            out.agreed = std::move(copy);
    }
    out.met.sort();
    // A readable copy turns Missing into Ok; out.file stays empty, which tells this case from a
    // readable main file.
    if (out.agreed)
        out.state = AccountRead::Ok;
    return out;
}

int createAccount(const Dir& root, const Place& place, const QString& id, double created) {
    if (const int e = fault(place, FileCall::WriteAccount))
        return e;
    const QByteArray data = QJsonDocument(QJsonObject{{QStringLiteral("format"), kFormat},
                                                      {QStringLiteral("accountID"), id},
                                                      {QStringLiteral("created"), created}})
                                .toJson(QJsonDocument::Compact);
    const QByteArray temp =
        ".account.json.tmp-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const int fd = ::openat(root.fd(), temp.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    int error = 0;
    if (::write(fd, data.constData(), size_t(data.size())) != data.size() || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error) {
        // RENAME_NOREPLACE makes the check and the move one step: a file that got there meanwhile
        // survives and the call gives EEXIST.
        if (::renameat2(root.fd(), temp.constData(), root.fd(), "account.json", RENAME_NOREPLACE) ==
            0) {
            ::fsync(root.fd());
            return 0;
        }
        error = errno;
        if (error == EINVAL || error == ENOSYS) {
            // A file system without the flag: a hard link never replaces either.
            error = ::linkat(root.fd(), temp.constData(), root.fd(), "account.json", 0) == 0
                        ? 0
                        : errno;
        }
    }
    ::unlinkat(root.fd(), temp.constData(), 0);
    // The link is a new folder entry; syncing the folder is what makes that entry last through a
    // crash.
    if (!error)
        ::fsync(root.fd());
    return error;
}

}  // namespace velnor::platform::accountfile
