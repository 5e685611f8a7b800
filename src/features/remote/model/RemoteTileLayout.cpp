/*
 * Decides which dashboard tiles a remote device shows, in what order, size and style, and keeps
 * those choices as short texts in the user defaults. The free functions parse, encode and combine
 * plain values; the class feeds them the stored texts, the selected device and the displayed keys,
 * then writes the result back or signals the change. The stored order is read only while the
 * displayed list is empty; after that the displayed list carries the order itself. Dragging
 * changes only that list, so a new order reaches the defaults through a separate storeTileOrder
 * call.
 */
#include "features/remote/model/RemoteTileLayout.h"

#include <QHash>
#include <QStringTokenizer>
#include <algorithm>

#include "features/remote/model/RemoteTileRules.h"
#include "platform/UserDefaults.h"

namespace velnor::remote {

namespace {

// The position of each name must equal the numeric value of its RTileKey, since the code casts in
// both directions. The names are also what is stored, so changing one makes saved settings for
// that tile unreadable.
constexpr std::array<QStringView, 8> kKeyRaw{u"cpu",  u"memory",  u"gpu",     u"power",
                                             u"disk", u"battery", u"network", u"thermal"};

// The tokens are views into `raw`, so that text must outlive the loop over them. Empty parts are
// skipped: "cpu,,disk" has two items.
auto items(QStringView raw) {
    return raw.tokenize(u',', Qt::SkipEmptyParts);
}

size_t index(RTileKey key) {
    return static_cast<size_t>(key);
}

}  // namespace

QString toRaw(RTileKey key) {
    return kKeyRaw[index(key)].toString();
}

// The comparison is exact and case-sensitive, so "CPU" gives no key.
std::optional<RTileKey> tileKeyFromRaw(QStringView raw) {
    for (size_t i = 0; i < kKeyRaw.size(); ++i) {
        if (raw == kKeyRaw[i])
            return static_cast<RTileKey>(i);
    }
    return std::nullopt;
}

// ---- Stored forms -----------------------------------------------------------------------------

std::optional<std::pair<QStringView, QStringView>> parsePairItem(QStringView item) {
    // Exactly two non-empty pieces make a pair. "cpu=ring" passes, while "cpu", "cpu=" and "a=b=c"
    // give nothing. The returned views point into the caller's text.
    QStringView pieces[2];
    int count = 0;
    for (QStringView piece : item.tokenize(u'=', Qt::SkipEmptyParts)) {
        // Checked before the write, since a third piece would land outside the array.
        if (count == 2)
            return std::nullopt;
        pieces[count++] = piece;
    }
    if (count != 2)
        return std::nullopt;
    return std::pair{pieces[0], pieces[1]};
}

// Unknown names are dropped, but order and repeats are kept as stored; keepAvailable() removes the
// repeats when the list is put to use.
QList<RTileKey> parseTileKeys(const QString& raw) {
    QList<RTileKey> keys;
    for (QStringView item : items(raw)) {
        if (auto key = tileKeyFromRaw(item))
            keys.append(*key);
    }
    return keys;
}

QSet<RTileKey> parseTileKeySet(const QString& raw) {
    QSet<RTileKey> keys;
    for (QStringView item : items(raw)) {
        if (auto key = tileKeyFromRaw(item))
            keys.insert(*key);
    }
    return keys;
}

QString encodeTileKeys(const QList<RTileKey>& keys) {
    QString text;
    for (RTileKey key : keys) {
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += kKeyRaw[index(key)];
    }
    return text;
}

// A QSet has no fixed order, so the keys are taken in the order of kAllTileKeys. The same set thus
// gives the same text each time.
QString encodeTileKeySet(const QSet<RTileKey>& keys) {
    QList<RTileKey> ordered;
    for (RTileKey key : kAllTileKeys) {
        if (keys.contains(key))
            ordered.append(key);
    }
    return encodeTileKeys(ordered);
}

QString withPair(const QString& raw, const QString& name, const QString& value) {
    // One walk over the stored text splits items at "," and pieces at "=" as it goes; each name
    // keeps the place it first had (looked up in a table sized for the text) and the value of
    // its last item.
    struct Entry {
        QStringView name;
        QStringView value;
    };
    // Only a guess at the number of items, to save reallocation: 40 characters reserve room for 6.
    // More items still fit, as both containers grow.
    const qsizetype expected = raw.size() / 8 + 1;
    QList<Entry> entries;
    entries.reserve(expected);
    QHash<QStringView, qsizetype> place;  // a name's place in `entries`, plus one
    place.reserve(expected);
    const QStringView text(raw);
    qsizetype pieceStart = 0;
    QStringView pieces[2];
    int pieceCount = 0;
    // The loop runs one step past the last character so that an item without a trailing comma is
    // closed too. The end is tested first, which keeps text[i] from being read there.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool itemEnd = i == text.size() || text[i] == u',';
        if (!itemEnd && text[i] != u'=')
            continue;
        // Empty pieces are skipped as in parsePairItem(). Counting goes on past two although only
        // two are kept, so that "a=b=c" ends with a count of 3 and is left out of the result.
        if (i > pieceStart) {
            if (pieceCount < 2)
                pieces[pieceCount] = text.sliced(pieceStart, i - pieceStart);
            ++pieceCount;
        }
        pieceStart = i + 1;
        if (!itemEnd)
            continue;
        if (pieceCount == 2) {
            // operator[] inserts 0 for a name not seen before. Storing the place plus one keeps
            // that 0 distinct from the first entry.
            qsizetype& slot = place[pieces[0]];
            if (slot == 0) {
                entries.append({pieces[0], pieces[1]});
                slot = entries.size();
            } else {
                entries[slot - 1].value = pieces[1];
            }
        }
        pieceCount = 0;
    }
    // Setting "cpu" to "full" in "cpu=third,disk=full" gives "cpu=full,disk=full". A name not yet
    // in the text goes to the end.
    if (const auto found = place.constFind(QStringView(name)); found != place.constEnd())
        entries[*found - 1].value = value;
    else
        entries.append({name, value});

