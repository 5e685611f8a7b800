/*
 * Turns the dashboard's four settings strings into tiles, sizes and styles and back, and moves the
 * same strings through a JSON layout file. Stored text goes through buildTiles to the tile list,
 * and setTiles encodes a changed list back into the order setting. Sizes and styles stay outside
 * the list: they are looked up by tile id in two parsed caches, which the store drops when the
 * settings object reports a change. Hiding zones or replacing settings alters the list only once
 * loadTiles has run.
 */
#include "zones/DashboardLayout.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSaveFile>
#include <QUuid>
#include <array>
#include <cmath>

#include "platform/UserDefaults.h"
#include "zones/RowPacking.h"

namespace velnor::dashboard {

// "cpu" gives "cpu00000" and "processes" gives "processe". The id depends on the name alone, so a
// bare entry gets the same id at every load and size or style entries stored under it keep
// matching.
QString legacyTileId(DashboardZone zone) {
    QString id = toRaw(zone);
    if (id.size() > 8)
        return id.left(8);
    return id.leftJustified(8, QLatin1Char('0'));
}

QString randomTileId() {
    QString text = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    text.remove(QLatin1Char('-'));
    return text.left(8);
}

// Leading colons are skipped and the id runs to the next colon, so an id is never empty: ":ab:cpu"
// gives id "ab", zone cpu. "ab::cpu" gives nothing, since ":cpu" names no zone.
std::optional<DashboardTile> parseStorageEntry(const QString& entry) {
    qsizetype start = 0;
    while (start < entry.size() && entry.at(start) == QLatin1Char(':'))
        ++start;
    const qsizetype colon = entry.indexOf(QLatin1Char(':'), start);
    if (colon >= 0 && colon + 1 < entry.size()) {
        if (auto zone = zoneFromRaw(entry.mid(colon + 1)))
            return DashboardTile{entry.mid(start, colon - start), *zone};
    }
    // Also reached when the text after the colon names no zone. The entry then still holds its
    // colon, which no zone name does, so it is refused here.
    if (auto zone = zoneFromRaw(entry))
        return DashboardTile{legacyTileId(*zone), *zone};
    return std::nullopt;
}

QSet<DashboardZone> parseHiddenZones(const QString& raw) {
    QSet<DashboardZone> hidden;
    for (QStringView piece : QStringView(raw).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (auto zone = zoneFromRaw(piece.toString()))
            hidden.insert(*zone);
    }
    return hidden;
}

QList<DashboardTile> buildTiles(const QString& zoneOrderRaw, const QString& hiddenZonesRaw,
                                const std::function<QString()>& newId) {
    const QSet<DashboardZone> hidden = parseHiddenZones(hiddenZonesRaw);
    QList<DashboardTile> tiles;
    // Indexed by the zone's enum value, so the values must run from 0 without gaps.
    std::array<bool, kAllZones.size()> present{};
    for (QStringView piece :
         QStringView(zoneOrderRaw).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        auto tile = parseStorageEntry(piece.toString());
        // A hidden zone's tile is left out together with its id. Once that shorter list is stored,
        // showing the zone again appends a tile with a new id, to which entries under the old id
        // no longer apply.
        if (!tile || hidden.contains(tile->zone))
            continue;
        // Only marks the zone as present; a second entry for the same zone is kept as another
        // tile.
        present[static_cast<size_t>(tile->zone)] = true;
        tiles.append(std::move(*tile));
    }
    for (DashboardZone zone : kAllZones) {
        if (!present[static_cast<size_t>(zone)] && !hidden.contains(zone))
            tiles.append(DashboardTile{newId ? newId() : randomTileId(), zone});
    }
    return tiles;
}

QString encodeZoneOrder(const QList<DashboardTile>& tiles) {
    QString text;
    for (const DashboardTile& tile : tiles) {
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += tile.id + QLatin1Char(':') + toRaw(tile.zone);
    }
    return text;
}

QString encodeHiddenZones(const QSet<DashboardZone>& zones) {
    // Zone order keeps the stored text stable; readers take it as a set.
    QStringList names;
    for (DashboardZone zone : kAllZones) {
        if (zones.contains(zone))
            names.append(toRaw(zone));
    }
    return names.join(QLatin1Char(','));
}

QList<std::pair<QString, QString>> parseKeyValuePieces(const QString& raw) {
    QList<std::pair<QString, QString>> pieces;
    for (QStringView piece : QStringView(raw).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Dropping empty parts makes "cpu::third" and ":cpu:third" read like "cpu:third", while
        // "cpu:" and "a:b:c" have one and three parts and are ignored.
        const auto parts = piece.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (parts.size() == 2)
            pieces.append({parts[0].toString(), parts[1].toString()});
    }
    return pieces;
}

std::optional<QString> firstValueFor(const QString& raw, const QString& key) {
    for (QStringView piece : QStringView(raw).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Must split exactly as parseKeyValuePieces does, or this lookup and the store's cached
        // one would disagree about the same text.
        const auto parts = piece.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (parts.size() == 2 && parts[0] == key)
            return parts[1].toString();
    }
    return std::nullopt;
}

// Keys keep their place and a new key goes to the end: setting b to 9 in "a:1,b:2,a:3" gives
// "a:1,b:9", and setting c to 4 gives "a:1,b:2,c:4". Neither `key` nor `value` may be empty or
// hold a comma or colon, because the result would not read back as the same pair.
QString withKeyValue(const QString& raw, const QString& key, const QString& value) {
    QSet<QString> seen;
    QStringList entries;
    bool stored = false;
    for (const auto& [k, v] : parseKeyValuePieces(raw)) {
        if (seen.contains(k))
            continue;
        seen.insert(k);
        if (k == key) {
            entries.append(k + QLatin1Char(':') + value);
            stored = true;
        } else {
            entries.append(k + QLatin1Char(':') + v);
        }
    }
    if (!stored)
        entries.append(key + QLatin1Char(':') + value);
    return entries.join(QLatin1Char(','));
}

TileStyleVariant styleVariantFor(const DashboardTile& tile, const QString& tileVariantsRaw) {
    if (auto value = firstValueFor(tileVariantsRaw, tile.id)) {
        if (auto style = styleFromRaw(*value))
            return *style;
    }
    return defaultStyleVariant(tile.zone);
}

// Layout file -----------------------------------------------------------------------------------

QByteArray encodeLayoutBundle(const LayoutBundle& bundle) {
    // QJsonObject keeps its members sorted by key, which is the file's order.
    QJsonObject object;
    // These names must match the ones decodeLayoutBundle asks for. They belong to the file and not
    // to the settings: the style setting's key is "tileStyleVariants", but the file says
    // "tileVariants".
    object.insert(QStringLiteral("hiddenZones"), bundle.hiddenZones);
    object.insert(QStringLiteral("tileSizes"), bundle.tileSizes);
    object.insert(QStringLiteral("tileVariants"), bundle.tileVariants);
    object.insert(QStringLiteral("version"), bundle.version);
    object.insert(QStringLiteral("zoneOrder"), bundle.zoneOrder);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

namespace {

LayoutDecodeResult failure(const QString& reason) {
    return {std::nullopt, reason};
}

// `out` is written only on success and `error` only on failure. A missing member is tested first
// because an undefined value is not a string either and would get the wrong message; a JSON null
// counts as present but not a string.
bool readString(const QJsonObject& object, const char* key, QString& out, QString& error) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) {
        error = QStringLiteral("the member \"%1\" is missing.").arg(QLatin1String(key));
        return false;
    }
    if (!value.isString()) {
        error = QStringLiteral("the member \"%1\" is not a string.").arg(QLatin1String(key));
        return false;
    }
    out = value.toString();
    return true;
}

}  // namespace

