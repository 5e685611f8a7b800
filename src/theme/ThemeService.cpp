#include "theme/ThemeService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/KeyValueStore.h"
#include "platform/UserDefaults.h"
#include "theme/WindowIcon.h"

namespace velnor::theme {

namespace {

const QHash<QString, QString>& olderPresetIDs() {
    static const QHash<QString, QString> map{
        {QStringLiteral("azure"), QStringLiteral("tide")},
        {QStringLiteral("utility"), QStringLiteral("tide")},
        {QStringLiteral("royal"), QStringLiteral("nocturne")},
        {QStringLiteral("iris"), QStringLiteral("nocturne")},
        {QStringLiteral("server"), QStringLiteral("nocturne")},
        {QStringLiteral("coral"), QStringLiteral("solstice")},
        {QStringLiteral("aurora"), QStringLiteral("solstice")},
        {QStringLiteral("reef"), QStringLiteral("solstice")},
        {QStringLiteral("consumer"), QStringLiteral("solstice")},
    };
    return map;
}

// The shared store's custom-palette text: nothing when absent; a value that is not text reads
// as an unreadable list.
std::optional<QString> sharedListText(const platform::KeyValueStore& shared) {
    const QJsonValue v = shared.value(themekeys::sharedCustomThemes);
    if (v.isUndefined())
        return std::nullopt;
    return v.isString() ? v.toString() : QStringLiteral("\x01");
}

}  // namespace

DecodedThemes decodeCustomThemesChecked(const std::optional<QString>& text) {
    DecodedThemes out;
    if (!text)
        return out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        out.readable = false;
        return out;
    }
    // Record by record: a malformed record drops only itself.
    for (const QJsonValue& item : doc.array()) {
        if (!item.isObject())
            continue;
        const QJsonObject record = item.toObject();
        const QJsonValue id = record.value(QStringLiteral("id"));
        const QJsonValue name = record.value(QStringLiteral("name"));
        const QJsonValue anchorHex = record.value(QStringLiteral("anchorHex"));
        if (!id.isString() || !name.isString() || !anchorHex.isString())
            continue;
        const std::optional<Color> anchor = parseHexColor(anchorHex.toString());
        if (!anchor)
            continue;
        out.palettes << ThemePalette::custom(id.toString(), name.toString(), *anchor);
    }
    return out;
}

QList<ThemePalette> decodeCustomThemes(const std::optional<QString>& text) {
    return decodeCustomThemesChecked(text).palettes;
}

QList<ThemePalette> loadCustomThemes(const platform::KeyValueStore& shared,
                                     const platform::UserDefaults& defaults) {
    const std::optional<QString> local = defaults.optionalString(themekeys::customThemes);
    if (const std::optional<QString> remote = sharedListText(shared)) {
        DecodedThemes decoded = decodeCustomThemesChecked(remote);
        if (decoded.readable)
            return decoded.palettes;
        // An unreadable shared list never hides the good local copy.
        return decodeCustomThemes(local);
    }
    return decodeCustomThemes(local);
}

ResolvedPreset resolvePreset(const std::optional<QString>& raw, const QSet<QString>& validIDs) {
    using Kind = ResolvedPreset::Kind;
    if (!raw || raw->isEmpty())
        return {QStringLiteral("tide"), Kind::missing};
    if (validIDs.contains(*raw))
        return {*raw, Kind::valid};
    const auto it = olderPresetIDs().constFind(*raw);
    if (it != olderPresetIDs().cend())
        return {*it, Kind::migrated};
    return {QStringLiteral("tide"), Kind::unknown};
}

QString resolvePresetID(const std::optional<QString>& raw, const QSet<QString>& validIDs) {
    return resolvePreset(raw, validIDs).id;
}