    QString out;
    // The extra 2 is room for one "=" and one "," should the pair be new.
    out.reserve(raw.size() + name.size() + value.size() + 2);
    for (const Entry& entry : entries) {
        if (!out.isEmpty())
            out += QLatin1Char(',');
        out += entry.name;
        out += QLatin1Char('=');
        out += entry.value;
    }
    return out;
}

// ---- Per-tile tables --------------------------------------------------------------------------

namespace {

struct TileRow {
    TileSize size;
    TileStyleVariant style;
    QList<TileStyleVariant> options;
};

// The rows stand in the order of the RTileKey values, because they are looked up by index(key).
// Each default style is also among its tile's own options. The table is static, so the reference
// styleOptions() hands out stays valid.
const std::array<TileRow, 8>& tileRows() {
    using S = TileStyleVariant;
    static const std::array<TileRow, 8> rows{{
        {TileSize::third, S::ring, {S::ring, S::bar, S::spark, S::minimal}},     // cpu
        {TileSize::third, S::bar, {S::ring, S::bar, S::spark, S::minimal}},      // memory
        {TileSize::third, S::spark, {S::ring, S::bar, S::spark, S::minimal}},    // gpu
        {TileSize::twoThirds, S::spark, {S::spark, S::minimal}},                 // power
        {TileSize::third, S::minimal, {S::ring, S::bar, S::spark, S::minimal}},  // disk
        {TileSize::third, S::ring, {S::ring, S::bar, S::spark, S::minimal}},     // battery
        {TileSize::twoThirds, S::dual, {S::dual, S::bar, S::minimal}},           // network
        {TileSize::third, S::state, {S::state, S::minimal}},                     // thermal
    }};
    return rows;
}

}  // namespace

TileSize defaultTileSize(RTileKey key) {
    return tileRows()[index(key)].size;
}

TileStyleVariant defaultTileVariant(RTileKey key) {
    return tileRows()[index(key)].style;
}

const QList<TileStyleVariant>& styleOptions(RTileKey key) {
    return tileRows()[index(key)].options;
}

// The word follows from the slot count alone, so sizes that take up the same number of slots are
// stored alike. Any count other than 1 or 2 is written as "full".
QString storedSizeForm(TileSize size) {
    switch (dashboard::slotCount(size)) {
        case 1:
            return QStringLiteral("third");
        case 2:
            return QStringLiteral("twoThirds");
        default:
            return QStringLiteral("full");
    }
}

