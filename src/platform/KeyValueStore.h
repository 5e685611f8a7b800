#pragma once

#include <QJsonValue>
#include <QObject>
#include <QStringList>
#include <optional>

namespace velnor::platform {

// The times of a key-value store's entries: milliseconds since 1970 on the writer's clock, from
// 1970 up to kLatestEntryTime (9e15 ms, some 285,000 years on, held exactly by a JSON number).
// Any other time is damage: readers of the store's files pass over an entry that carries one, the
// store never writes one, and a value kept beside the store with one counts as having no time.
inline constexpr qint64 kLatestEntryTime = 9'000'000'000'000'000;
constexpr bool isEntryTime(qint64 ms) {
    return ms >= 0 && ms <= kLatestEntryTime;
}
// The time a JSON number gives (a fraction dropped), when it is one of those.
inline std::optional<qint64> entryTime(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double ms = value.toDouble();
    if (!(ms >= 0 && ms <= double(kLatestEntryTime)))  // a NaN fails too
        return std::nullopt;
    return qint64(ms);
}

// A small key-value store shared by all of the user's devices. Values are JSON values; a key
// that was never written or was removed reads as undefined. Writes are local at once and reach
// the other devices later; changes made by other devices arrive through changedExternally().
class KeyValueStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~KeyValueStore() override = default;

    // Undefined when the key is absent.
    virtual QJsonValue value(const QString& key) const = 0;
    // When the value under the key (or its removal) was written, in milliseconds since 1970 on
    // the writer's clock; nothing when the key was never written or the store keeps no times.
    virtual std::optional<qint64> modifiedAt(const QString& key) const {
        Q_UNUSED(key);
        return std::nullopt;
    }
    // An undefined or null value removes the key.
    virtual void setValue(const QString& key, const QJsonValue& value) = 0;
    // A value this device wrote earlier, at `modifiedAt`, that may not have reached the store:
    // it is kept as written then, so a later write of the key (from any device) still wins. A
    // `modifiedAt` that is no entry time counts as the oldest time. A store that keeps no times
    // writes it.
    virtual void offerValue(const QString& key, const QJsonValue& value, qint64 modifiedAt) {
        Q_UNUSED(modifiedAt);
        setValue(key, value);
    }
    // A value for a key found without one (absent, removed): it decides the key only where no
    // value has been written since its newest removal, on whichever device, and then only when
    // it is the first such fill to be written, so that a value somebody wrote, or the first fill
    // to reach the store, is never replaced by it. A store that keeps no times writes it.
    virtual void fillValue(const QString& key, const QJsonValue& value) { setValue(key, value); }
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;
    // Pushes pending writes out and looks for other devices' changes soon. False when the
    // writes could not be stored; nothing relies on the answer.
    virtual bool synchronize() = 0;
    // Whether the store has read what the other devices and this device's earlier sessions wrote.
    // A store kept in a folder reads it after it is made, and again after a change of folder
    // (until then it answers with this device's entries in memory alone); others hold everything
    // from the start. A decision that a missing value allows (fill it in) waits for it.
    virtual bool isLoaded() const { return true; }
    // For a store kept in a folder that can change: the next change of folder leaves this
    // device's entries in the folder in use instead of carrying them into the next one. Others
    // have nothing to do.
    virtual void leaveEntriesBehind() {}

    bool contains(const QString& key) const { return !value(key).isUndefined(); }
    // The text under the key, or nothing when the key is absent or holds another kind of value.
    std::optional<QString> string(const QString& key) const {
        const QJsonValue v = value(key);
        if (!v.isString())
            return std::nullopt;
        return v.toString();
    }
    void setString(const QString& key, const QString& text) { setValue(key, QJsonValue(text)); }

signals:
    // Keys whose value another device changed (or removed). Never raised for this device's
    // own writes.
    void changedExternally(const QStringList& keys);
    // Keys whose value changed, without a write through this store, to one this device wrote:
    // its earlier writes read back from the store (newer than a copy kept beside it, such as
    // settings restored from an older backup, may know), or its own value again once a later one
    // of another device went away. No other device's change: whoever keeps a copy of the value
    // compares the times (modifiedAt) and keeps the newer one.
    void changedToOwnValues(const QStringList& keys);
    // The store has just read its folder for the first time (isLoaded() turned true), after the
    // change notices of that reading.
    void loaded();
};

}  // namespace velnor::platform