LayoutDecodeResult decodeLayoutBundle(const QByteArray& json) {
    // The JSON reader takes a raw NUL inside a string; no layout text holds one.
    if (json.contains('\0'))
        return failure(QStringLiteral("the file is not valid JSON."));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failure(QStringLiteral("the file is not valid JSON."));
    if (!document.isObject())
        return failure(QStringLiteral("the file does not hold a layout object."));
    const QJsonObject object = document.object();

    // Every member is checked before anything is returned, so a bad file changes nothing.
    LayoutBundle bundle;
    const QJsonValue version = object.value(QLatin1String("version"));
    if (version.isUndefined())
        return failure(QStringLiteral("the member \"version\" is missing."));
    // A value that is not a number becomes NaN and fails the test below. 2.0 passes as 2, while
    // 1.5 truncates to 1 and is refused.
    const double number = version.toDouble(std::nan(""));
    // JSON numbers are doubles; a whole number up to 2^53 is exact.
    if (!version.isDouble() || !std::isfinite(number) || std::trunc(number) != number ||
        std::fabs(number) > 9007199254740992.0)
        return failure(QStringLiteral("the member \"version\" is not a whole number."));
    // The limit checked above fits a qint64, so the cast is defined and exact. Which version
    // number it is plays no part in decoding.
    bundle.version = static_cast<qint64>(number);

    QString error;
    // The chain stops at the first bad member, so `error` holds that member's reason.
    if (!readString(object, "zoneOrder", bundle.zoneOrder, error) ||
        !readString(object, "hiddenZones", bundle.hiddenZones, error) ||
        !readString(object, "tileSizes", bundle.tileSizes, error) ||
        !readString(object, "tileVariants", bundle.tileVariants, error))
        return failure(error);
    return {bundle, {}};
}

