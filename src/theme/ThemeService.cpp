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
    // The shared value wins over the local one, unless the local one was set after it: a change
    // made here that the shared store has not taken (a quit came first) is offered to it again,
    // as made then, so a later change from another device still wins there.
    const std::optional<QString> localList = defaults_.optionalString(themekeys::customThemes);
    if (localIsNewer(themekeys::customThemes, themekeys::sharedCustomThemes) &&
        decodeCustomThemesChecked(localList).readable) {
        customThemes_ = decodeCustomThemes(localList);
        offerLocal(themekeys::customThemes, themekeys::sharedCustomThemes);
    } else {
        customThemes_ = loadCustomThemes(shared_, defaults_);
    }

    const std::optional<QString> sharedID = shared_.string(themekeys::sharedActivePreset);
    const bool localID =
        !sharedID || localIsNewer(themekeys::activePreset, themekeys::sharedActivePreset);
    const std::optional<QString> raw =
        localID ? defaults_.optionalString(themekeys::activePreset) : sharedID;
    const ResolvedPreset resolved = resolvePreset(raw, validIDs());
    activePresetID_ = resolved.id;

    if (localIsNewer(themekeys::sidebarOrder, themekeys::sharedSidebarOrder)) {
        sidebarOrder_ = defaults_.stringValue(themekeys::sidebarOrder);
        offerLocal(themekeys::sidebarOrder, themekeys::sharedSidebarOrder);
    } else if (const std::optional<QString> order = shared_.string(themekeys::sharedSidebarOrder)) {
        sidebarOrder_ = *order;
        storeFromShared(themekeys::sidebarOrder, themekeys::sharedSidebarOrder, *order);
    } else if (defaults_.contains(themekeys::sidebarOrder)) {
        sidebarOrder_ = defaults_.stringValue(themekeys::sidebarOrder);
    } else if (const QString older = defaults_.stringValue(themekeys::legacySidebarOrder);
               !older.isEmpty()) {
        sidebarOrder_ = older;
        storeBoth(themekeys::sidebarOrder, themekeys::sharedSidebarOrder, older);
        defaults_.remove(themekeys::legacySidebarOrder);
    }

    // An id that does not resolve (a custom palette whose list has not arrived yet) is left as
    // stored, so this device does not push Tide onto the others. An older or empty shared id is
    // replaced there. The local id (Tide when there is none) fills a shared store that has none,
    // or holds an older one, as chosen then: never over a later choice made elsewhere.
    using Kind = ResolvedPreset::Kind;
    if (resolved.kind != Kind::unknown) {
        if (localID) {
            defaults_.setValue(themekeys::activePreset, activePresetID_);
            shared_.offerValue(themekeys::sharedActivePreset, activePresetID_,
                               localModified(themekeys::activePreset).value_or(0));
        } else if (resolved.kind != Kind::valid) {
            storeBoth(themekeys::activePreset, themekeys::sharedActivePreset, activePresetID_);
        } else {
            storeFromShared(themekeys::activePreset, themekeys::sharedActivePreset,
                            activePresetID_);
        }
    }
    shared_.synchronize();

    // Another device's change, and this device's own entries read back from the store (an older
    // copy of the settings, restored from a backup, say, started above), are both compared by
    // time: the newer of the local and the shared value wins.
    const auto compareSoon = [this](const QStringList& keys) {
        scheduler_.after(std::chrono::milliseconds(0), this,
                         [this, keys] { kvsDidChangeExternally(keys); });
    };
    connect(&shared_, &platform::KeyValueStore::changedExternally, this, compareSoon);
    connect(&shared_, &platform::KeyValueStore::changedToOwnValues, this, compareSoon);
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

std::optional<qint64> ThemeService::localModified(const QString& localKey) const {
    // A time the shared store would not take (damaged text, before 1970, past its latest time)
    // is no time: it is never offered, and the shared value counts as newer.
    const qint64 modified = defaults_.intValue(localKey + themekeys::modifiedSuffix, -1);
    if (!platform::isEntryTime(modified))
        return std::nullopt;
    return modified;
}

bool ThemeService::localIsNewer(const QString& localKey, const QString& sharedKey) const {
    // Without a time for the local value the shared one counts as newer; a shared store without
    // a time for the key never had it.
    const std::optional<qint64> local = localModified(localKey);
    if (!local || !defaults_.contains(localKey))
        return false;
    if (const std::optional<qint64> shared = shared_.modifiedAt(sharedKey))
        return *shared < *local;
    return !shared_.contains(sharedKey);
}

void ThemeService::offerLocal(const QString& localKey, const QString& sharedKey) {
    shared_.offerValue(sharedKey, QJsonValue(defaults_.stringValue(localKey)),
                       localModified(localKey).value_or(0));
}

void ThemeService::storeLocal(const QString& localKey, const QString& text,
                              std::optional<qint64> modified) {
    defaults_.setValue(localKey, text);
    if (modified)
        defaults_.setValue(localKey + themekeys::modifiedSuffix, *modified);
    else
        defaults_.remove(localKey + themekeys::modifiedSuffix);
}

void ThemeService::storeFromShared(const QString& localKey, const QString& sharedKey,
                                   const QString& text) {
    // Taken over with the time of the write that made it.
    storeLocal(localKey, text, shared_.modifiedAt(sharedKey));
}

void ThemeService::storeBoth(const QString& localKey, const QString& sharedKey,
                             const QString& text) {
    shared_.setString(sharedKey, text);
    // The local value carries the time of the shared write, or of now for a store without times.
    storeLocal(localKey, text,
               shared_.modifiedAt(sharedKey).value_or(clock_.now().toMSecsSinceEpoch()));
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
    storeBoth(themekeys::activePreset, themekeys::sharedActivePreset, palette.id);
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
    storeBoth(themekeys::sidebarOrder, themekeys::sharedSidebarOrder, order);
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
    storeBoth(themekeys::customThemes, themekeys::sharedCustomThemes, text);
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

    // A local setting made after the shared value that now arrives (its write never reached the
    // shared store, or a later value there went away) stays, and is offered to the shared store
    // again as made then; an older value never replaces it.
    const auto keepLocal = [this](const QString& localKey, const QString& sharedKey) {
        if (!localIsNewer(localKey, sharedKey))
            return false;
        offerLocal(localKey, sharedKey);
        return true;
    };
    for (const QString& key : ordered) {
        if (key == themekeys::sharedSidebarOrder) {
            if (keepLocal(themekeys::sidebarOrder, key))
                continue;
            const QString order = shared_.string(key).value_or(QString());
            assignSidebarOrder(order);
            storeFromShared(themekeys::sidebarOrder, key, order);
        } else if (key == themekeys::sharedCustomThemes) {
            const std::optional<QString> text = sharedListText(shared_);
            const DecodedThemes decoded = decodeCustomThemesChecked(text);
            // A list that cannot be read changes nothing and never replaces the local copy.
            if (!decoded.readable || keepLocal(themekeys::customThemes, key))
                continue;
            assignCustomThemes(decoded.palettes);
            storeFromShared(themekeys::customThemes, key, text.value_or(QStringLiteral("[]")));
        } else if (key == themekeys::sharedActivePreset) {
            if (keepLocal(themekeys::activePreset, key))
                continue;
            const QString id = resolvePresetID(shared_.string(key), validIDs());
            if (id == activePresetID_)
                continue;
            assignActivePresetID(id);
            storeFromShared(themekeys::activePreset, key, id);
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
