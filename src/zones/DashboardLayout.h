#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "zones/DashboardModel.h"

namespace velnor::platform {
class UserDefaults;
}

namespace velnor::dashboard {

// The four layout settings.
namespace layoutkeys {
inline const QString zoneOrder = QStringLiteral("dashboardZoneOrder");
inline const QString hiddenZones = QStringLiteral("hiddenZones");
inline const QString tileSizes = QStringLiteral("tileSizes");
inline const QString tileStyleVariants = QStringLiteral("tileStyleVariants");
}  // namespace layoutkeys

// Nine bare zone names: the layout of a first start.
inline const QString kDefaultZoneOrder =
    QStringLiteral("cpu,gpu,memory,disk,network,thermal,energy,battery,processes");

// The id a bare zone name gets: the name padded with "0" or cut to 8 characters.
QString legacyTileId(DashboardZone zone);
// 8 upper-case hex digits from a random UUID.
QString randomTileId();

// One entry of the stored tile order: "id:zone", or a bare zone name from older layouts.
std::optional<DashboardTile> parseStorageEntry(const QString& entry);
// The zones named in the hidden-zones setting; other names are ignored.
QSet<DashboardZone> parseHiddenZones(const QString& raw);
// The tile list from the stored order and hidden zones: unparsable entries dropped, tiles of
// hidden zones dropped, and one new tile appended (in zone order) for every zone that has
// none and is not hidden. `newId` makes the ids of new tiles.
QList<DashboardTile> buildTiles(const QString& zoneOrderRaw, const QString& hiddenZonesRaw,
                                const std::function<QString()>& newId = randomTileId);
// The stored form of a tile list: "id:zone" entries joined by ",".
QString encodeZoneOrder(const QList<DashboardTile>& tiles);
QString encodeHiddenZones(const QSet<DashboardZone>& zones);

// The pieces of a "key:value" setting as its readers see them: split at ",", each piece split at
// ":" with empty parts dropped, pieces without exactly two parts ignored. Stored order, duplicates
// kept.
QList<std::pair<QString, QString>> parseKeyValuePieces(const QString& raw);
// The value of the first piece whose key is `key`.
std::optional<QString> firstValueFor(const QString& raw, const QString& key);
// The setting with `key` set to `value`: malformed pieces are dropped, every other key keeps its
// first value (the one the readers use), and later duplicates are dropped.
QString withKeyValue(const QString& raw, const QString& key, const QString& value);

// A tile's stored style: its own entry (a value naming no style gives the zone default), else the
// zone default. Zone keys are not consulted.
TileStyleVariant styleVariantFor(const DashboardTile& tile, const QString& tileVariantsRaw);

// The layout file's content.
struct LayoutBundle {
    qint64 version = 1;
    QString zoneOrder;
    QString hiddenZones;
    QString tileSizes;
    QString tileVariants;

    bool operator==(const LayoutBundle&) const = default;
};

inline const QString kLayoutFileName = QStringLiteral("Velnor-Layout.json");
// Layout files larger than this are refused unread.
inline constexpr qint64 kMaxLayoutFileBytes = 1024 * 1024;

// Pretty-printed JSON with the members in sorted key order.
QByteArray encodeLayoutBundle(const LayoutBundle& bundle);

// A bundle, or why there is none. The reason never quotes the file's content.
struct LayoutDecodeResult {
    std::optional<LayoutBundle> bundle;
    QString error;
};
// Needs a JSON object holding "version" (a whole number) and four strings; other members are
// ignored. A file holding a NUL byte is refused.
LayoutDecodeResult decodeLayoutBundle(const QByteArray& json);
// Reads and decodes a layout file: a regular, readable file of at most 1 MiB.
LayoutDecodeResult readLayoutFile(const QString& path);
// Writes atomically, replacing an existing file. Empty on success, else the reason.
QString writeLayoutFile(const QString& path, const QByteArray& bytes);

// The dashboard's stored layout: the four settings and the tile list built from them. Every
// change of the list is written back at once.
class DashboardLayoutStore final : public QObject {
    Q_OBJECT
public:
    explicit DashboardLayoutStore(platform::UserDefaults& defaults,
                                  std::function<QString()> newId = randomTileId,
                                  QObject* parent = nullptr);

    // The settings as stored; an absent setting reads as its default.
    QString zoneOrderRaw() const;
    QString hiddenZonesRaw() const;
    QString tileSizesRaw() const;
    QString tileVariantsRaw() const;

    QSet<DashboardZone> hiddenZones() const { return parseHiddenZones(hiddenZonesRaw()); }
    void setHiddenZones(const QSet<DashboardZone>& zones);

    const QList<DashboardTile>& tiles() const { return tiles_; }
    // Replaces the list; a different list is written to the settings at once.
    void setTiles(const QList<DashboardTile>& tiles);
    // Rebuilds the list from the settings (writes only when the list changes).
    void loadTiles();
    // The default layout: nine tiles, nothing hidden, no stored widths or styles.
    void resetLayout();

    TileSize tileSize(const DashboardTile& tile) const;
    TileStyleVariant styleVariant(const DashboardTile& tile) const;
    void setTileSize(TileSize size, const DashboardTile& tile);
    void setStyleVariant(TileStyleVariant style, const DashboardTile& tile);

    // Version 1 and the four settings verbatim.
    LayoutBundle currentBundle() const;
    // Stores the four strings verbatim, then loads.
    void applyLayoutBundle(const LayoutBundle& bundle);

signals:
    void tilesChanged();
    // One of the four settings changed (through this store or anyone else).
    void settingsChanged();

private:
    QString read(const QString& key, const QString& fallback = {}) const;
    // The first value of every key of a "key:value" setting, parsed once per change.
    const QHash<QString, QString>& firstValues(std::optional<QHash<QString, QString>>& cache,
                                               const QString& raw) const;

    platform::UserDefaults& defaults_;
    std::function<QString()> newId_;
    QList<DashboardTile> tiles_;
    mutable std::optional<QHash<QString, QString>> sizeValues_;
    mutable std::optional<QHash<QString, QString>> variantValues_;
};

}  // namespace velnor::dashboard
