/*
 * Runs the record store's operations on files in the sync folder. A call turns its names into
 * stems, then submit() hands the file work to the worker with a copy of the folder's settings and
 * brings one answer back, or a late one when the deadline passes first. Record jobs reach their
 * files through a zone's folder, which saveZone must have made before. Fetches and saves share a
 * memory of recent records, checked by file stamp. When the root changes, generation counters go
 * up, so that answers about the old folder can be told apart and dropped.
 */
#include "platform/linux/SyncFolderRecordStore.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/SyncFolder.h"
#include "platform/linux/SyncFolderAccountFile.h"
#include "platform/linux/SyncFolderRecordLayout.h"

namespace velnor::platform {

using syncfiles::Dir;
using syncfiles::FileStamp;
using syncfiles::ReadResult;
using namespace accountfile;
using namespace recordlayout;
using namespace recorderror;

namespace {

using FetchAnswer = std::pair<std::optional<Record>, int>;

// A record as a reading of its file gives it: fields in the order of their keys.
Record asRead(const Record& record) {
    // A parsed JSON object gives its keys sorted. Without the same order here, a record remembered
    // after a save would list its fields differently from the same record read from disk.
    QList<Record::Field> fields = record.fields();
    std::sort(fields.begin(), fields.end(),
              [](const Record::Field& a, const Record::Field& b) { return a.first < b.first; });
    Record out(record.type(), record.name());
    for (Record::Field& f : fields)
        out.set(f.first, std::move(f.second));
    return out;
}

}  // namespace

// Records lately read or written, each good only as long as its file still has the stamp it was
// kept with. Jobs share it through their Place, hence the lock around every access.
class SyncFolderRecordStore::Recent {
public:
    std::optional<Record> find(const QString& path, const FileStamp& stamp) {
        std::lock_guard lock(mutex_);
        const auto it = records_.constFind(path);
        // A different stamp means the file was replaced since, perhaps by another device. The old
        // entry stays until the fetch that follows reads the file and keeps the new record over
        // it.
        if (it == records_.cend() || it->first != stamp)
            return std::nullopt;
        return it->second;
    }
    // The map holds at most 64 records: a 65th path empties it first and then goes in alone. A new
    // stamp for a path already held replaces that entry and leaves the others.
    void keep(const QString& path, const FileStamp& stamp, Record record) {
        std::lock_guard lock(mutex_);
        // A handful of devices; a folder full of them is not kept.
        if (records_.size() >= kMaxFiles && !records_.contains(path))
            records_.clear();
        records_.insert(path, {stamp, std::move(record)});
    }
    void forget(const QString& path) {
        std::lock_guard lock(mutex_);
        records_.remove(path);
    }

private:
    static constexpr qsizetype kMaxFiles = 64;
    std::mutex mutex_;
    QHash<QString, std::pair<FileStamp, Record>> records_;
};

namespace {

// The root is part of the key, so after a switch of folders a zone and record of the same names do
// not meet an entry from the old folder.
QString recentKey(const Place& where, const QString& zoneStem, const QString& stem) {
    return where.root + u'/' + zoneStem + u'/' + stem;
}

// The answer for a zone's folder that did not open because it, or the folder of all zones, is
// a link; 0 when neither is.
int linkedZoneCode(const Dir& root, const Dir& zones, const QString& zoneStem) {
    // The outer folder is asked about first: when it is the link, that is the answer, whatever the
    // zone's own folder is.
    if (syncfiles::isLink(root, kZones))
        return kZonesFolderLinked;
    if (syncfiles::isLink(zones, zoneStem))
        return kZoneFolderLinked;
    return 0;
}

// A zone's folder, opened on first use and kept for the rest of one job, so a fetch and a
// save in one step open it once.
class ZoneFolder {
public:
    ZoneFolder(const Place& where, const QString& zoneStem) : where_(where), zoneStem_(zoneStem) {}
    // The open folder, or nothing with `code` set to the answer.
    const Dir* open(int& code) {
        // A failure is kept as well as a success. A second open() in the same job gives the first
        // one's code without trying again, so both steps of an update see the same state of the
        // zone.
        if (!tried_) {
            tried_ = true;
            root_ = openRoot(where_, code_);
            if (root_.isOpen()) {
                int error = 0;
                // Never made here: a missing zone is answered, so the caller sets it up again.
                const Dir zones = root_.sub(kZones, false, &error);
                folder_ = zones.sub(zoneStem_, false, &error);
                if (!folder_.isOpen()) {
                    // A link is looked for before errno is judged, so the caller gets the precise
                    // answer and not a general read failure. Only ENOENT without a link means that
                    // the zone has to be set up.
                    code_ = linkedZoneCode(root_, zones, zoneStem_);
                    if (!code_)
                        code_ = error == ENOENT ? kZoneNotFound : kReadWriteFailed;
                }
            }
        }
        code = code_;
        return folder_.isOpen() ? &folder_ : nullptr;
    }
    // The shared folder's root, once open() found the zone.
    const Dir& root() const { return root_; }

private:
    // Held by reference: the Place must outlive this object, as it does when both belong to one
    // job.
    const Place& where_;
    QString zoneStem_;
    bool tried_ = false;
    int code_ = 0;
    Dir root_;
    Dir folder_;
};

FetchAnswer fetchIn(const Place& where, ZoneFolder& zone, const QString& zoneStem,
                    const QString& stem, const QString& name) {
    int code = 0;
    const Dir* folder = zone.open(code);
    if (!folder)
        return {std::nullopt, code};
    // For a read, any chosen fault gives the same answer; the errno itself matters only for
    // writes, which pass it through writeCode.
    if (fault(where, FileCall::ReadRecord))
        return {std::nullopt, kReadWriteFailed};
    const QString file = stem + kSuffix;
    const QString key = recentKey(where, zoneStem, stem);
    if (where.recent) {
        // One look at the stamp spares reading and parsing an unchanged file. A file without a
        // stamp goes on to the read, which finds out whether it is missing.
        if (const std::optional<FileStamp> stamp = syncfiles::stampOf(*folder, file)) {
            if (std::optional<Record> known = where.recent->find(key, *stamp))
                return {std::move(known), 0};
        }
    }
    const ReadResult read =
        syncfiles::readFile(*folder, file, SyncFolderRecordStore::kMaxRecordBytes);
    if (read.status == ReadResult::Status::Missing)
        return {std::nullopt, kUnknownItem};
    if (read.status != ReadResult::Status::Ok)
        return {std::nullopt, kReadWriteFailed};
    std::optional<Record> record = SyncFolderRecordStore::decodeRecord(read.data, name);
    // Present but unusable is a failure, not an unknown item, so a fetch tells the caller apart a
    // record that is not there from one that cannot be understood.
    if (!record)
        return {std::nullopt, kReadWriteFailed};
    // The stamp kept is the one that came with the bytes, not the one looked up above, since the
    // file may have been replaced between the two steps.
    if (where.recent)
        where.recent->keep(key, read.stamp, *record);
    return {std::move(record), 0};
}

int saveIn(const Place& where, ZoneFolder& zone, const QString& zoneStem,
           const std::optional<QString>& stem, const Record& record) {
    // The checks that need no disk come first: the name, then the encoding, then the size. A
    // record refused by them leaves both the folder and the remembered copy untouched. A value
    // that cannot be encoded, such as an infinite double, shares the answer for a bad name.
    if (!stem)
        return kInvalidName;
    const std::optional<QByteArray> data = SyncFolderRecordStore::encodeRecord(record);
    if (!data)
        return kInvalidName;
    if (data->size() > SyncFolderRecordStore::kMaxRecordBytes)
        return kTooLarge;
    int code = 0;
    const Dir* folder = zone.open(code);
    if (!folder)
        return code;
    // Without its registry entry in the key-value folder no other device finds the record.
    if (syncfiles::isLink(zone.root(), syncfiles::kKeyValueFolderName))
        return kKeyValueFolderLinked;
    if (const int e = fault(where, FileCall::WriteRecord))
        return writeCode(e);
    const QString key = recentKey(where, zoneStem, *stem);
    FileStamp written;
    const int failed = syncfiles::writeFileAtomic(*folder, *stem + kSuffix, *data, false, &written);
    if (where.recent) {
        // After a failed write the remembered copy is dropped, and the next fetch goes to the disk
        // for the truth. After a good one the record is kept under the new file's stamp, so a
        // fetch that follows needs no read.
        if (failed)
            where.recent->forget(key);
        else
            where.recent->keep(key, written, asRead(record));
    }
    return writeCode(failed);
}

}  // namespace

SyncFolderRecordStore::SyncFolderRecordStore(SyncFolder& folder, Scheduler& scheduler,
                                             Worker& worker, Clock& clock, QObject* parent)
    : RecordStore(parent),
      folder_(folder),
      scheduler_(scheduler),
      worker_(worker),
      clock_(clock),
      recent_(std::make_shared<Recent>()) {
    watchFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Without a descriptor no notifier is made, and no zone events arrive; the record operations
    // themselves do not depend on it.
    if (watchFd_ >= 0) {
        watchFdOwner_ = std::shared_ptr<const int>(new int(watchFd_), [](const int* fd) {
            ::close(*fd);
            delete fd;
        });
        watchNotifier_ = std::make_unique<QSocketNotifier>(watchFd_, QSocketNotifier::Read, this);
        connect(watchNotifier_.get(), &QSocketNotifier::activated, this,
                &SyncFolderRecordStore::readZoneEvents);
    }
    connect(&folder_, &SyncFolder::rootChanged, this, [this] {
        // A look at the account file begun for the old folder carries the old number, and its
        // answer is dropped when it comes. Clearing accountSeen_ makes the first look at the new
        // folder a starting point; the change itself is announced here, once.
        ++accountGeneration_;
        ++rootGeneration_;
        accountSeen_ = false;
        accountStamps_.clear();
        emit accountChanged();
        checkAccountFile();
        // The zones are followed in the new folder.
        for (auto it = zones_.begin(); it != zones_.end(); ++it) {
            // The watch and the settle timer are ended before the entry is reset, because the
            // reset loses their handles. The generation goes up from its own value, 4 to 5 for
            // example, and does not restart at 0, so that a number used for the old folder does
            // not come back.
            if (it->watch >= 0)
                ::inotify_rm_watch(watchFd_, it->watch);
            if (it->settle)
                scheduler_.cancel(it->settle);
            *it = ZoneWatch{-1, false, std::nullopt, 0, it->generation + 1};
        }
        watchZoneFolders();
    });
    checkAccountFile();
}

SyncFolderRecordStore::~SyncFolderRecordStore() {
    // A watch still being set up on the worker keeps the descriptor open until it is done; its
    // answer then finds no store and is dropped with the descriptor.
    watchNotifier_.reset();
    // Only after the notifier is gone: this may close the descriptor, and the notifier must not
    // listen on a closed number that the system can hand out again.
    watchFdOwner_.reset();
}

QString SyncFolderRecordStore::recordPath(const QString& zoneStem, const QString& stem) const {
    return folder_.root() + u'/' + kZones + u'/' + zoneStem + u'/' + stem + kSuffix;
}

// The path is worked out when the call is made, so it names the folder the job was given even if
// the root changes before the answer. The signal goes out before the caller's callback, for a
// removed file as well as for a written one. The callback may be empty.
std::function<void(int)> SyncFolderRecordStore::reporting(const QString& path,
                                                          std::function<void(int)> done) {
    return [this, path, done = std::move(done)](int error) {
        if (!error)
            emit fileWritten(path);
        if (done)
            done(error);
    };
}

// A job works from this copy and does not touch the folder object from the worker. It stays with
// the root that was set when it was submitted.
SyncFolderRecordStore::Place SyncFolderRecordStore::place() const {
    return Place{folder_.root(), folder_.isDefault(), folder_.namesNoFolder(), faults_, recent_};
}

// The deadline and the finished job both end in give(), and the first of them wins. The job itself
// touches only its result and its Place; the shared state is left to the timer and the job's
// callback.
template <class Result>
void SyncFolderRecordStore::submit(QObject* context, std::function<Result(const Place&)> work,
                                   std::function<void(Result)> answer, Result late) {
    struct State {
        bool answered = false;
        Scheduler::Handle deadline = 0;
        QPointer<QObject> context;
        std::function<void(Result)> answer;
        void give(Result r) {
            if (answered)
                return;
            // Set before the callback runs, so nothing the callback starts can bring a second
            // answer. With a null context, or one destroyed in the meantime, the answer is
            // dropped, and with it any signal the answer would have sent.
            answered = true;
            if (context && answer)
                answer(std::move(r));
        }
    };
    auto state = std::make_shared<State>();
    state->context = context;
    state->answer = std::move(answer);
    // A dead mount may hold the worker for long: the caller hears "not available" in time, and
    // the answer that comes after is dropped.
    state->deadline = scheduler_.after(kDeadline, this, [state, late] { state->give(late); });
    // Shared by the job and its callback, because this function has returned long before either
    // runs.
    auto result = std::make_shared<Result>(late);
    worker_.run([result, work = std::move(work), where = place()] { *result = work(where); }, this,
                [this, state, result] {
                    // Once answered, the timer has already fired and there is nothing left to
                    // cancel.
                    if (!state->answered)
                        scheduler_.cancel(state->deadline);
                    state->give(*result);
                });
}

// Looks at the account files on the worker, settles them into one when several are met, and
// announces a change when their stamps differ from the last look.
void SyncFolderRecordStore::checkAccountFile() {
    struct Look {
        syncfiles::AccountStamps stamps;
        bool settled = false;
    };
    auto look = std::make_shared<Look>();
    worker_.run(
        [look, where = place()] {
            int code = 0;
            // With the default flag off, openRoot does not make a missing folder: a mere look must
            // leave none behind. Test faults and remembered records are left out too.
            const Place quiet{where.root, false, where.noFolder, {}, {}};
            const Dir root = openRoot(quiet, code);
            look->stamps = syncfiles::accountStamps(root);
            // Nothing to settle when there is no file, or only the account file itself. A single
            // file under another name goes on, since it may be a copy whose original is gone, and
            // so do two or more.
            if (look->stamps.size() < 2 &&
                (look->stamps.isEmpty() || look->stamps.first().first == kAccountFile))
                return;
            // Accounts met here: the account file takes the agreed one and keeps the others it
            // met, so both stay known when the copies are gone. Every device that does this
            // writes the same bytes.
            const Accounts accounts = readAccounts(root, quiet);
            if (accounts.state != AccountRead::Ok)
                return;
            AccountFile settled = *accounts.agreed;
            settled.met = accounts.met;
            // The agreed account is not listed among the others: with A agreed and A and B met,
            // the file names A and keeps B. The list is then cut to its limit.
            settled.met.removeAll(settled.id);
            settled.met = settled.met.mid(0, kMaxMetAccounts);
            // When the file already says this, it is not written again. A needless write would
            // change its stamp and look like news to whoever watches it.
            if (accounts.file && accounts.file->id == settled.id &&
                accounts.file->met == settled.met)
                return;
            if (syncfiles::writeFileAtomic(root, kAccountFile, settledAccount(settled), true) ==
                0) {
                look->settled = true;
                // Taken again after the write, so the next look compares with the file as this
                // device left it and does not report that write as a change.
                look->stamps = syncfiles::accountStamps(root);
            }
        },
        this,
        [this, look, generation = accountGeneration_, path = accountPath()] {
            if (generation != accountGeneration_)
                return;
            if (look->settled)
                emit fileWritten(path);
            // The first look since the start or a change of root only records the stamps. There is
            // nothing earlier to compare them with.
            const bool changed = accountSeen_ && look->stamps != accountStamps_;
            accountSeen_ = true;
            accountStamps_ = look->stamps;
            if (changed)
                emit accountChanged();
        });
}

QString SyncFolderRecordStore::accountPath() const {
    return folder_.root() + u'/' + kAccountFile;
}

QString SyncFolderRecordStore::containerIdentifier() const {
    return folder_.containerIdentifier();
}

void SyncFolderRecordStore::accountStatus(QObject* context,
                                          std::function<void(AccountStatus, int)> done) {
    using Answer = std::pair<AccountStatus, int>;
    submit<Answer>(
        context,
        [](const Place& where) -> Answer {
            if (where.noFolder)
                return {AccountStatus::NoAccount, 0};
            int code = 0;
            const Dir root = openRoot(where, code);
            struct stat st {};
            if (!root.isOpen()) {
                // openRoot gives one code for a missing folder and for a path that is no folder,
                // so the path is asked again: something there that is not a folder is Restricted,
                // while nothing there may come back, as with a disk not mounted yet.
                if (code == kNotAvailable &&
                    ::stat(QFile::encodeName(where.root).constData(), &st) == 0 &&
                    !S_ISDIR(st.st_mode))
                    return {AccountStatus::Restricted, 0};
                if (code == kNotAvailable)
                    return {AccountStatus::TemporarilyUnavailable, 0};
                return {AccountStatus::CouldNotDetermine, kReadWriteFailed};
            }
            // Asked of the open descriptor, not of the path, so the folder judged is the one the
            // accounts are read from. Mode 0775 passes when the folder's group is this process's
            // own; 0777 does not.
            if (::fstat(root.fd(), &st) != 0)
                return {AccountStatus::CouldNotDetermine, kReadWriteFailed};
            // A folder others may write to could hand this device someone else's account.
            if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & S_IWOTH) ||
                ((st.st_mode & S_IWGRP) && st.st_gid != ::getegid()))
                return {AccountStatus::Restricted, 0};
            switch (readAccounts(root, where).state) {
                // No account file yet still counts as available: userRecordName makes one when it
                // is first asked.
                case AccountRead::Missing:
                case AccountRead::Ok:
                    return {AccountStatus::Available, 0};
                case AccountRead::Damaged:
                    return {AccountStatus::CouldNotDetermine, 0};
                case AccountRead::Failed:
                    break;
            }
            return {AccountStatus::CouldNotDetermine, kReadWriteFailed};
        },
        [done = std::move(done)](Answer a) { done(a.first, a.second); },
        Answer{AccountStatus::CouldNotDetermine, kNoAnswer});
}

