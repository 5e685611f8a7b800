#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/Clock.h"
#include "theme/ThemePalette.h"

namespace velnor::platform {
class KeyValueStore;
class UserDefaults;
}  // namespace velnor::platform

namespace velnor::theme {

// Stored keys of the theme store.
namespace themekeys {
inline const QString activePreset = QStringLiteral("velnor.theme.activePreset");
inline const QString sharedActivePreset = QStringLiteral("velnor.kvs.theme.activePreset");
inline const QString sidebarOrder = QStringLiteral("velnor.theme.sidebarOrder");
inline const QString sharedSidebarOrder = QStringLiteral("velnor.kvs.sidebarOrder");
inline const QString customThemes = QStringLiteral("velnor.theme.customThemes.v2");
inline const QString sharedCustomThemes = QStringLiteral("velnor.kvs.theme.customThemes.v2");
inline const QString legacySidebarOrder = QStringLiteral("sidebarResourceOrder");
// Beside each of the three local settings, under its key + this suffix: when its value was set
// (milliseconds since 1970, the time of the shared write that carries it).
inline const QString modifiedSuffix = QStringLiteral(".modified");
// Where an unreadable shared custom-palette list is kept before it is written over.
inline const QString unreadableSharedCustomThemes =
    QStringLiteral("velnor.kvs.theme.customThemes.v2.unreadable");
}  // namespace themekeys

// A stored custom-palette list as read. `readable` is false when the text is not a JSON array
// at all; single malformed records are dropped without making the list unreadable.
struct DecodedThemes {
    QList<ThemePalette> palettes;
    bool readable = true;
};
DecodedThemes decodeCustomThemesChecked(const std::optional<QString>& text);
QList<ThemePalette> decodeCustomThemes(const std::optional<QString>& text);

// The custom palettes at start-up: the shared store's list, or the user-defaults list when the
// shared store has none or holds one that cannot be read.
QList<ThemePalette> loadCustomThemes(const platform::KeyValueStore& shared,
                                     const platform::UserDefaults& defaults);

// How a stored palette id was resolved.
struct ResolvedPreset {
    enum class Kind { missing, valid, migrated, unknown };
    QString id;
    Kind kind = Kind::missing;
};
ResolvedPreset resolvePreset(const std::optional<QString>& raw, const QSet<QString>& validIDs);
// The id to use for a stored id: itself when valid, its current form for an older id, "tide"
// for anything else.
QString resolvePresetID(const std::optional<QString>& raw, const QSet<QString>& validIDs);

// The theme store: the active palette, the user's palettes and the sidebar order, kept in user
// defaults and mirrored through the shared key-value store so they follow the user to their other
// devices.
class ThemeService final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString activePresetID READ activePresetID NOTIFY activePresetIDChanged)
    Q_PROPERTY(QList<velnor::theme::ThemePalette> customThemes READ customThemes NOTIFY
                   customThemesChanged)
    Q_PROPERTY(QString sidebarOrder READ sidebarOrder NOTIFY sidebarOrderChanged)

public:
    // Receives the window icon for a palette id: a rounded image, or a null image for the default.
    // Without one the window icon is left alone.
    using IconSink = std::function<void(const QString& themeID, const QImage& image)>;

    ThemeService(platform::UserDefaults& defaults, platform::KeyValueStore& shared,
                 platform::Clock& clock, platform::Scheduler& scheduler, IconSink iconSink = {},
                 QObject* parent = nullptr);
    ~ThemeService() override = default;

    static const QList<ThemePalette>& presets() { return builtInPalettes(); }

    const QString& activePresetID() const { return activePresetID_; }
    const QList<ThemePalette>& customThemes() const { return customThemes_; }
    const QString& sidebarOrder() const { return sidebarOrder_; }

    void selectPreset(const ThemePalette& palette);
    // Adds a palette made from the anchor under a unique name; does not make it active.
    ThemePalette addCustomTheme(const QString& name, const Color& anchor);
    void deleteCustomTheme(const QString& id);
    void setSidebarOrder(const QString& order);

    QString uniqueThemeName(const QString& base) const;
    void persistCustomThemes();
    QString encodeCustomThemes() const;
    // Applies changes of the shared store not made through it here: another device's, and this
    // device's own entries read back from it. For each key the newer of the local and the shared
    // value wins.
    void kvsDidChangeExternally(const QStringList& keys);

    // Colours of the active palette.
    ThemePalette activePalette() const;
    ColorPair accent() const { return activePalette().accent(); }
    BackgroundGradient backgroundGradient() const;
    ColorPair color(const QString& key) const;
    ColorPair levelColor(ColorLevel level,
                         const std::optional<ColorPair>& override = std::nullopt) const;

signals:
    void activePresetIDChanged();
    void customThemesChanged();
    void sidebarOrderChanged();

private:
    void assignActivePresetID(const QString& id);
    void assignCustomThemes(const QList<ThemePalette>& themes);
    void assignSidebarOrder(const QString& order);
    void scheduleIcon(const QString& themeID);
    QSet<QString> validIDs() const;
    // The local setting and the shared entry that mirrors it.
    std::optional<qint64> localModified(const QString& localKey) const;
    bool localIsNewer(const QString& localKey, const QString& sharedKey) const;
    void offerLocal(const QString& localKey, const QString& sharedKey);
    void storeLocal(const QString& localKey, const QString& text, std::optional<qint64> modified);
    void storeFromShared(const QString& localKey, const QString& sharedKey, const QString& text);
    void storeBoth(const QString& localKey, const QString& sharedKey, const QString& text);

    platform::UserDefaults& defaults_;
    platform::KeyValueStore& shared_;
    platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    IconSink iconSink_;
    QString activePresetID_;
    QList<ThemePalette> customThemes_;
    QString sidebarOrder_;
};

}  // namespace velnor::theme
