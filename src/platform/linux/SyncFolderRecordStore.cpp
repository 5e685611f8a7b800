#include "platform/linux/SyncFolderRecordStore.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/SyncFolder.h"

namespace velnor::platform {

using syncfiles::Dir;
using syncfiles::FileStamp;
using syncfiles::ReadResult;
using namespace recorderror;

namespace {

constexpr int kFormat = 1;
const QString& kAccountFile = syncfiles::kAccountFileName;
const QString& kZones = syncfiles::kZonesFolderName;
const QString kSuffix = QStringLiteral(".json");

using FileCall = SyncFolderRecordStore::FileCall;
using Place = SyncFolderRecordStore::Place;

int fault(const Place& place, FileCall call) {
    return place.faults ? place.faults(call) : 0;
}

int writeCode(int error) {
    switch (error) {
        case 0:
            return 0;
        case ENOSPC:
        case EDQUOT:
            return kFolderFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return kNotPermitted;
        default:
            return kReadWriteFailed;
    }
}

// A name from data as a file stem, or nothing when it cannot be one.
std::optional<QString> stemFor(const QString& name) {
    if (name.isEmpty())
        return std::nullopt;
    const QString stem = syncfiles::encodeName(name);
    if (stem.size() > syncfiles::kMaxStemBytes)
        return std::nullopt;
    return stem;
}

// The root, made first only when it is the default folder. Code 3 when it is missing.
Dir openRoot(const Place& place, int& code) {
    code = 0;
    if (place.noFolder) {
        code = kNotAvailable;
        return {};
    }
    const QByteArray native = QFile::encodeName(place.root);
    if (place.isDefault) {
        struct stat st {};
        if (::stat(native.constData(), &st) != 0 && errno == ENOENT && QDir().mkpath(place.root))
            ::chmod(native.constData(), 0700);
    }
    int error = 0;
    Dir root = Dir::open(place.root, &error);
    if (!root.isOpen())
        code = error == ENOENT || error == ENOTDIR ? kNotAvailable : kReadWriteFailed;
    return root;
}

const QRegularExpression& uuidPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern;
}

enum class AccountRead { Missing, Ok, Damaged, Failed };

// At most this many other accounts are kept as met in the account file.
constexpr qsizetype kMaxMetAccounts = 16;

struct AccountFile {
    QString id;
    // Seconds since 1970; 0 for a file written before the date was kept, which is older.
    double created = 0;
    // The other accounts that met this one here (kept when the file was settled on it).
    QStringList met;
};

AccountRead readAccountFile(const Dir& root, const QString& name, AccountFile& out) {
    const ReadResult read =
        syncfiles::readFile(root, name, SyncFolderRecordStore::kMaxAccountBytes);
    switch (read.status) {
        case ReadResult::Status::Missing:
            return AccountRead::Missing;
        case ReadResult::Status::TooLarge:
            return AccountRead::Damaged;
        case ReadResult::Status::Failed:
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
    if (!format.isDouble() || format.toDouble() > kFormat || !uuidPattern().match(value).hasMatch())
        return AccountRead::Damaged;
    if (!created.isUndefined() && (!created.isDouble() || !std::isfinite(created.toDouble())))
        return AccountRead::Damaged;
    out.id = value;
    out.created = created.toDouble(0);
    out.met.clear();
    for (const QJsonValue other : obj.value(QStringLiteral("met")).toArray()) {
        const QString id = other.toString();
        if (uuidPattern().match(id).hasMatch() && id != value && !out.met.contains(id) &&
            out.met.size() < kMaxMetAccounts)
            out.met << id;
    }
    out.met.sort();
    return AccountRead::Ok;
}

// The account file that settles the accounts met: the agreed one, with the others it met.
QByteArray settledAccount(const AccountFile& agreed) {
    return QJsonDocument(
               QJsonObject{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("accountID"), agreed.id},
                           {QStringLiteral("created"), agreed.created},
                           {QStringLiteral("met"), QJsonArray::fromStringList(agreed.met)}})
        .toJson(QJsonDocument::Compact);
}

// The rule every device applies on its own when accounts meet: the older one, then the smaller
// identifier.
bool agreedBefore(const AccountFile& a, const AccountFile& b) {
    if (a.created != b.created)
        return a.created < b.created;
    return a.id < b.id;
}

struct Accounts {
    // The account file's own state; Ok also when only conflict copies of it could be read.
    AccountRead state = AccountRead::Missing;
    std::optional<AccountFile> file;  // what the account file itself holds
    std::optional<AccountFile> agreed;
    QStringList met;  // every account found, the agreed one too; sorted
};

void addMet(QStringList& met, const AccountFile& file) {
    for (const QString& id : QStringList{file.id} + file.met) {
        if (!met.contains(id))
            met << id;
    }
}

// The account file and the conflict copies a sync tool made of it when devices that signed in
// apart met: every device reads the same files and so agrees on the same account. The accounts
// met are those of every file, and those a settled account file keeps.
Accounts readAccounts(const Dir& root, const Place& place) {
    Accounts out;
    if (fault(place, FileCall::ReadAccount)) {
        out.state = AccountRead::Failed;
        return out;
    }
    AccountFile file;
    out.state = readAccountFile(root, kAccountFile, file);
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
        addMet(out.met, copy);
        if (!out.agreed || agreedBefore(copy, *out.agreed))
            out.agreed = std::move(copy);
    }
    out.met.sort();
    if (out.agreed)
        out.state = AccountRead::Ok;
    return out;
}