void SyncFolderRecordStore::userRecordName(QObject* context,
                                           std::function<void(QString, int)> done) {
    // The answer and whether the account file was made by it.
    using Answer = std::tuple<QString, int, bool>;
    // The clock is read here, before the job is handed over, so the worker does not use it.
    // Milliseconds become seconds with a fraction: 1500 gives 1.5.
    const double now = double(clock_.now().toMSecsSinceEpoch()) / 1000.0;
    submit<Answer>(
        context,
        [now](const Place& where) -> Answer {
            int code = 0;
            const Dir root = openRoot(where, code);
            if (!root.isOpen())
                return {QString(), code, false};
            Accounts accounts = readAccounts(root, where);
            switch (accounts.state) {
                case AccountRead::Ok:
                    return {accounts.agreed->id, 0, false};
                // A damaged or unreadable account is an error and not a reason to make a new one,
                // which would part this device from those using the old identifier.
                case AccountRead::Damaged:
                case AccountRead::Failed:
                    return {QString(), kReadWriteFailed, false};
                case AccountRead::Missing:
                    break;
            }
            const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            const int error = createAccount(root, where, fresh, now);
            if (error == 0)
                return {fresh, 0, true};
            // Only EEXIST leads to a second reading; any other errno is the answer. The flag in
            // the answer is true only for the device whose file was made, so fileWritten is not
            // sent for an account merely found.
            if (error != EEXIST)
                return {QString(), writeCode(error), false};
            // Another device signed in first: its account is the folder's.
            accounts = readAccounts(root, where);
            if (accounts.state == AccountRead::Ok)
                return {accounts.agreed->id, 0, false};
            return {QString(), kReadWriteFailed, false};
        },
        [this, path = accountPath(), done = std::move(done)](Answer a) {
            if (std::get<2>(a))
                emit fileWritten(path);
            done(std::get<0>(a), std::get<1>(a));
        },
        Answer{QString(), kNoAnswer, false});
}

