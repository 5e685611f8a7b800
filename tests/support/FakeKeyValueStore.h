#pragma once

#include <QHash>
#include <QJsonValue>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "platform/Clock.h"
#include "platform/KeyValueStore.h"

namespace velnor::test {

// An in-memory key-value store. Tests play the other devices with setExternally() and
// deliverExternalChange(); every local write is logged.
//
// Made with a clock, it keeps the time of every write (removals included) as the shared store
// does: a local write is stamped now, or just after the key's last time when that is later;
// another device's write carries the time the test gives it (now by default); a value offered
// with a time no later than the key's stays out, and an offered time that is no entry time counts
// as the oldest. Made without one, it keeps no times: an offered value is simply written.
class FakeKeyValueStore final : public platform::KeyValueStore {
    Q_OBJECT
public:
    explicit FakeKeyValueStore(QObject* parent = nullptr) : KeyValueStore(parent) {}
    explicit FakeKeyValueStore(const platform::Clock& clock, QObject* parent = nullptr)
        : KeyValueStore(parent), clock_(&clock) {}

    QJsonValue value(const QString& key) const override {
        const auto it = values_.constFind(key);
        return it == values_.cend() ? QJsonValue(QJsonValue::Undefined) : *it;
    }
    std::optional<qint64> modifiedAt(const QString& key) const override {
        const auto it = times_.constFind(key);
        if (it == times_.cend())
            return std::nullopt;
        return *it;
    }
    void setValue(const QString& key, const QJsonValue& value) override {
        if (value.isUndefined() || value.isNull()) {
            remove(key);
            return;
        }
        values_.insert(key, value);
        stamp(key);
        writes << key;
    }
    void offerValue(const QString& key, const QJsonValue& value, qint64 modifiedAt) override {
        if (!clock_) {
            setValue(key, value);
            return;
        }
        if (value.isUndefined() || value.isNull())
            return;
        if (!platform::isEntryTime(modifiedAt))
            modifiedAt = 0;
        if (const auto it = times_.constFind(key); it != times_.cend() && *it >= modifiedAt)
            return;
        values_.insert(key, value);
        times_.insert(key, modifiedAt);
        writes << key;
    }
    void remove(const QString& key) override {
        values_.remove(key);
        stamp(key);
        writes << key;
    }
    QStringList keys() const override { return values_.keys(); }
    bool synchronize() override {
        ++synchronizations;
        return true;
    }

    // Another device's write (or removal, for an undefined value), not yet announced; with a
    // clock, made at `modifiedAt` (now when not given).
    void setExternally(const QString& key, const QJsonValue& value,
                       std::optional<qint64> modifiedAt = std::nullopt) {
        if (value.isUndefined())
            values_.remove(key);
        else
            values_.insert(key, value);
        if (clock_)
            times_.insert(key, modifiedAt.value_or(clock_->now().toMSecsSinceEpoch()));
    }
    void deliverExternalChange(const QStringList& keys) { emit changedExternally(keys); }

    QStringList writes;  // keys written or removed locally, in order
    int synchronizations = 0;

private:
    void stamp(const QString& key) {
        if (!clock_)
            return;
        qint64 time = clock_->now().toMSecsSinceEpoch();
        if (const auto it = times_.constFind(key); it != times_.cend())
            time = std::max(time, *it + 1);
        times_.insert(key, time);
    }

    const platform::Clock* clock_ = nullptr;
    QHash<QString, QJsonValue> values_;
    QHash<QString, qint64> times_;
};

}  // namespace velnor::test
