#pragma once

#include <QHash>
#include <QJsonValue>
#include <QStringList>

#include "platform/KeyValueStore.h"

namespace velnor::test {

// An in-memory key-value store. Tests play the other devices with setExternally() and
// deliverExternalChange(); every local write is logged.
class FakeKeyValueStore final : public platform::KeyValueStore {
    Q_OBJECT
public:
    using KeyValueStore::KeyValueStore;

    QJsonValue value(const QString& key) const override {
        const auto it = values_.constFind(key);
        return it == values_.cend() ? QJsonValue(QJsonValue::Undefined) : *it;
    }
    void setValue(const QString& key, const QJsonValue& value) override {
        if (value.isUndefined() || value.isNull()) {
            remove(key);
            return;
        }
        values_.insert(key, value);
        writes << key;
    }
    void remove(const QString& key) override {
        values_.remove(key);
        writes << key;
    }
    QStringList keys() const override { return values_.keys(); }
    bool synchronize() override {
        ++synchronizations;
        return true;
    }

    // Another device's write, not yet announced.
    void setExternally(const QString& key, const QJsonValue& value) {
        if (value.isUndefined())
            values_.remove(key);
        else
            values_.insert(key, value);
    }
    void deliverExternalChange(const QStringList& keys) { emit changedExternally(keys); }

    QStringList writes;  // keys written or removed locally, in order
    int synchronizations = 0;

private:
    QHash<QString, QJsonValue> values_;
};

}  // namespace velnor::test