// Reads only: unlike userRecordName it makes neither the default folder nor an account. No account
// gives an empty answer with code 0, so callers must look at the identifier as well as at the
// code.
void SyncFolderRecordStore::readAccountIdentifier(QObject* context,
                                                  std::function<void(FolderAccounts, int)> done) {
    using Answer = std::pair<FolderAccounts, int>;
    submit<Answer>(
        context,
        [](const Place& where) -> Answer {
            int code = 0;
            const Place noCreate{where.root, false, where.noFolder, where.faults, where.recent};
            const Dir root = openRoot(noCreate, code);
            if (!root.isOpen())
                return {{}, code};
            const Accounts accounts = readAccounts(root, where);
            switch (accounts.state) {
                case AccountRead::Ok:
                    return {FolderAccounts{accounts.agreed->id, accounts.met}, 0};
                case AccountRead::Missing:
                    return {{}, 0};
                case AccountRead::Damaged:
                case AccountRead::Failed:
                    break;
            }
            return {{}, kReadWriteFailed};
        },
        [done = std::move(done)](Answer a) { done(std::move(a.first), a.second); },
        Answer{{}, kNoAnswer});
}

void SyncFolderRecordStore::saveZone(const QString& zone, QObject* context,
                                     std::function<void(int)> done) {
    // A name that cannot be a stem is refused inside the job, not here, so the caller gets that
    // answer through the callback like the others.
    const std::optional<QString> stem = stemFor(zone);
    submit<int>(
        context,
        [stem](const Place& where) -> int {
            if (!stem)
                return kInvalidName;
            int code = 0;
            const Dir root = openRoot(where, code);
            if (!root.isOpen())
                return code;
            if (const int e = fault(where, FileCall::MakeFolder))
                return writeCode(e);
            int error = 0;
            // Passing true lets the folder be made. Of the operations here only this one does so
            // for zones; the others pass false.
            const Dir zones = root.sub(kZones, true, &error);
            if (!zones.isOpen()) {
                const int linked = linkedZoneCode(root, zones, *stem);
                return linked ? linked : writeCode(error);
            }
            const Dir folder = zones.sub(*stem, true, &error);
            if (folder.isOpen())
                return 0;
            const int linked = linkedZoneCode(root, zones, *stem);
            return linked ? linked : writeCode(error);
        },
        [this, done = std::move(done)](int error) {
            // The folder exists only now, so this is the first moment a watch can be set on it.
            if (!error)
                watchZoneFolders();
            done(error);
        },
        kNoAnswer);
}