ThemeService::ThemeService(platform::UserDefaults& defaults, platform::KeyValueStore& shared,
                           platform::Clock& clock, platform::Scheduler& scheduler,
                           IconSink iconSink, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      shared_(shared),
      clock_(clock),
      scheduler_(scheduler),
      iconSink_(std::move(iconSink)) {
    shared_.synchronize();
    customThemes_ = loadCustomThemes(shared_, defaults_);

    // The shared value wins over the local one.
    const std::optional<QString> sharedID = shared_.string(themekeys::sharedActivePreset);
    const std::optional<QString> raw =
        sharedID ? sharedID : defaults_.optionalString(themekeys::activePreset);
    const ResolvedPreset resolved = resolvePreset(raw, validIDs());
    activePresetID_ = resolved.id;

    if (const std::optional<QString> order = shared_.string(themekeys::sharedSidebarOrder)) {
        sidebarOrder_ = *order;
        defaults_.setValue(themekeys::sidebarOrder, *order);
    } else if (defaults_.contains(themekeys::sidebarOrder)) {
        sidebarOrder_ = defaults_.stringValue(themekeys::sidebarOrder);
    } else if (const QString older = defaults_.stringValue(themekeys::legacySidebarOrder);
               !older.isEmpty()) {
        sidebarOrder_ = older;
        defaults_.setValue(themekeys::sidebarOrder, older);
        defaults_.remove(themekeys::legacySidebarOrder);
        shared_.setString(themekeys::sharedSidebarOrder, older);
    }

    // Only a missing or migrated id is written to both stores. An id that does not resolve (a
    // custom palette whose list has not arrived yet) is left as stored, so this device does not
    // push Tide onto the others; a valid local id fills a shared store that has none.
    using Kind = ResolvedPreset::Kind;
    if (resolved.kind != Kind::unknown) {
        defaults_.setValue(themekeys::activePreset, activePresetID_);
        const bool sharedHasIt = sharedID && !sharedID->isEmpty();
        if (resolved.kind != Kind::valid || !sharedHasIt)
            shared_.setString(themekeys::sharedActivePreset, activePresetID_);
    }
    shared_.synchronize();

    connect(&shared_, &platform::KeyValueStore::changedExternally, this,
            [this](const QStringList& keys) {
                scheduler_.after(std::chrono::milliseconds(0), this,
                                 [this, keys] { kvsDidChangeExternally(keys); });
            });
    scheduleIcon(activePresetID_);
}

QSet<QString> ThemeService::validIDs() const {
    QSet<QString> ids;
    for (const ThemePalette& p : presets())
        ids.insert(p.id);
    for (const ThemePalette& p : customThemes_)
        ids.insert(p.id);
    return ids;
}

void ThemeService::assignActivePresetID(const QString& id) {
    if (activePresetID_ == id)
        return;
    activePresetID_ = id;
    emit activePresetIDChanged();
}

void ThemeService::assignCustomThemes(const QList<ThemePalette>& themes) {
    if (customThemes_ == themes)
        return;
    customThemes_ = themes;
    emit customThemesChanged();
}

void ThemeService::assignSidebarOrder(const QString& order) {
    if (sidebarOrder_ == order)
        return;
    sidebarOrder_ = order;
    emit sidebarOrderChanged();
}

void ThemeService::scheduleIcon(const QString& themeID) {
    if (!iconSink_)
        return;
    // The icon follows the change on a later turn of the event loop.
    scheduler_.after(std::chrono::milliseconds(0), this,
                     [this, themeID] { iconSink_(themeID, windowIconImage(themeID)); });
}

void ThemeService::selectPreset(const ThemePalette& palette) {
    assignActivePresetID(palette.id);
    defaults_.setValue(themekeys::activePreset, palette.id);
    shared_.setString(themekeys::sharedActivePreset, palette.id);
    shared_.synchronize();
    scheduleIcon(palette.id);
}

ThemePalette ThemeService::addCustomTheme(const QString& name, const Color& anchor) {
    QString base = name.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Custom");
    // A clock before 1970 is outside the supported range; it counts from 0.
    const qint64 ms = std::max<qint64>(clock_.now().toMSecsSinceEpoch(), 0);
    const QString id = QStringLiteral("custom-%1-%2").arg(ms).arg(customThemes_.size());
    const ThemePalette palette = ThemePalette::custom(id, uniqueThemeName(base), anchor);
    customThemes_.append(palette);
    emit customThemesChanged();
    persistCustomThemes();
    return palette;
}

void ThemeService::deleteCustomTheme(const QString& id) {
    customThemes_.removeIf([&](const ThemePalette& p) { return p.id == id; });
    emit customThemesChanged();
    persistCustomThemes();
    if (activePresetID_ == id)
        selectPreset(ThemePalette::tide());
}

void ThemeService::setSidebarOrder(const QString& order) {
    assignSidebarOrder(order);
    defaults_.setValue(themekeys::sidebarOrder, order);
    shared_.setString(themekeys::sharedSidebarOrder, order);
    shared_.synchronize();
}

QString ThemeService::uniqueThemeName(const QString& base) const {
    QSet<QString> taken;
    for (const ThemePalette& p : presets())
        taken.insert(p.name.toLower());
    for (const ThemePalette& p : customThemes_)
        taken.insert(p.name.toLower());
    if (!taken.contains(base.toLower()))
        return base;
    for (qint64 n = 2;; ++n) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(n);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

void ThemeService::persistCustomThemes() {
    const QString text = encodeCustomThemes();
    // Unreadable stored lists are kept aside before they are written over.
    if (!decodeCustomThemesChecked(defaults_.optionalString(themekeys::customThemes)).readable)
        defaults_.setAside(themekeys::customThemes);
    if (const std::optional<QString> remote = sharedListText(shared_);
        remote && !decodeCustomThemesChecked(remote).readable) {
        const QJsonValue bad = shared_.value(themekeys::sharedCustomThemes);
        defaults_.setValue(
            themekeys::unreadableSharedCustomThemes,
            bad.isString()
                ? bad.toString()
                : QString::fromUtf8(QJsonDocument(QJsonArray{bad}).toJson(QJsonDocument::Compact)));
    }
    defaults_.setValue(themekeys::customThemes, text);
    shared_.setString(themekeys::sharedCustomThemes, text);
    shared_.synchronize();
}

QString ThemeService::encodeCustomThemes() const {
    QJsonArray records;
    for (const ThemePalette& p : customThemes_) {
        QJsonObject record;
        record.insert(QStringLiteral("id"), p.id);
        record.insert(QStringLiteral("name"), p.name);
        record.insert(QStringLiteral("anchorHex"), hexString(p.anchorLight));
        records.append(record);
    }
    const QByteArray json = QJsonDocument(records).toJson(QJsonDocument::Compact);
    return json.isEmpty() ? QStringLiteral("[]") : QString::fromUtf8(json);
}

void ThemeService::kvsDidChangeExternally(const QStringList& keys) {
    // The palette list goes first, so an active id that names a palette arriving in the same
    // change resolves to it.
    QStringList ordered;
    for (const QString& key : keys) {
        if (key == themekeys::sharedCustomThemes)
            ordered << key;
    }
    for (const QString& key : keys) {
        if (key != themekeys::sharedCustomThemes)
            ordered << key;
    }

    for (const QString& key : ordered) {
        if (key == themekeys::sharedSidebarOrder) {
            const QString order = shared_.string(key).value_or(QString());
            assignSidebarOrder(order);
            defaults_.setValue(themekeys::sidebarOrder, order);
        } else if (key == themekeys::sharedCustomThemes) {
            const std::optional<QString> text = sharedListText(shared_);
            const DecodedThemes decoded = decodeCustomThemesChecked(text);
            // A list that cannot be read changes nothing and never replaces the local copy.
            if (!decoded.readable)
                continue;
            assignCustomThemes(decoded.palettes);
            defaults_.setValue(themekeys::customThemes, text.value_or(QStringLiteral("[]")));
        } else if (key == themekeys::sharedActivePreset) {
            const QString id = resolvePresetID(shared_.string(key), validIDs());
            if (id == activePresetID_)
                continue;
            assignActivePresetID(id);
            defaults_.setValue(themekeys::activePreset, id);
            scheduleIcon(id);
        }
    }
}

ThemePalette ThemeService::activePalette() const {
    for (const ThemePalette& p : presets()) {
        if (p.id == activePresetID_)
            return p;
    }
    for (const ThemePalette& p : customThemes_) {
        if (p.id == activePresetID_)
            return p;
    }
    return ThemePalette::tide();
}

BackgroundGradient ThemeService::backgroundGradient() const {
    const ColorPair a = accent();
    return BackgroundGradient{a.withAlpha(0.2), a.withAlpha(0.1)};
}

ColorPair ThemeService::color(const QString& key) const {
    if (key == QLatin1String("battery"))
        return batteryGreenColor();
    return accent();
}

ColorPair ThemeService::levelColor(ColorLevel level,
                                   const std::optional<ColorPair>& override) const {
    switch (level) {
        case ColorLevel::normal:
            return override ? *override : accent();
        case ColorLevel::elevated:
            return activePalette().loadPair();
        case ColorLevel::high:
            return amberColor();
        case ColorLevel::critical:
            return redColor();
    }
    return accent();
}

}  // namespace velnor::theme
