/*
 * Builds an update out of a store's separate fetch and save, looks up and converts the fields of a
 * record, and words error codes for the user. An update returns once the fetch is handed over;
 * when that answers, control passes through the caller's change and ends in a save or a cancelled
 * answer. The typed reads share one key lookup, so a missing key and an unsuitable type look the
 * same to the caller.
 */
#include "platform/RecordStore.h"

#include <QPointer>
#include <cmath>

namespace velnor::platform {

void RecordStore::updateRecord(const QString& zone, const QString& name, RecordChange change,
                               QObject* context, std::function<void(int error)> done) {
    // The fetch answers after this call has returned, so the context is held weakly and the
    // callbacks are moved into the closure.
    QPointer<QObject> guard(context);
    fetchRecord(zone, name, context,
                [this, zone, guard, change = std::move(change), done = std::move(done)](
                    std::optional<Record> fetched, int) {
                    // Must come before the change runs: with the context gone, nothing is changed,
                    // saved or answered.
                    if (!guard)
                        return;
                    const std::optional<Record> record = change(std::move(fetched));
                    if (record)
                        saveRecord(zone, *record, guard, done);
                    else
                        done(recorderror::kCancelled);
                });
}

void RecordStore::watchZone(const QString&) {}

// Keys stay unique because a match is overwritten where it stands. Keeping its place matters:
// records compare their fields in order, so the same fields in another order are unequal.
void Record::set(const QString& key, Value value) {
    for (Field& f : fields_) {
        if (f.first == key) {
            f.second = std::move(value);
            return;
        }
    }
    fields_.append(Field(key, std::move(value)));
}

void Record::remove(const QString& key) {
    fields_.removeIf([&](const Field& f) { return f.first == key; });
}

// The pointer leads into the field list, so use it before the record is next changed or destroyed.
// Null means the key is absent.
const Record::Value* Record::field(const QString& key) const {
    for (const Field& f : fields_) {
        if (f.first == key)
            return &f.second;
    }
    return nullptr;
}

std::optional<double> Record::doubleValue(const QString& key) const {
    const Value* v = field(key);
    if (!v)
        return std::nullopt;
    if (const auto* d = std::get_if<double>(v))
        return *d;
    // Whole numbers beyond 2^53 may be rounded here, as a double cannot hold each of them.
    if (const auto* i = std::get_if<qint64>(v))
        return double(*i);
    return std::nullopt;
}

std::optional<qint64> Record::int64Value(const QString& key) const {
    const Value* v = field(key);
    if (!v)
        return std::nullopt;
    if (const auto* i = std::get_if<qint64>(v))
        return *i;
    // A stored 3.0 reads as 3, while 3.5, NaN and infinities give nothing. The range is tested
    // before the cast, which is undefined for values that do not fit.
    if (const auto* d = std::get_if<double>(v)) {
        // 2^63 itself is out of range; every double below it in magnitude converts exactly.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -9223372036854775808.0 &&
            *d < 9223372036854775808.0)
            return qint64(*d);
    }
    return std::nullopt;
}

std::optional<double> Record::dateValue(const QString& key) const {
    const Value* v = field(key);
    // A plain number is not taken for a date, even if it holds seconds.
    if (const auto* d = v ? std::get_if<Date>(v) : nullptr)
        return d->secondsSince1970;
    return std::nullopt;
}

std::optional<QString> Record::stringValue(const QString& key) const {
    const Value* v = field(key);
    if (const auto* s = v ? std::get_if<QString>(v) : nullptr)
        return *s;
    return std::nullopt;
}

namespace recorderror {

QString message(int code, const QString& zone) {
    const auto linked = [](const QString& folder) {
        return QStringLiteral(
                   "The folder “%1” in the sync folder is a link; it must be a real "
                   "folder.")
            .arg(folder);
    };
    switch (code) {
        case kCancelled:
            return QStringLiteral("The request was cancelled.");
        case kZonesFolderLinked:
            return linked(QStringLiteral("zones"));
        // The zone goes into the sentence: "notes" is shown as "zones/notes".
        case kZoneFolderLinked:
            return linked(QStringLiteral("zones/") + zone);
        case kKeyValueFolderLinked:
            return linked(QStringLiteral("keyvalue"));
        case kNotAvailable:
            return QStringLiteral("The sync folder is not available.");
        case kNoAnswer:
            return QStringLiteral("The sync folder does not answer.");
        case kReadWriteFailed:
            return QStringLiteral("The sync folder could not be read or written.");
        case kNotPermitted:
            return QStringLiteral("Velnor may not write to the sync folder.");
        case kUnknownItem:
            return QStringLiteral("The record does not exist.");
        case kInvalidName:
            return QStringLiteral("The record name is not valid.");
        case kFolderFull:
            return QStringLiteral("The disk of the sync folder is full.");
        case kZoneNotFound:
            return QStringLiteral("The record zone does not exist.");
        case kTooLarge:
            return QStringLiteral("The record is too large.");
        // Codes without a case, such as kRecordChanged, get this general sentence; so would 0, so
        // call this for failures only.
        default:
            return QStringLiteral("The sync folder could not be read or written.");
    }
}

}  // namespace recorderror

}  // namespace velnor::platform
