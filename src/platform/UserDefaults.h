#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <memory>

class QSettings;

namespace velnor::platform {

// The user-defaults store: per-user settings read with a default at each point of use.
// Absent and empty are different: contains() tells them apart.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~UserDefaults() override = default;

    virtual bool contains(const QString& key) const = 0;
    // An invalid QVariant when the key is absent.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;
    virtual void sync() {}

    // Typed reads with the default used when the key is absent or its value cannot be read.
    bool boolValue(const QString& key, bool fallback) const;
    double doubleValue(const QString& key, double fallback) const;
    qint64 intValue(const QString& key, qint64 fallback) const;
    QString stringValue(const QString& key, const QString& fallback = {}) const;
    QByteArray dataValue(const QString& key) const;
    std::optional<QString> optionalString(const QString& key) const;

    // Keeps an unreadable stored value under "<key>.unreadable" before it is overwritten.
    void setAside(const QString& key);

signals:
    void valueChanged(const QString& key);
};

// The real store: an INI file in the user's configuration folder ("velnor/velnor.ini").
class SettingsUserDefaults final : public UserDefaults {
    Q_OBJECT
public:
    // An empty path means the default location.
    explicit SettingsUserDefaults(const QString& filePath = {}, QObject* parent = nullptr);
    ~SettingsUserDefaults() override;

    bool contains(const QString& key) const override;
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;
    void sync() override;

    QString filePath() const;
    // The copy made of a file that could not be parsed, or empty when the file was fine.
    QString corruptCopyPath() const { return corruptCopy_; }

    // Values larger than this are kept in a file of their own beside the settings file, so
    // saving a large value (the history) does not rewrite every setting and vice versa.
    static constexpr qsizetype kLargeValueBytes = 32 * 1024;

private:
    bool isLarge(const QVariant& value) const;
    QString largePath(const QString& key) const;
    void loadLargeValues();

    std::unique_ptr<QSettings> settings_;
    QString corruptCopy_;
    QString largeDir_;
    QHash<QString, QVariant> large_;
};

// An in-memory store for tests and for running without a writable configuration folder.
class MemoryUserDefaults final : public UserDefaults {
    Q_OBJECT
public:
    using UserDefaults::UserDefaults;

    bool contains(const QString& key) const override { return values_.contains(key); }
    QVariant value(const QString& key) const override { return values_.value(key); }
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override { return values_.keys(); }

private:
    QHash<QString, QVariant> values_;
};

}  // namespace velnor::platform
