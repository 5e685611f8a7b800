#pragma once

// The tile layout of the Remote Monitor screen's device page: which of eight tiles are shown and
// in which order, which the user hid, and each tile's width and style. One layout serves every
// remote device; it is kept in four settings of its own, apart from the dashboard's.

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "remote/RemoteDevice.h"
#include "zones/DashboardModel.h"

namespace velnor::platform {
class UserDefaults;
}

namespace velnor::remote {

using dashboard::TileSize;
using dashboard::TileStyleVariant;

// The tiles of a remote device. The declaration order is the key order every default list
// follows. Raw values are stored: never change them.
enum class RTileKey { cpu, memory, gpu, power, disk, battery, network, thermal };

inline constexpr std::array<RTileKey, 8> kAllTileKeys{
    RTileKey::cpu,  RTileKey::memory,  RTileKey::gpu,     RTileKey::power,
    RTileKey::disk, RTileKey::battery, RTileKey::network, RTileKey::thermal};

QString toRaw(RTileKey key);
// The key whose raw value equals `raw` exactly (case-sensitive, nothing trimmed).
std::optional<RTileKey> tileKeyFromRaw(QStringView raw);

// The four settings; each absent one reads as the empty string.
namespace remotelayoutkeys {
inline const QString tileOrder = QStringLiteral("remoteDevice.tileOrder");
inline const QString hiddenTiles = QStringLiteral("remoteDevice.hiddenTiles");
inline const QString tileSizes = QStringLiteral("remoteDevice.tileSizes");
inline const QString tileVariants = QStringLiteral("remoteDevice.tileVariants");
}  // namespace remotelayoutkeys

// ---- Stored forms -----------------------------------------------------------------------------
// Every setting is a list of items joined by ",": empty items are dropped, nothing is trimmed.
// A pair item ("name=value") is split at every "=" with empty pieces dropped, and counts only
// when exactly two pieces remain.

// The two pieces of a pair item, or none when the item does not count.
std::optional<std::pair<QStringView, QStringView>> parsePairItem(QStringView item);
// The keys named in a list setting, in stored order; items naming no tile are skipped, repeats
// kept.
QList<RTileKey> parseTileKeys(const QString& raw);
// The keys of a list setting as a set.
QSet<RTileKey> parseTileKeySet(const QString& raw);
// Raw values joined by ",", in list order; an empty list gives "".
QString encodeTileKeys(const QList<RTileKey>& keys);
// Raw values joined by ",", in key order.
QString encodeTileKeySet(const QSet<RTileKey>& keys);
// The setting with `name` given `value`: every counting item is kept once, at the place its name
// first appears, with the value of its last item (names of no tile included); items that do not
// count are dropped; a new name goes last.
QString withPair(const QString& raw, const QString& name, const QString& value);

// ---- Per-tile tables --------------------------------------------------------------------------

TileSize defaultTileSize(RTileKey key);
TileStyleVariant defaultTileVariant(RTileKey key);
// The styles offered for a tile, in menu order.
const QList<TileStyleVariant>& styleOptions(RTileKey key);
// How a width is stored: the three forms the screen writes ("third", "twoThirds", "full").
QString storedSizeForm(TileSize size);

// A tile's width in the widths setting: the first counting item naming the tile decides (its
// value, or the default when the value is no width); no item: the default.
TileSize tileSizeIn(const QString& sizesRaw, RTileKey key);
// A tile's style in the styles setting: the first counting item naming the tile with a valid
// style decides, items with other values are passed over; none: the default. A style the tile
// does not offer is returned as stored.
TileStyleVariant tileVariantIn(const QString& variantsRaw, RTileKey key);

// ---- Displayed tiles --------------------------------------------------------------------------

// Whether a device is a desktop machine (no battery tile): by its symbol, else by its model
// name with the spaces removed. No device: not a desktop.
bool isDesktop(const std::optional<RemoteDevice>& device);
// The tiles a device can show with this record, in key order.
QList<RTileKey> availableTileKeys(const RemoteDeviceStats& stats, bool desktop);
// The tiles that can be added: the available ones not displayed, in key order. Hidden tiles are
// among them, as they are not displayed.
QList<RTileKey> addableTileKeys(const QList<RTileKey>& available, const QList<RTileKey>& displayed);
// A tile's title in the "Add Tile" menu: the header title capitalised word by word ("Cpu").
QString addTileTitle(RTileKey key);

// The displayed list built from the stored order: `current` when it holds tiles; else the stored
// order's available tiles (each at its first place only) followed by the other available tiles
// that are not hidden, in key order. An empty order gives the available tiles not hidden.
QList<RTileKey> buildDisplayKeys(const QList<RTileKey>& current, const QList<RTileKey>& available,
                                 const QString& tileOrderRaw, const QSet<RTileKey>& hidden);
// The displayed list kept in step with what a record allows: the current tiles still available,
// in their order, then the available ones neither kept nor hidden, in key order. An empty list
// is built from the stored order instead.
QList<RTileKey> reconcileDisplayKeys(const QList<RTileKey>& current,
                                     const QList<RTileKey>& available, const QString& tileOrderRaw,
                                     const QSet<RTileKey>& hidden);

// The displayed list after the dragged tile (raw value `dragging`) entered the tile `target`: the
// first tile with that raw value takes the place of the first `target`, the tiles in between
// shift by one towards the place it left. None when nothing is dragged, the dragged value names
// no displayed tile, `target` is not displayed or is the dragged tile itself.
std::optional<QList<RTileKey>> movedTileKeys(const QList<RTileKey>& keys,
                                             const std::optional<QString>& dragging,
                                             RTileKey target);

// The layout as the screen holds it: the displayed list, the drag and edit-mode state (for as
// long as the screen's view lives, never stored) and the four settings, read at each use and
// written at once.
class RemoteTileLayout final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<velnor::remote::RTileKey> displayKeys READ displayKeys WRITE setDisplayKeys
                   NOTIFY displayKeysChanged)
    Q_PROPERTY(std::optional<QString> draggingKey READ draggingKey WRITE setDraggingKey NOTIFY
                   draggingKeyChanged)
    Q_PROPERTY(bool isEditingDashboard READ isEditingDashboard WRITE setEditingDashboard NOTIFY
                   isEditingDashboardChanged)

