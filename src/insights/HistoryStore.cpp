// The stored form of the history: encode and decode.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <charconv>
#include <cmath>

#include "insights/HistoryService.h"

namespace velnor::insights {

namespace {

// Shortest text that reads back as the same double.
void appendNumber(QByteArray& out, double v) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr - buf);
}

bool isHex(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// The canonical 8-4-4-4-12 form only (either letter case): no braces, no other spellings.
std::optional<QUuid> parseUuid(const QString& text) {
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != QLatin1Char('-') : !isHex(text[i]))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

std::optional<double> number(const QJsonObject& o, QLatin1String key) {
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

}  // namespace

std::optional<QByteArray> HistoryService::encode(const std::vector<Sample>& samples) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(samples.size()) * 200 + 2);
    out.append('[');
    bool first = true;
    for (const Sample& s : samples) {
        const double values[] = {s.date,        s.cpu,       s.memory,
                                 s.downloadBPS, s.uploadBPS, s.userActiveSeconds.value_or(0.0)};
        for (double v : values)
            if (!std::isfinite(v))
                return std::nullopt;
        if (!first)
            out.append(',');
        first = false;
        out.append("{\"id\":\"");
        out.append(s.id.toByteArray(QUuid::WithoutBraces).toUpper());
        out.append("\",\"date\":");
        appendNumber(out, s.date);
        out.append(",\"cpu\":");
        appendNumber(out, s.cpu);
        out.append(",\"memory\":");
        appendNumber(out, s.memory);
        out.append(",\"downloadBPS\":");
        appendNumber(out, s.downloadBPS);
        out.append(",\"uploadBPS\":");
        appendNumber(out, s.uploadBPS);
        if (s.userActiveSeconds) {
            out.append(",\"userActiveSeconds\":");
            appendNumber(out, *s.userActiveSeconds);
        }
        out.append('}');
    }
    out.append(']');
    return out;
}

std::optional<std::vector<HistoryService::Sample>> HistoryService::decode(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray array = doc.array();
    std::vector<Sample> out;
    out.reserve(static_cast<size_t>(array.size()));
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject o = element.toObject();
        const QJsonValue idValue = o.value(QLatin1String("id"));
        if (!idValue.isString())
            return std::nullopt;
        const auto id = parseUuid(idValue.toString());
        const auto date = number(o, QLatin1String("date"));
        const auto cpu = number(o, QLatin1String("cpu"));
        const auto memory = number(o, QLatin1String("memory"));
        const auto down = number(o, QLatin1String("downloadBPS"));
        const auto up = number(o, QLatin1String("uploadBPS"));
        if (!id || !date || !cpu || !memory || !down || !up)
            return std::nullopt;
        Sample s{*id, *date, *cpu, *memory, *down, *up, std::nullopt};
        const QJsonValue idle = o.value(QLatin1String("userActiveSeconds"));
        if (idle.isDouble())
            s.userActiveSeconds = idle.toDouble();
        else if (!idle.isUndefined() && !idle.isNull())
            return std::nullopt;
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace velnor::insights