void SyncFolderRecordStore::fetchRecord(const QString& zone, const QString& name, QObject* context,
                                        std::function<void(std::optional<Record>, int)> done) {
    using Answer = std::pair<std::optional<Record>, int>;
    const std::optional<QString> zoneStem = stemFor(zone);
    const std::optional<QString> stem = stemFor(name);
    submit<Answer>(
        context,
        [zoneStem, stem, name](const Place& where) -> Answer {
            if (!zoneStem || !stem)
                return {std::nullopt, kInvalidName};
            ZoneFolder folder(where, *zoneStem);
            return fetchIn(where, folder, *zoneStem, *stem, name);
        },
        [this, done = std::move(done)](Answer a) {
            // A successful fetch proves that the zone's folder is there, which makes it a good
            // time to follow zones that had no watch yet.
            if (!a.second)
                watchZoneFolders();
            done(std::move(a.first), a.second);
        },
        Answer{std::nullopt, kNoAnswer});
}

void SyncFolderRecordStore::saveRecord(const QString& zone, const Record& record, QObject* context,
                                       std::function<void(int)> done) {
    // When either name is unusable, an empty stem stands in for it in the path below. That path is
    // never announced, because the job then answers with an error. The record is copied into the
    // job, so the caller may change its own meanwhile.
    const std::optional<QString> zoneStem = stemFor(zone);
    const std::optional<QString> stem = stemFor(record.name());
    submit<int>(
        context,
        [zoneStem, stem, record](const Place& where) -> int {
            if (!zoneStem)
                return kInvalidName;
            ZoneFolder folder(where, *zoneStem);
            return saveIn(where, folder, *zoneStem, stem, record);
        },
        reporting(recordPath(zoneStem.value_or(QString()), stem.value_or(QString())),
                  std::move(done)),
        kNoAnswer);
}

