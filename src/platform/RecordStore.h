#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <variant>

#include "platform/StalledRead.h"

namespace velnor::platform {

// A typed record: a type, a name and fields in the order they were set.
class Record {
public:
    struct Date {
        double secondsSince1970 = 0;
        bool operator==(const Date&) const = default;
    };
    using Value = std::variant<QString, double, qint64, Date>;
    using Field = QPair<QString, Value>;

    Record() = default;
    Record(QString type, QString name) : type_(std::move(type)), name_(std::move(name)) {}

    QString type() const { return type_; }
    QString name() const { return name_; }
    const QList<Field>& fields() const { return fields_; }

    // Replaces the field in place, or adds it at the end.
    void set(const QString& key, Value value);
    void remove(const QString& key);
    const Value* field(const QString& key) const;

    // Typed reads: a number read as a double takes a double or an int64; read as an int64, an
    // int64 or a whole double in range; a date only a date; a text only a text.
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<qint64> int64Value(const QString& key) const;
    std::optional<double> dateValue(const QString& key) const;  // seconds since 1970
    std::optional<QString> stringValue(const QString& key) const;

    bool operator==(const Record&) const = default;

private:
    QString type_;
    QString name_;
    QList<Field> fields_;
};

// What the record store answers besides success (0). Each has one fixed sentence.
namespace recorderror {
inline constexpr int kNotAvailable = 3;
inline constexpr int kReadWriteFailed = 4;
inline constexpr int kNotPermitted = 10;
inline constexpr int kUnknownItem = 11;
inline constexpr int kInvalidName = 12;
inline constexpr int kRecordChanged = 14;
inline constexpr int kFolderFull = 25;
inline constexpr int kZoneNotFound = 26;
inline constexpr int kTooLarge = 27;
// An update whose change decided to save nothing.
inline constexpr int kCancelled = 20;
// A folder of the shared folder's own layout is a link, which is never followed: the folder of
// all zones, a zone's folder, the key-value folder. Nothing is written until it is a real
// folder again.
inline constexpr int kZonesFolderLinked = 101;
inline constexpr int kZoneFolderLinked = 102;
inline constexpr int kKeyValueFolderLinked = 103;
// The folder's file system did not answer in time (a network share or a disk that stopped
// answering).
inline constexpr int kNoAnswer = 104;
// The sentence shown for a code; never carries a path or a system error text. A linked zone's
// folder is named after `zone`, the caller's own zone; no other name is ever put in.
QString message(int code, const QString& zone = {});
}  // namespace recorderror

// The accounts found in a folder: the one its devices agree on, and every account there (the
// agreed one among them). Devices that signed in apart, before their folders met, leave more
// than one: all of them then take the agreed one.
struct FolderAccounts {
    std::optional<QString> agreed;
    QStringList met;  // sorted
    bool operator==(const FolderAccounts&) const = default;
};

enum class AccountStatus {
    CouldNotDetermine = 0,
    Available = 1,
    Restricted = 2,
    NoAccount = 3,
    TemporarilyUnavailable = 4,
};

// The store of records shared by the user's devices, and the account they share. Every
// operation answers later, on the main thread, through `done`; no answer comes once `context`
// is gone. An answer that does not come within kDeadline (the folder's file system stopped
// answering) is given as kNoAnswer, and the late one is dropped.
class RecordStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDeadline = kStalledReadPatience;

    using QObject::QObject;
    ~RecordStore() override = default;

    virtual void accountStatus(QObject* context,
                               std::function<void(AccountStatus, int error)> done) = 0;
    // The account identifier, made on first use.
    virtual void userRecordName(QObject* context, std::function<void(QString, int error)> done) = 0;
    // The account identifiers the folder holds; never makes one.
    virtual void readAccountIdentifier(QObject* context,
                                       std::function<void(FolderAccounts, int error)> done) = 0;
    // The shared folder as the user knows it ("~" for the home folder); empty for the default.
    virtual QString containerIdentifier() const = 0;

    virtual void saveZone(const QString& zone, QObject* context,
                          std::function<void(int error)> done) = 0;
    virtual void fetchRecord(const QString& zone, const QString& name, QObject* context,
                             std::function<void(std::optional<Record>, int error)> done) = 0;
    virtual void saveRecord(const QString& zone, const Record& record, QObject* context,
                            std::function<void(int error)> done) = 0;
    virtual void deleteRecord(const QString& zone, const QString& name, QObject* context,
                              std::function<void(int error)> done) = 0;

    // Fetches a record and saves what `change` makes of it; `change` gets nothing when the fetch
    // failed, whatever the reason, and returns nothing to save nothing (the answer is then
    // kCancelled). Answers the save's code. A store may do both in one step off the main
    // thread: `change` then runs there and must own everything it uses. By default, a
    // fetchRecord, then a saveRecord once it answered.
    using RecordChange = std::function<std::optional<Record>(std::optional<Record> fetched)>;
    virtual void updateRecord(const QString& zone, const QString& name, RecordChange change,
                              QObject* context, std::function<void(int error)> done);

    // Follows the records of a zone: zoneChanged() whenever a record appears there or goes. By
    // default nothing is followed.
    virtual void watchZone(const QString& zone);

signals:
    // The folder changed, or its account file appeared, changed or vanished.
    void accountChanged();
    // A record of a followed zone appeared or went (another device's, or this one's).
    void zoneChanged(const QString& zone);
};

}  // namespace velnor::platform