// Makes the account file once: written and synced under a temporary name, then put in place
// only if no other device's file got there first. Returns 0, EEXIST or the errno that failed.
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
    if (!error)
        ::fsync(root.fd());
    return error;
}

QJsonObject encodeField(const Record::Value& value, bool& ok) {
    return std::visit(
        [&](const auto& v) -> QJsonObject {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                return {{QStringLiteral("string"), v}};
            } else if constexpr (std::is_same_v<T, double>) {
                ok = ok && std::isfinite(v);
                return {{QStringLiteral("double"), v}};
            } else if constexpr (std::is_same_v<T, qint64>) {
                return {{QStringLiteral("int64"), QString::number(v)}};
            } else {
                ok = ok && std::isfinite(v.secondsSince1970);
                return {{QStringLiteral("date"), v.secondsSince1970}};
            }
        },
        value);
}

std::optional<Record::Value> decodeField(const QJsonValue& json) {
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject obj = json.toObject();
    if (obj.size() != 1)
        return std::nullopt;
    const QString kind = obj.begin().key();
    const QJsonValue v = obj.begin().value();
    if (kind == QLatin1String("string") && v.isString())
        return Record::Value(v.toString());
    if (kind == QLatin1String("double") && v.isDouble() && std::isfinite(v.toDouble()))
        return Record::Value(v.toDouble());
    if (kind == QLatin1String("date") && v.isDouble() && std::isfinite(v.toDouble()))
        return Record::Value(Record::Date{v.toDouble()});
    if (kind == QLatin1String("int64") && v.isString()) {
        static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,19}$"));
        const QString text = v.toString();
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        if (ok && decimal.match(text).hasMatch())
            return Record::Value(n);
    }
    return std::nullopt;
}

using FetchAnswer = std::pair<std::optional<Record>, int>;

// A record as a reading of its file gives it: fields in the order of their keys.
Record asRead(const Record& record) {
    QList<Record::Field> fields = record.fields();
    std::sort(fields.begin(), fields.end(),
              [](const Record::Field& a, const Record::Field& b) { return a.first < b.first; });
    Record out(record.type(), record.name());
    for (Record::Field& f : fields)
        out.set(f.first, std::move(f.second));
    return out;
}

}  // namespace

