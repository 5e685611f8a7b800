#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
    if (!v.isValid())
        return fallback;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0") ||
        text == QLatin1String("no") || text.isEmpty())
        return false;
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? d != 0 : fallback;
}

double UserDefaults::doubleValue(const QString& key, double fallback) const {
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    bool ok = false;
    double d = 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        d = v.toString().trimmed().toDouble(&ok);  // QString::toDouble uses the C locale
    else
        d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? d : fallback;
}

qint64 UserDefaults::intValue(const QString& key, qint64 fallback) const {
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    const QString text = v.toString().trimmed();
    const qint64 i = text.toLongLong(&ok);
    if (ok)
        return i;
    const double d = text.toDouble(&ok);
    if (ok && std::isfinite(d) && std::abs(d) < 9.2e18)
        return static_cast<qint64>(d);
    return fallback;
}

QString UserDefaults::stringValue(const QString& key, const QString& fallback) const {
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

std::optional<QString> UserDefaults::optionalString(const QString& key) const {
    if (!contains(key))
        return std::nullopt;
    return stringValue(key);
}

QByteArray UserDefaults::dataValue(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

void UserDefaults::setAside(const QString& key) {
    if (!contains(key))
        return;
    setValue(key + QStringLiteral(".unreadable"), value(key));
}

SettingsUserDefaults::SettingsUserDefaults(const QString& filePath, QObject* parent)
    : UserDefaults(parent) {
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
    const QFileInfo info(path);
    largeDir_ = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                QStringLiteral(".values");
    loadLargeValues();
}

namespace {
// File names of large values: the key with every byte outside [A-Za-z0-9._-] percent-encoded.
QString fileNameForKey(const QString& key) {
    return QString::fromLatin1(key.toUtf8().toPercentEncoding(QByteArray(), QByteArray("~")));
}
}  // namespace

bool SettingsUserDefaults::isLarge(const QVariant& value) const {
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().size() > kLargeValueBytes;
    if (value.typeId() == QMetaType::QString)
        return value.toString().size() > kLargeValueBytes;
    return false;
}

QString SettingsUserDefaults::largePath(const QString& key) const {
    return largeDir_ + QLatin1Char('/') + fileNameForKey(key);
}

void SettingsUserDefaults::loadLargeValues() {
    const QDir dir(largeDir_);
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        if (content.isEmpty())
            continue;
        const QString key = QString::fromUtf8(QByteArray::fromPercentEncoding(name.toLatin1()));
        // One tag byte tells text from data.
        if (content.front() == 's')
            large_.insert(key, QString::fromUtf8(content.constData() + 1, content.size() - 1));
        else if (content.front() == 'b')
            large_.insert(key, content.mid(1));
    }
}

SettingsUserDefaults::~SettingsUserDefaults() {
    if (settings_)
        settings_->sync();
}

QString SettingsUserDefaults::filePath() const {
    return settings_->fileName();
}

bool SettingsUserDefaults::contains(const QString& key) const {
    return large_.contains(key) || settings_->contains(encodeKey(key));
}

QVariant SettingsUserDefaults::value(const QString& key) const {
    auto it = large_.constFind(key);
    if (it != large_.constEnd())
        return *it;
    return settings_->value(encodeKey(key));
}

void SettingsUserDefaults::setValue(const QString& key, const QVariant& value) {
    const QString k = encodeKey(key);
    if (isLarge(value)) {
        auto it = large_.constFind(key);
        if (it != large_.constEnd() && *it == value)
            return;
        QDir().mkpath(largeDir_);
        QSaveFile file(largePath(key));
        if (file.open(QIODevice::WriteOnly)) {
            const bool text = value.typeId() == QMetaType::QString;
            file.write(text ? "s" : "b", 1);
            file.write(text ? value.toString().toUtf8() : value.toByteArray());
            if (file.commit()) {
                large_.insert(key, value);
                settings_->remove(k);
                emit valueChanged(key);
                return;
            }
        }
        // The file could not be written: keep the value in the settings file instead.
    }
    if (large_.remove(key) > 0)
        QFile::remove(largePath(key));
    if (settings_->contains(k) && settings_->value(k) == value)
        return;
    // Texts are stored as typed values so a text holding "," never reads back as a list.
    settings_->setValue(k, value);
    emit valueChanged(key);
}

void SettingsUserDefaults::remove(const QString& key) {
    const QString k = encodeKey(key);
    if (large_.remove(key) > 0) {
        QFile::remove(largePath(key));
        settings_->remove(k);
        emit valueChanged(key);
        return;
    }
    if (!settings_->contains(k))
        return;
    settings_->remove(k);
    emit valueChanged(key);
}

QStringList SettingsUserDefaults::keys() const {
    QStringList out;
    for (const QString& k : settings_->allKeys())
        out << decodeKey(k);
    for (auto it = large_.constBegin(); it != large_.constEnd(); ++it)
        if (!out.contains(it.key()))
            out << it.key();
    return out;
}

void SettingsUserDefaults::sync() {
    settings_->sync();
}

void MemoryUserDefaults::setValue(const QString& key, const QVariant& value) {
    auto it = values_.find(key);
    if (it != values_.end() && *it == value)
        return;
    values_.insert(key, value);
    emit valueChanged(key);
}

void MemoryUserDefaults::remove(const QString& key) {
    if (values_.remove(key))
        emit valueChanged(key);
}

}  // namespace velnor::platform
