#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cmath>

namespace velnor::platform {

namespace {

// QSettings treats "/" as a group separator and "\" specially; keys here are flat, so both are
// escaped into characters no key of ours uses.
QString encodeKey(const QString& key) {
    QString out = key;
    out.replace(QLatin1Char('%'), QLatin1String("%25"));
    out.replace(QLatin1Char('/'), QLatin1String("%2F"));
    out.replace(QLatin1Char('\\'), QLatin1String("%5C"));
    return out;
}

QString decodeKey(const QString& key) {
    QString out = key;
    out.replace(QLatin1String("%2F"), QLatin1String("/"));
    out.replace(QLatin1String("%5C"), QLatin1String("\\"));
    out.replace(QLatin1String("%25"), QLatin1String("%"));
    return out;
}

}  // namespace

bool UserDefaults::boolValue(const QString& key, bool fallback) const {
    const QVariant v = value(key);
    if (!v.isValid()) return fallback;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes")) return true;
    if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no") || text.isEmpty())
        return false;
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? d != 0 : fallback;
}

double UserDefaults::doubleValue(const QString& key, double fallback) const {
    const QVariant v = value(key);
    if (!v.isValid()) return fallback;
    bool ok = false;
    double d = 0;
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1.0 : 0.0;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        d = v.toString().trimmed().toDouble(&ok);  // QString::toDouble uses the C locale
    else
        d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? d : fallback;
}

qint64 UserDefaults::intValue(const QString& key, qint64 fallback) const {
    const QVariant v = value(key);
    if (!v.isValid()) return fallback;
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    bool ok = false;
    const QString text = v.toString().trimmed();
    const qint64 i = text.toLongLong(&ok);
    if (ok) return i;
    const double d = text.toDouble(&ok);
    if (ok && std::isfinite(d) && std::abs(d) < 9.2e18) return static_cast<qint64>(d);
    return fallback;
}

QString UserDefaults::stringValue(const QString& key, const QString& fallback) const {
    const QVariant v = value(key);
    if (!v.isValid()) return fallback;
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

std::optional<QString> UserDefaults::optionalString(const QString& key) const {
    if (!contains(key)) return std::nullopt;
    return stringValue(key);
}

QByteArray UserDefaults::dataValue(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) return {};
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return v.toString().toUtf8();
}

void UserDefaults::setAside(const QString& key) {
    if (!contains(key)) return;
    setValue(key + QStringLiteral(".unreadable"), value(key));
}

SettingsUserDefaults::SettingsUserDefaults(const QString& filePath, QObject* parent) : UserDefaults(parent) {
    QString path = filePath;
    if (path.isEmpty()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        path = dir + QStringLiteral("/velnor/velnor.ini");
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (settings_->status() == QSettings::FormatError) {
        // Keep the unreadable file before anything is written over it.
        corruptCopy_ = path + QStringLiteral(".corrupt-") +
                       QString::number(QDateTime::currentSecsSinceEpoch());
        QFile::copy(path, corruptCopy_);
    }
}

SettingsUserDefaults::~SettingsUserDefaults() {
    if (settings_) settings_->sync();
}

QString SettingsUserDefaults::filePath() const { return settings_->fileName(); }

bool SettingsUserDefaults::contains(const QString& key) const { return settings_->contains(encodeKey(key)); }

QVariant SettingsUserDefaults::value(const QString& key) const { return settings_->value(encodeKey(key)); }

void SettingsUserDefaults::setValue(const QString& key, const QVariant& value) {
    const QString k = encodeKey(key);
    if (settings_->contains(k) && settings_->value(k) == value) return;
    // Texts are stored as typed values so a text holding "," never reads back as a list.
    settings_->setValue(k, value);
    emit valueChanged(key);
}

void SettingsUserDefaults::remove(const QString& key) {
    const QString k = encodeKey(key);
    if (!settings_->contains(k)) return;
    settings_->remove(k);
    emit valueChanged(key);
}

QStringList SettingsUserDefaults::keys() const {
    QStringList out;
    for (const QString& k : settings_->allKeys()) out << decodeKey(k);
    return out;
}

void SettingsUserDefaults::sync() { settings_->sync(); }

void MemoryUserDefaults::setValue(const QString& key, const QVariant& value) {
    auto it = values_.find(key);
    if (it != values_.end() && *it == value) return;
    values_.insert(key, value);
    emit valueChanged(key);
}

void MemoryUserDefaults::remove(const QString& key) {
    if (values_.remove(key)) emit valueChanged(key);
}

}  // namespace velnor::platform
