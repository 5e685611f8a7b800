/*
 * Converts the removed-device list to and from its stored JSON bytes. The encoder writes the text
 * by hand and leaves only the string escaping to Qt, while the decoder uses Qt's parser and
 * accepts a list whole or not at all. Member names are spelled out in both functions and must stay
 * the same in both.
 */
#include "remote/RemovedDevices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velnor::remote {

namespace {

// A text as a JSON string literal, quotes included.
void appendString(QByteArray& out, const QString& text) {
    // A one-element array is the shortest way to Qt's own string escaping.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Drops the brackets of the array: ["a"] is five bytes, and the three from index 1 are "a"
    // with its quotes.
    out.append(array.constData() + 1, array.size() - 2);
}

}  // namespace

// QJsonObject would sort its keys and put "modelName" before "name", so the objects are written
// piece by piece to keep the member order.
QByteArray encodeBlockedDevices(const QList<BlockedDevice>& devices) {
    QByteArray out;
    out.reserve(64 + devices.size() * 128);
    out.append('[');
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const BlockedDevice& d = devices[i];
        if (i)
            out.append(',');
        out.append("{\"id\":");
        appendString(out, d.id);
        out.append(",\"name\":");
        appendString(out, d.name);
        out.append(",\"modelName\":");
        appendString(out, d.modelName);
        out.append(",\"sfSymbol\":");
        appendString(out, d.sfSymbol);
        out.append('}');
    }
    out.append(']');
    return out;
}

std::optional<QList<BlockedDevice>> decodeBlockedDevices(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Empty bytes fail to parse and give nothing, whereas "[]" gives an empty list; callers can
    // tell the two apart.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray array = doc.array();
    QList<BlockedDevice> devices;
    devices.reserve(array.size());
    for (const QJsonValue& item : array) {
        if (!item.isObject())
            return std::nullopt;
        const QJsonObject o = item.toObject();
        const QJsonValue id = o.value(QLatin1String("id"));
        const QJsonValue name = o.value(QLatin1String("name"));
        const QJsonValue model = o.value(QLatin1String("modelName"));
        const QJsonValue symbol = o.value(QLatin1String("sfSymbol"));
        if (!id.isString() || !name.isString() || !model.isString() || !symbol.isString())
            return std::nullopt;
        devices.append(
            BlockedDevice{id.toString(), name.toString(), model.toString(), symbol.toString()});
    }
    return devices;
}

}  // namespace velnor::remote