// The first pair with the tile's name decides. If its value is no known size, the default is
// returned and later pairs are not tried.
TileSize tileSizeIn(const QString& sizesRaw, RTileKey key) {
    const QStringView name = kKeyRaw[index(key)];
    for (QStringView item : items(sizesRaw)) {
        auto pair = parsePairItem(item);
        if (!pair || pair->first != name)
            continue;
        return dashboard::sizeFromRaw(pair->second.toString()).value_or(defaultTileSize(key));
    }
    return defaultTileSize(key);
}

// Unlike tileSizeIn(), a pair whose value is no known style is passed over and the search goes on,
// so a later pair for the same tile can still count.
TileStyleVariant tileVariantIn(const QString& variantsRaw, RTileKey key) {
    const QStringView name = kKeyRaw[index(key)];
    for (QStringView item : items(variantsRaw)) {
        auto pair = parsePairItem(item);
        if (!pair || pair->first != name)
            continue;
        if (auto style = dashboard::styleFromRaw(pair->second.toString()))
            return *style;
    }
    return defaultTileVariant(key);
}

// ---- Displayed tiles --------------------------------------------------------------------------

bool isDesktop(const std::optional<RemoteDevice>& device) {
    // With no device the answer is false, so the battery tile stays on offer.
    if (!device)
        return false;
    // The symbol must begin with one of these names, whereas the model name below may contain one
    // anywhere.
    const QString symbol = device->sfSymbol.toLower();
    for (QLatin1String prefix : {QLatin1String("macmini"), QLatin1String("macstudio"),
                                 QLatin1String("desktopcomputer"), QLatin1String("macpro")}) {
        if (symbol.startsWith(prefix))
            return true;
    }
    QString model = device->modelName.toLower();
    // Spaces are removed so that "Mac mini" matches "macmini".
    model.remove(QLatin1Char(' '));
    for (QLatin1String part : {QLatin1String("macmini"), QLatin1String("macstudio"),
                               QLatin1String("macpro"), QLatin1String("imac")}) {
        if (model.contains(part))
            return true;
    }
    return false;
}

// The GPU tile needs a GPU reading in these stats and the battery tile a device that is no
// desktop; the other six are offered in every case. appendMissing() adds tiles in the order built
// here.
QList<RTileKey> availableTileKeys(const RemoteDeviceStats& stats, bool desktop) {
    QList<RTileKey> keys{RTileKey::cpu, RTileKey::memory};
    if (stats.gpuPercent)
        keys.append(RTileKey::gpu);
    keys.append({RTileKey::power, RTileKey::disk});
    if (!desktop)
        keys.append(RTileKey::battery);
    keys.append({RTileKey::network, RTileKey::thermal});
    return keys;
}

// The result follows kAllTileKeys, not the order of either argument.
QList<RTileKey> addableTileKeys(const QList<RTileKey>& available,
                                const QList<RTileKey>& displayed) {
    QList<RTileKey> keys;
    for (RTileKey key : kAllTileKeys) {
        if (available.contains(key) && !displayed.contains(key))
            keys.append(key);
    }
    return keys;
}