LayoutDecodeResult readLayoutFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return failure(QStringLiteral("the file does not exist."));
    // Tested before opening, since opening something like a pipe could block and its reported size
    // would mean nothing.
    if (!info.isFile())
        return failure(QStringLiteral("it is not a regular file."));
    if (info.size() > kMaxLayoutFileBytes)
        return failure(QStringLiteral("the file is larger than 1 MiB."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(file.errorString() + QLatin1Char('.'));
    // Read one byte past the limit: the file may have grown since it was measured.
    const QByteArray bytes = file.read(kMaxLayoutFileBytes + 1);
    // A failed read can return an empty array, just as an empty file does; only the error state
    // tells them apart.
    if (file.error() != QFileDevice::NoError)
        return failure(file.errorString() + QLatin1Char('.'));
    if (bytes.size() > kMaxLayoutFileBytes)
        return failure(QStringLiteral("the file is larger than 1 MiB."));
    return decodeLayoutBundle(bytes);
}

// QSaveFile collects the bytes in a temporary file and puts it in place of the target at commit,
// so a failure before that leaves an existing file as it was.
QString writeLayoutFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        // The reason is taken before cancelWriting so that the cancellation cannot affect it.
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

// Store -----------------------------------------------------------------------------------------

DashboardLayoutStore::DashboardLayoutStore(platform::UserDefaults& defaults,
                                           std::function<QString()> newId, QObject* parent)
    : QObject(parent), defaults_(defaults), newId_(std::move(newId)) {
    // An empty function would throw when called; after this newId_ is always callable.
    if (!newId_)
        newId_ = randomTileId;
    // The stale cache is dropped before settingsChanged goes out, so a listener that asks for a
    // size or style at once gets the new one. A change to these settings that raised no
    // valueChanged would leave the old values in use.
    connect(&defaults_, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == layoutkeys::tileSizes)
            sizeValues_.reset();
        else if (key == layoutkeys::tileStyleVariants)
            variantValues_.reset();
        if (key == layoutkeys::zoneOrder || key == layoutkeys::hiddenZones ||
            key == layoutkeys::tileSizes || key == layoutkeys::tileStyleVariants)
            emit settingsChanged();
    });
}

// `raw` is parsed only while `cache` is empty, so each cache must always be passed with its own
// setting. The returned reference points into the cache and ends when a change resets it.
const QHash<QString, QString>& DashboardLayoutStore::firstValues(
    std::optional<QHash<QString, QString>>& cache, const QString& raw) const {
    if (!cache) {
        cache.emplace();
        // Readers use the first value of a key; later duplicates are ignored.
        for (auto& [key, value] : parseKeyValuePieces(raw))
            if (!cache->contains(key))
                cache->insert(key, value);
    }
    return *cache;
}

QString DashboardLayoutStore::read(const QString& key, const QString& fallback) const {
    return defaults_.stringValue(key, fallback);
}

QString DashboardLayoutStore::zoneOrderRaw() const {
    return read(layoutkeys::zoneOrder, kDefaultZoneOrder);
}
QString DashboardLayoutStore::hiddenZonesRaw() const {
    return read(layoutkeys::hiddenZones);
}
QString DashboardLayoutStore::tileSizesRaw() const {
    return read(layoutkeys::tileSizes);
}
QString DashboardLayoutStore::tileVariantsRaw() const {
    return read(layoutkeys::tileStyleVariants);
}

