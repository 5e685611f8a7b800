#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace velnor::platform {

struct InstalledApp;
class InstalledApps;

// Where the icon of an installed application comes from: an image file named by an absolute
// Icon value, or a name looked up in the desktop's icon theme.
struct AppIconOrigin {
    enum class Kind { none, file, theme };
    Kind kind = Kind::none;
    QString value;  // the file path or the theme name

    bool operator==(const AppIconOrigin&) const = default;
};

// How the entry's Icon value is resolved: an absolute path is a file; a bare name (an old-style
// ".png", ".svg" or ".xpm" ending dropped) is a theme name when the theme has it; anything else
// (empty, relative paths, names the theme lacks) is none. Uses the icon theme: GUI thread only.
AppIconOrigin appIconOrigin(const InstalledApp& app);

// Image files larger than this are not read.
inline constexpr qint64 kMaxIconFileBytes = 4 * 1024 * 1024;
// Nor images wider or taller than this.
inline constexpr int kMaxIconDimension = 4096;

// The icon scaled to fit `pixelSize` square with smooth scaling (aspect kept); a null image when
// the file is missing, unreadable, corrupt or too large, or the theme has no such icon. GUI
// thread only.
QImage loadAppIcon(const AppIconOrigin& origin, int pixelSize);

// Gives the icon theme a fallback for desktops that name none, so themed icons resolve through
// hicolor. Safe to call more than once.
void ensureIconThemeFallback();

// The icon of a running program: from the installed application whose program is
// `executablePath`, or, for a flatpak or snap process, the entry its sandbox id names. Absent
// while the index is not ready (the answer may change); a null image when there is none.
std::optional<QImage> installedAppIcon(const InstalledApps& apps, const QString& executablePath,
                                       const std::optional<QString>& sandboxAppID, int pixelSize);

}  // namespace velnor::platform