// The rest of each word is lower-cased, so "DISK USAGE" becomes "Disk Usage" and an abbreviation
// such as "GPU" becomes "Gpu". Empty words from double spaces are kept, so joining restores the
// spacing.
QString addTileTitle(RTileKey key) {
    QStringList words = tileTitle(key).split(QLatin1Char(' '));
    for (QString& word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

namespace {

// `kept` followed by every available tile that is neither kept nor hidden, in key order.
QList<RTileKey> appendMissing(QList<RTileKey> kept, const QList<RTileKey>& available,
                              const QSet<RTileKey>& hidden) {
    // The check runs against the growing list, so a key that is repeated in `available` is still
    // added once.
    for (RTileKey key : available) {
        if (!kept.contains(key) && !hidden.contains(key))
            kept.append(key);
    }
    return kept;
}

// The keys of `keys` that are available, each at its first place.
QList<RTileKey> keepAvailable(const QList<RTileKey>& keys, const QList<RTileKey>& available) {
    QList<RTileKey> kept;
    for (RTileKey key : keys) {
        if (available.contains(key) && !kept.contains(key))
            kept.append(key);
    }
    return kept;
}

}  // namespace

// A list that already has tiles is returned untouched. Otherwise the stored order leads and the
// remaining tiles follow: "disk,cpu,disk" with cpu, memory and disk available and memory hidden
// gives disk, cpu.
QList<RTileKey> buildDisplayKeys(const QList<RTileKey>& current, const QList<RTileKey>& available,
                                 const QString& tileOrderRaw, const QSet<RTileKey>& hidden) {
    if (!current.isEmpty())
        return current;
    return appendMissing(keepAvailable(parseTileKeys(tileOrderRaw), available), available, hidden);
}

// Keeps the displayed order while the available tiles change. If disk, gpu, cpu are shown and the
// GPU reading disappears, disk, cpu remain, and any tile that is available, not hidden and not yet
// shown is added at the end.
QList<RTileKey> reconcileDisplayKeys(const QList<RTileKey>& current,
                                     const QList<RTileKey>& available, const QString& tileOrderRaw,
                                     const QSet<RTileKey>& hidden) {
    if (current.isEmpty())
        return buildDisplayKeys(current, available, tileOrderRaw, hidden);
    return appendMissing(keepAvailable(current, available), available, hidden);
}

// `dragging` is a tile's stored name. No result means there is nothing to change: no drag, a name
// or target that is not in the list, or a tile over itself.
std::optional<QList<RTileKey>> movedTileKeys(const QList<RTileKey>& keys,
                                             const std::optional<QString>& dragging,
                                             RTileKey target) {
    if (!dragging)
        return std::nullopt;
    const auto draggedAt =
        std::find_if(keys.cbegin(), keys.cend(), [&](RTileKey k) { return toRaw(k) == *dragging; });
    if (draggedAt == keys.cend())
        return std::nullopt;
    const qsizetype from = draggedAt - keys.cbegin();
    const qsizetype to = keys.indexOf(target);
    if (to < 0 || to == from)
        return std::nullopt;
    QList<RTileKey> moved = keys;
    // The dragged tile ends up at the target's old index. In cpu, memory, disk, dragging cpu onto
    // disk gives memory, disk, cpu, and dragging disk onto cpu gives disk, cpu, memory.
    moved.move(from, to);
    return moved;
}

// ---- The layout -------------------------------------------------------------------------------

RemoteTileLayout::RemoteTileLayout(platform::UserDefaults& defaults, DeviceSource selectedDevice,
                                   QObject* parent)
    : QObject(parent), defaults_(defaults), selectedDevice_(std::move(selectedDevice)) {}

// The changes made below to the displayed list go through here, so displayKeysChanged is sent only
// for a real difference. As in the other two setters, the member is set before the signal, and
// slots read the new value.
void RemoteTileLayout::setDisplayKeys(const QList<RTileKey>& keys) {
    // Two empty lists are equal without comparing their (possibly absent) storage.
    if (keys.size() == displayKeys_.size() && (keys.isEmpty() || keys == displayKeys_))
        return;
    displayKeys_ = keys;
    emit displayKeysChanged();
}

void RemoteTileLayout::setDraggingKey(const std::optional<QString>& key) {
    if (key == draggingKey_)
        return;
    draggingKey_ = key;
    emit draggingKeyChanged();
}

void RemoteTileLayout::setEditingDashboard(bool editing) {
    if (editing == editing_)
        return;
    editing_ = editing;
    emit isEditingDashboardChanged();
}

QString RemoteTileLayout::read(const QString& key) const {
    return defaults_.stringValue(key);
}

// A stored value that is not a string, byte array or string list is handed to setAside() first,
// because setValue() then replaces it. A key with no stored value gives an invalid QVariant and
// skips that step.
void RemoteTileLayout::write(const QString& key, const QString& value) {
    const QVariant stored = defaults_.value(key);
    if (stored.isValid() && stored.typeId() != QMetaType::QString &&
        stored.typeId() != QMetaType::QByteArray && stored.typeId() != QMetaType::QStringList)
        defaults_.setAside(key);
    defaults_.setValue(key, value);
}

QString RemoteTileLayout::tileOrderRaw() const {
    return read(remotelayoutkeys::tileOrder);
}
QString RemoteTileLayout::hiddenTilesRaw() const {
    return read(remotelayoutkeys::hiddenTiles);
}
QString RemoteTileLayout::tileSizesRaw() const {
    return read(remotelayoutkeys::tileSizes);
}
QString RemoteTileLayout::tileVariantsRaw() const {
    return read(remotelayoutkeys::tileVariants);
}

bool RemoteTileLayout::isDesktop() const {
    // Calling an empty std::function would throw, so having no device source counts as having no
    // device. The `remote::` prefix is needed because the member of the same name hides the free
    // function.
    return remote::isDesktop(selectedDevice_ ? selectedDevice_() : std::nullopt);
}

QList<RTileKey> RemoteTileLayout::availableTileKeys(const RemoteDeviceStats& stats) const {
    return remote::availableTileKeys(stats, isDesktop());
}

QSet<RTileKey> RemoteTileLayout::hiddenTileKeys() const {
    return parseTileKeySet(hiddenTilesRaw());
}

// What is on display decides, not the stored hidden set: an available tile can be added whenever
// it is not shown.
QList<RTileKey> RemoteTileLayout::addableTileKeys(const RemoteDeviceStats& stats) const {
    return remote::addableTileKeys(availableTileKeys(stats), displayKeys_);
}

void RemoteTileLayout::buildDisplayKeys(const RemoteDeviceStats& stats) {
    // Returning here also saves reading and parsing the defaults when the list is already built.
    if (!displayKeys_.isEmpty())
        return;
    setDisplayKeys(remote::buildDisplayKeys(displayKeys_, availableTileKeys(stats), tileOrderRaw(),
                                            hiddenTileKeys()));
}

void RemoteTileLayout::reconcileDisplayKeys(const RemoteDeviceStats& stats) {
    if (displayKeys_.isEmpty()) {
        buildDisplayKeys(stats);
        return;
    }
    // The order text can be left empty because the displayed list has tiles here, and the free
    // function reads that text only when it has none.
    setDisplayKeys(
        remote::reconcileDisplayKeys(displayKeys_, availableTileKeys(stats), {}, hiddenTileKeys()));
}

// Stores the keys it is given, not the displayed list, so the caller passes the order that is to
// last.
void RemoteTileLayout::storeTileOrder(const QList<RTileKey>& keys) {
    write(remotelayoutkeys::tileOrder, encodeTileKeys(keys));
}

// The tile must also enter the hidden set, or the next reconcileDisplayKeys() would append it
// again. displayKeysChanged goes out before that set is written, so a directly connected slot
// still reads the old one.
void RemoteTileLayout::hideTile(RTileKey key) {
    QList<RTileKey> keys = displayKeys_;
    keys.removeAll(key);
    setDisplayKeys(keys);
    QSet<RTileKey> hidden = hiddenTileKeys();
    hidden.insert(key);
    write(remotelayoutkeys::hiddenTiles, encodeTileKeySet(hidden));
}

// A tile already shown keeps its place, and a new one goes to the end. The hidden mark is cleared
// in both cases, so that a later rebuild can append the tile again.
void RemoteTileLayout::addTile(RTileKey key) {
    if (!displayKeys_.contains(key))
        setDisplayKeys(displayKeys_ + QList<RTileKey>{key});
    QSet<RTileKey> hidden = hiddenTileKeys();
    hidden.remove(key);
    write(remotelayoutkeys::hiddenTiles, encodeTileKeySet(hidden));
}

// Returns true only if the list changed. The dragging key stays set, so one drag can pass over
// several targets, each starting from the order the last one left.
bool RemoteTileLayout::moveDraggedTile(RTileKey target) {
    std::optional<QList<RTileKey>> moved = movedTileKeys(displayKeys_, draggingKey_, target);
    if (!moved)
        return false;
    setDisplayKeys(*moved);
    return true;
}

TileSize RemoteTileLayout::tileSize(RTileKey key) const {
    return tileSizeIn(tileSizesRaw(), key);
}

// The stored text is read afresh and only this tile's pair is changed, which keeps the sizes of
// the other tiles.
void RemoteTileLayout::setTileSize(TileSize size, RTileKey key) {
    write(remotelayoutkeys::tileSizes, withPair(tileSizesRaw(), toRaw(key), storedSizeForm(size)));
}

TileStyleVariant RemoteTileLayout::tileVariant(RTileKey key) const {
    return tileVariantIn(tileVariantsRaw(), key);
}

// Works like setTileSize() on the text for styles. This class emits no signal for either change.
void RemoteTileLayout::setTileVariant(TileStyleVariant style, RTileKey key) {
    write(remotelayoutkeys::tileVariants,
          withPair(tileVariantsRaw(), toRaw(key), dashboard::toRaw(style)));
}

}  // namespace velnor::remote
