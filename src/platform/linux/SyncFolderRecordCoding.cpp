// How a record is written in its file, and read back.

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

#include "platform/linux/SyncFolderRecordLayout.h"
#include "platform/linux/SyncFolderRecordStore.h"

namespace velnor::platform {

using recordlayout::kFormat;

namespace {

QJsonObject encodeField(const Record::Value& value, bool& ok) {
    return std::visit(
        [&](const auto& v) -> QJsonObject {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                return {{QStringLiteral("string"), v}};
            } else if constexpr (std::is_same_v<T, double>) {
                // JSON has no NaN or infinity, so such a value clears the flag and encodeRecord
                // refuses the whole record. The flag is only ever lowered: a good field after a
                // bad one does not raise it again.
                ok = ok && std::isfinite(v);
                return {{QStringLiteral("double"), v}};
            } else if constexpr (std::is_same_v<T, qint64>) {
                // Kept as text, since a double holds whole numbers exactly only up to 2^53:
                // 9007199254740993 read as a double would come back as 9007199254740992.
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
    // Exactly one member, the kind with its value. An object naming two kinds, such as a string
    // and a double, is refused, not settled by key order.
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
        // The number parser alone also takes "+5" or " 5", which encodeField never writes; the
        // pattern refuses them. Nineteen digits are enough for 9223372036854775807, and a 19-digit
        // number above it already failed in the parser.
        if (ok && decimal.match(text).hasMatch())
            return Record::Value(n);
    }
    // An unknown kind, or a known kind holding the wrong JSON type, ends here.
    return std::nullopt;
}

}  // namespace

// The object keeps its keys sorted, so two records with the same fields set in a different order
// give the same bytes.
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
    // A file of format 2 is refused here, because its fields might not mean what this code
    // expects. The name inside must equal the one asked for, so a file copied or renamed to
    // another stem is not taken for that record.
    if (!format.isDouble() || format.toDouble() > kFormat || !type.isString() ||
        root.value(QStringLiteral("recordName")) != QJsonValue(name) || !fields.isObject())
        return std::nullopt;
    Record record(type.toString(), name);
    const QJsonObject obj = fields.toObject();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        std::optional<Record::Value> value = decodeField(*it);
        // One unreadable field refuses the record: returned without it, the record would lose that
        // field for good at the next save.
        if (!value)
            return std::nullopt;
        record.set(it.key(), std::move(*value));
    }
    return record;
}

}  // namespace velnor::platform