public:
    using DeviceSource = std::function<std::optional<RemoteDevice>()>;

    // `selectedDevice` tells which device is being viewed (the desktop test reads it).
    RemoteTileLayout(platform::UserDefaults& defaults, DeviceSource selectedDevice,
                     QObject* parent = nullptr);

    const QList<RTileKey>& displayKeys() const { return displayKeys_; }
    void setDisplayKeys(const QList<RTileKey>& keys);
    const std::optional<QString>& draggingKey() const { return draggingKey_; }
    void setDraggingKey(const std::optional<QString>& key);
    bool isEditingDashboard() const { return editing_; }
    void setEditingDashboard(bool editing);

    // The settings as stored.
    QString tileOrderRaw() const;
    QString hiddenTilesRaw() const;
    QString tileSizesRaw() const;
    QString tileVariantsRaw() const;

    bool isDesktop() const;
    QList<RTileKey> availableTileKeys(const RemoteDeviceStats& stats) const;
    QSet<RTileKey> hiddenTileKeys() const;
    QList<RTileKey> addableTileKeys(const RemoteDeviceStats& stats) const;

    // Fills an empty displayed list from the stored order.
    void buildDisplayKeys(const RemoteDeviceStats& stats);
    void reconcileDisplayKeys(const RemoteDeviceStats& stats);
    void storeTileOrder(const QList<RTileKey>& keys);
    // Takes a tile off the list and adds it to the hidden set; addTile puts it back at the end.
    void hideTile(RTileKey key);
    void addTile(RTileKey key);

    // A drag entered the tile `target`: the dragged tile moves to its place (movedTileKeys).
    // Returns whether the displayed list changed.
    bool moveDraggedTile(RTileKey target);

    TileSize tileSize(RTileKey key) const;
    void setTileSize(TileSize size, RTileKey key);
    TileStyleVariant tileVariant(RTileKey key) const;
    void setTileVariant(TileStyleVariant style, RTileKey key);

signals:
    void displayKeysChanged();
    void draggingKeyChanged();
    void isEditingDashboardChanged();

private:
    QString read(const QString& key) const;
    // Writes a setting; a stored value that is no text is first set aside.
    void write(const QString& key, const QString& value);

    platform::UserDefaults& defaults_;
    DeviceSource selectedDevice_;
    QList<RTileKey> displayKeys_;
    std::optional<QString> draggingKey_;
    bool editing_ = false;
};

}  // namespace velnor::remote