// Stores the setting only; tiles() stays as it was until loadTiles runs.
void DashboardLayoutStore::setHiddenZones(const QSet<DashboardZone>& zones) {
    defaults_.setValue(layoutkeys::hiddenZones, encodeHiddenZones(zones));
}

void DashboardLayoutStore::setTiles(const QList<DashboardTile>& tiles) {
    if (tiles == tiles_)
        return;
    // Assigned before the write, so a listener reacting to the changed setting already finds the
    // new list in tiles().
    tiles_ = tiles;
    defaults_.setValue(layoutkeys::zoneOrder, encodeZoneOrder(tiles_));
    emit tilesChanged();
}

// Writing the list back also fixes the ids just made for new tiles; otherwise each load from the
// settings would draw different ones.
void DashboardLayoutStore::loadTiles() {
    setTiles(buildTiles(zoneOrderRaw(), hiddenZonesRaw(), newId_));
}

// The list is rebuilt last because loadTiles reads the order and hidden zones from the settings.
// If it equals the current list, the bare names stay stored and give the same ids at the next
// load.
void DashboardLayoutStore::resetLayout() {
    defaults_.setValue(layoutkeys::zoneOrder, kDefaultZoneOrder);
    defaults_.setValue(layoutkeys::hiddenZones, QString());
    defaults_.setValue(layoutkeys::tileSizes, QString());
    defaults_.setValue(layoutkeys::tileStyleVariants, QString());
    loadTiles();
}

// The tile's own entry wins over one keyed by its zone name. An own entry with an unknown value
// does not fall through to the zone key: with "ab:wide,cpu:full", tile ab of zone cpu gets the
// default size, not full.
TileSize DashboardLayoutStore::tileSize(const DashboardTile& tile) const {
    const QHash<QString, QString>& values = firstValues(sizeValues_, tileSizesRaw());
    auto it = values.constFind(tile.id);
    if (it == values.cend())
        it = values.constFind(toRaw(tile.zone));
    if (it != values.cend()) {
        if (auto size = sizeFromRaw(*it))
            return *size;
    }
    return defaultTileSize(tile.zone);
}

// Follows the same rule as styleVariantFor but reads the cached pairs. Unlike tileSize it ignores
// entries keyed by a zone name.
TileStyleVariant DashboardLayoutStore::styleVariant(const DashboardTile& tile) const {
    const QHash<QString, QString>& values = firstValues(variantValues_, tileVariantsRaw());
    if (auto it = values.constFind(tile.id); it != values.cend()) {
        if (auto style = styleFromRaw(*it))
            return *style;
    }
    return defaultStyleVariant(tile.zone);
}

// Stored under the tile's id, so an entry keyed by the zone name stays and still serves that
// zone's other tiles. The tile list is untouched, so tilesChanged is not emitted.
void DashboardLayoutStore::setTileSize(TileSize size, const DashboardTile& tile) {
    defaults_.setValue(layoutkeys::tileSizes, withKeyValue(tileSizesRaw(), tile.id, toRaw(size)));
}

void DashboardLayoutStore::setStyleVariant(TileStyleVariant style, const DashboardTile& tile) {
    defaults_.setValue(layoutkeys::tileStyleVariants,
                       withKeyValue(tileVariantsRaw(), tile.id, toRaw(style)));
}

LayoutBundle DashboardLayoutStore::currentBundle() const {
    return LayoutBundle{1, zoneOrderRaw(), hiddenZonesRaw(), tileSizesRaw(), tileVariantsRaw()};
}

// The version is not looked at and the strings are not checked here. Entries that make no sense
// are dropped by loadTiles or ignored when sizes and styles are looked up.
void DashboardLayoutStore::applyLayoutBundle(const LayoutBundle& bundle) {
    defaults_.setValue(layoutkeys::zoneOrder, bundle.zoneOrder);
    defaults_.setValue(layoutkeys::hiddenZones, bundle.hiddenZones);
    defaults_.setValue(layoutkeys::tileSizes, bundle.tileSizes);
    defaults_.setValue(layoutkeys::tileStyleVariants, bundle.tileVariants);
    loadTiles();
}

}  // namespace velnor::dashboard