void SyncFolderRecordStore::updateRecord(const QString& zone, const QString& name,
                                         RecordChange change, QObject* context,
                                         std::function<void(int)> done) {
    const std::optional<QString> zoneStem = stemFor(zone);
    const std::optional<QString> stem = stemFor(name);
    submit<int>(
        context,
        [zoneStem, stem, name, change = std::move(change)](const Place& where) -> int {
            if (!zoneStem)
                return kInvalidName;
            // One ZoneFolder serves both steps, so the record is saved to the folder it was
            // fetched from. The change runs between them on the worker, so it must not touch
            // objects that belong to the caller's thread.
            ZoneFolder folder(where, *zoneStem);
            FetchAnswer fetched = stem ? fetchIn(where, folder, *zoneStem, *stem, name)
                                       : FetchAnswer{std::nullopt, kInvalidName};
            const std::optional<Record> record =
                change(fetched.second ? std::nullopt : std::move(fetched.first));
            // The change may decline by giving nothing; the file is then left as it was and no
            // write is announced.
            if (!record)
                return kCancelled;
            return saveIn(where, folder, *zoneStem, stemFor(record->name()), *record);
        },
        reporting(recordPath(zoneStem.value_or(QString()), stem.value_or(QString())),
                  std::move(done)),
        kNoAnswer);
}