class SyncFolderRecordStore::Recent {
public:
    std::optional<Record> find(const QString& path, const FileStamp& stamp) {
        std::lock_guard lock(mutex_);
        const auto it = records_.constFind(path);
        if (it == records_.cend() || it->first != stamp)
            return std::nullopt;
        return it->second;
    }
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

QString recentKey(const Place& where, const QString& zoneStem, const QString& stem) {
    return where.root + u'/' + zoneStem + u'/' + stem;
}

// The answer for a zone's folder that did not open because it, or the folder of all zones, is
// a link; 0 when neither is.
int linkedZoneCode(const Dir& root, const Dir& zones, const QString& zoneStem) {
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
        if (!tried_) {
            tried_ = true;
            root_ = openRoot(where_, code_);
            if (root_.isOpen()) {
                int error = 0;
                // Never made here: a missing zone is answered, so the caller sets it up again.
                const Dir zones = root_.sub(kZones, false, &error);
                folder_ = zones.sub(zoneStem_, false, &error);
                if (!folder_.isOpen()) {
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
    if (fault(where, FileCall::ReadRecord))
        return {std::nullopt, kReadWriteFailed};
    const QString file = stem + kSuffix;
    const QString key = recentKey(where, zoneStem, stem);
    if (where.recent) {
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
    if (!record)
        return {std::nullopt, kReadWriteFailed};
    if (where.recent)
        where.recent->keep(key, read.stamp, *record);
    return {std::move(record), 0};
}

int saveIn(const Place& where, ZoneFolder& zone, const QString& zoneStem,
           const std::optional<QString>& stem, const Record& record) {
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
    if (watchFd_ >= 0) {
        watchNotifier_ = std::make_unique<QSocketNotifier>(watchFd_, QSocketNotifier::Read, this);
        connect(watchNotifier_.get(), &QSocketNotifier::activated, this,
                &SyncFolderRecordStore::readZoneEvents);
    }
    connect(&folder_, &SyncFolder::rootChanged, this, [this] {
        ++accountGeneration_;
        ++rootGeneration_;
        accountSeen_ = false;
        accountStamps_.clear();
        emit accountChanged();
        checkAccountFile();
        // The zones are followed in the new folder.
        for (auto it = zones_.begin(); it != zones_.end(); ++it) {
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
    // A watch still being set up on the worker finds the descriptor closed and adds nothing.
    watchNotifier_.reset();
    if (watchFd_ >= 0)
        ::close(watchFd_);
}

QString SyncFolderRecordStore::recordPath(const QString& zoneStem, const QString& stem) const {
    return folder_.root() + u'/' + kZones + u'/' + zoneStem + u'/' + stem + kSuffix;
}

std::function<void(int)> SyncFolderRecordStore::reporting(const QString& path,
                                                          std::function<void(int)> done) {
    return [this, path, done = std::move(done)](int error) {
        if (!error)
            emit fileWritten(path);
        if (done)
            done(error);
    };
}

void SyncFolderRecordStore::watchZone(const QString& zone) {
    if (!stemFor(zone) || zones_.contains(zone))
        return;
    zones_.insert(zone, ZoneWatch{});
    watchZoneFolders();
}

namespace {

// What a zone's folder reports: records made, removed or renamed there, and the folder itself
// going away. A record replaced by a rename shows as the rename; links are not followed.
constexpr uint32_t kZoneWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

}  // namespace

void SyncFolderRecordStore::watchZoneFolders() {
    if (folder_.root().isEmpty() || watchFd_ < 0)
        return;
    for (auto it = zones_.begin(); it != zones_.end(); ++it) {
        if (it->watch >= 0 || it->adding)
            continue;
        it->adding = true;
        // Naming the folder looks it up on its file system, which may not answer: the worker
        // does it.
        const QByteArray path =
            QFile::encodeName(folder_.root() + u'/' + kZones + u'/' + *stemFor(it.key()));
        auto watch = std::make_shared<int>(-1);
        worker_.run([watch, fd = watchFd_,
                     path] { *watch = ::inotify_add_watch(fd, path.constData(), kZoneWatchMask); },
                    this,
                    [this, watch, zone = it.key(), generation = rootGeneration_] {
                        const auto found = zones_.find(zone);
                        if (generation != rootGeneration_ || found == zones_.end()) {
                            // Set up for a folder no longer in use.
                            if (*watch >= 0 && !zoneOfWatch(*watch))
                                ::inotify_rm_watch(watchFd_, *watch);
                            return;
                        }
                        found->adding = false;
                        // Missing for now: tried again once the zone is saved or its records
                        // are read.
                        if (*watch < 0)
                            return;
                        found->watch = *watch;
                        // What is there now is the starting point; only later changes are
                        // reported.
                        listZone(zone);
                    });
    }
}

std::optional<QString> SyncFolderRecordStore::zoneOfWatch(int watch) const {
    for (auto it = zones_.cbegin(); it != zones_.cend(); ++it) {
        if (it->watch == watch)
            return it.key();
    }
    return std::nullopt;
}

void SyncFolderRecordStore::readZoneEvents() {
    // Reading the reports never touches the folder itself.
    QSet<QString> changed;
    alignas(struct inotify_event) char buffer[8 * 1024];
    for (;;) {
        const ssize_t n = ::read(watchFd_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                for (auto it = zones_.cbegin(); it != zones_.cend(); ++it) {
                    if (it->watch >= 0)
                        changed.insert(it.key());
                }
                continue;
            }
            const std::optional<QString> zone = zoneOfWatch(event->wd);
            if (!zone)
                continue;
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                // Gone (or moved elsewhere): watched again when it is there once more.
                if (event->mask & IN_MOVE_SELF)
                    ::inotify_rm_watch(watchFd_, event->wd);
                zones_[*zone].watch = -1;
            }
            changed.insert(*zone);
        }
    }
    for (const QString& zone : changed)
        zoneFolderChanged(zone);
}

void SyncFolderRecordStore::zoneFolderChanged(const QString& zone) {
    ZoneWatch& watch = zones_[zone];
    if (watch.settle)
        return;
    watch.settle = scheduler_.after(kZoneSettleDelay, this, [this, zone] {
        zones_[zone].settle = 0;
        listZone(zone);
    });
}

void SyncFolderRecordStore::listZone(const QString& zone) {
    ZoneWatch& watch = zones_[zone];
    const quint64 generation = ++watch.generation;
    auto listed = std::make_shared<std::optional<QSet<QString>>>();
    worker_.run(
        [listed, root = folder_.root(), stem = *stemFor(zone)] {
            int error = 0;
            const Dir folder = Dir::open(root).sub(kZones, false, &error).sub(stem, false, &error);
            const std::optional<QStringList> names = syncfiles::listFiles(folder, kSuffix);
            if (!names)
                return;
            QSet<QString> records;
            for (const QString& name : *names) {
                // Records only: temporaries and conflict copies come and go unseen.
                if (syncfiles::decodeStem(name.chopped(kSuffix.size())))
                    records.insert(name);
            }
            *listed = std::move(records);
        },
        this,
        [this, zone, listed, generation] {
            ZoneWatch& watch = zones_[zone];
            if (generation != watch.generation)
                return;
            const bool changed = watch.records && *listed != watch.records;
            watch.records = *listed;
            if (watch.watch < 0)
                watchZoneFolders();
            if (changed)
                emit zoneChanged(zone);
        });
}

SyncFolderRecordStore::Place SyncFolderRecordStore::place() const {
    return Place{folder_.root(), folder_.isDefault(), folder_.namesNoFolder(), faults_, recent_};
}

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
    auto result = std::make_shared<Result>(late);
    worker_.run([result, work = std::move(work), where = place()] { *result = work(where); }, this,
                [this, state, result] {
                    if (!state->answered)
                        scheduler_.cancel(state->deadline);
                    state->give(*result);
                });
}

void SyncFolderRecordStore::checkAccountFile() {
    struct Look {
        syncfiles::AccountStamps stamps;
        bool settled = false;
    };
    auto look = std::make_shared<Look>();
    worker_.run(
        [look, where = place()] {
            int code = 0;
            const Place quiet{where.root, false, where.noFolder, {}, {}};
            const Dir root = openRoot(quiet, code);
            look->stamps = syncfiles::accountStamps(root);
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
            settled.met.removeAll(settled.id);
            settled.met = settled.met.mid(0, kMaxMetAccounts);
            if (accounts.file && accounts.file->id == settled.id &&
                accounts.file->met == settled.met)
                return;
            if (syncfiles::writeFileAtomic(root, kAccountFile, settledAccount(settled), true) ==
                0) {
                look->settled = true;
                look->stamps = syncfiles::accountStamps(root);
            }
        },
        this,
        [this, look, generation = accountGeneration_, path = accountPath()] {
            if (generation != accountGeneration_)
                return;
            if (look->settled)
                emit fileWritten(path);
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
                if (code == kNotAvailable &&
                    ::stat(QFile::encodeName(where.root).constData(), &st) == 0 &&
                    !S_ISDIR(st.st_mode))
                    return {AccountStatus::Restricted, 0};
                if (code == kNotAvailable)
                    return {AccountStatus::TemporarilyUnavailable, 0};
                return {AccountStatus::CouldNotDetermine, kReadWriteFailed};
            }
            if (::fstat(root.fd(), &st) != 0)
                return {AccountStatus::CouldNotDetermine, kReadWriteFailed};
            // A folder others may write to could hand this device someone else's account.
            if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & S_IWOTH) ||
                ((st.st_mode & S_IWGRP) && st.st_gid != ::getegid()))
                return {AccountStatus::Restricted, 0};
            switch (readAccounts(root, where).state) {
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
            if (!a.second)
                watchZoneFolders();
            done(std::move(a.first), a.second);
        },
        Answer{std::nullopt, kNoAnswer});
}

void SyncFolderRecordStore::saveRecord(const QString& zone, const Record& record, QObject* context,
                                       std::function<void(int)> done) {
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
            ZoneFolder folder(where, *zoneStem);
            FetchAnswer fetched = stem ? fetchIn(where, folder, *zoneStem, *stem, name)
                                       : FetchAnswer{std::nullopt, kInvalidName};
            const std::optional<Record> record =
                change(fetched.second ? std::nullopt : std::move(fetched.first));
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
            if (!folder.isOpen())
                return error == ENOENT ? kUnknownItem : kReadWriteFailed;
            if (const int e = fault(where, FileCall::Remove))
                return writeCode(e);
            const QByteArray file = QFile::encodeName(*stem + kSuffix);
            if (where.recent)
                where.recent->forget(recentKey(where, *zoneStem, *stem));
            if (::unlinkat(folder.fd(), file.constData(), 0) == 0)
                return 0;
            return errno == ENOENT ? kUnknownItem : writeCode(errno);
        },
        reporting(recordPath(zoneStem.value_or(QString()), stem.value_or(QString())),
                  std::move(done)),
        kNoAnswer);
}

std::optional<QByteArray> SyncFolderRecordStore::encodeRecord(const Record& record) {
    bool ok = true;
    QJsonObject fields;
    for (const Record::Field& f : record.fields())
        fields.insert(f.first, encodeField(f.second, ok));
    if (!ok)
        return std::nullopt;
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("recordType"), record.type()},
                           {QStringLiteral("recordName"), record.name()},
                           {QStringLiteral("fields"), fields}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<Record> SyncFolderRecordStore::decodeRecord(const QByteArray& data,
                                                          const QString& name) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    const QJsonValue format = root.value(QStringLiteral("format"));
    const QJsonValue type = root.value(QStringLiteral("recordType"));
    const QJsonValue fields = root.value(QStringLiteral("fields"));
    if (!format.isDouble() || format.toDouble() > kFormat || !type.isString() ||
        root.value(QStringLiteral("recordName")) != QJsonValue(name) || !fields.isObject())
        return std::nullopt;
    Record record(type.toString(), name);
    const QJsonObject obj = fields.toObject();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        std::optional<Record::Value> value = decodeField(*it);
        if (!value)
            return std::nullopt;
        record.set(it.key(), std::move(*value));
    }
    return record;
}

}  // namespace velnor::platform