void SyncFolderRecordStore::deleteRecord(const QString& zone, const QString& name, QObject* context,
                                         std::function<void(int)> done) {
    const std::optional<QString> zoneStem = stemFor(zone);
    const std::optional<QString> stem = stemFor(name);
    submit<int>(
        context,
        [zoneStem, stem](const Place& where) -> int {
            if (!zoneStem || !stem)
                return kInvalidName;
            int code = 0;
            const Dir root = openRoot(where, code);
            if (!root.isOpen())
                return code;
            int error = 0;
            const Dir folder = root.sub(kZones, false, &error).sub(*zoneStem, false, &error);
            // With no zone there is no such record either, so the answer is kUnknownItem, where a
            // fetch or save would say that the zone is missing.
            if (!folder.isOpen())
                return error == ENOENT ? kUnknownItem : kReadWriteFailed;
            if (const int e = fault(where, FileCall::Remove))
                return writeCode(e);
            const QByteArray file = QFile::encodeName(*stem + kSuffix);
            // Forgotten before the file is removed, whether or not that succeeds: if it fails, the
            // cost is one more reading at the next fetch.
            if (where.recent)
                where.recent->forget(recentKey(where, *zoneStem, *stem));
            if (::unlinkat(folder.fd(), file.constData(), 0) == 0)
                return 0;
            // A file already gone, perhaps removed by another device, is an unknown item and not a
            // write failure.
            return errno == ENOENT ? kUnknownItem : writeCode(errno);
        },
        reporting(recordPath(zoneStem.value_or(QString()), stem.value_or(QString())),
                  std::move(done)),
        kNoAnswer);
}

}  // namespace velnor::platform
