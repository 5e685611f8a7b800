#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "remote/CloudKitRemoteService.h"
#include "remote/RemovedDevices.h"

// What the Remote Monitor screen shows, worked out without widgets: which state, the texts of
// the header, the tiles, this device's row and the diagnostics panel, and their colours.
namespace velnor::remote::monitorscreen {

// The four states of the screen, in the order they are chosen.
enum class ScreenState { monitoringOff, signIn, deviceList, deviceDetail };

// Monitoring off wins before the sign-in state is looked at; `signedIn` and `hasSelection` are
// asked only when needed, so the off state reads nothing of the service.
template <typename SignedIn, typename HasSelection>
ScreenState screenState(bool monitoringEnabled, SignedIn&& signedIn, HasSelection&& hasSelection) {
    if (!monitoringEnabled)
        return ScreenState::monitoringOff;
    if (!signedIn())
        return ScreenState::signIn;
    return hasSelection() ? ScreenState::deviceDetail : ScreenState::deviceList;
}

// Colours the screen names; the view resolves them for the appearance.
enum class Tone { primary, secondary, tertiary, green, orange, red, accent };

// One line of text from outside (a name, a model, an error): line breaks and other control
// characters become spaces, so the label shows one line.
QString oneLine(const QString& text);

// The signed-in header's two lines.
struct HeaderLines {
    QString title;
    QString subtitle;
    bool operator==(const HeaderLines&) const = default;
};
inline const QString kWatchingLine = QStringLiteral("Watching devices in your sync folder");
inline const QString kSignedInLine = QStringLiteral("Signed in to Velnor Sync");
HeaderLines headerLines(const std::optional<QString>& displayName,
                        const std::optional<QString>& email);

// The accent of a device tile by its symbol name: phones, tablets and watches have fixed colours
// (0xRRGGBB); everything else takes the theme's accent (none).
std::optional<quint32> fixedDeviceAccent(const QString& sfSymbol);

// The columns of the device grid: as many as fit, each 170 to 200 points wide, 12 apart.
struct GridColumns {
    int count = 1;
    double width = 0;
    bool operator==(const GridColumns&) const = default;
};
inline constexpr double kTileMinWidth = 170;
inline constexpr double kTileMaxWidth = 200;
inline constexpr double kTileSpacing = 12;
GridColumns gridColumns(double availableWidth);

// Writes a time relative to now ("5 minutes ago", "in 2 hours"); the view passes the app's
// relative-date formatter bound to its clock.
using RelativeText = std::function<QString(const QDateTime&)>;

// A coloured dot and its text.
struct DotLine {
    Tone tone = Tone::secondary;
    QString text;
    bool operator==(const DotLine&) const = default;
};
// The foot of a device tile: "Online", or when it was last seen.
DotLine tileStatus(bool isOnline, const QDateTime& lastSeen, const RelativeText& relative);
// Whether a listed device still reads "Online" at `now` (wall time): the service marked it
// online, and its registry entry or a poll's proof is younger than the confirmation window. The
// entry's time is the other computer's, compared with `now`; `proofAge` is measured on this
// machine's continuous clock. So a device that stopped sharing turns to its last-seen time as
// the window passes, between two refreshes.
bool onlineAt(const RemoteDevice& device, std::optional<std::chrono::nanoseconds> proofAge,
              const QDateTime& now);
// How often the device list writes its times again while it is shown.
inline constexpr std::chrono::seconds kRetimePeriod{10};
// This device's sharing row; a sync folder that does not answer says so first.
inline const QString kFolderDoesNotAnswer =
    QStringLiteral("The sync folder does not answer. This device's figures are not being sent.");
DotLine thisDeviceStatus(const std::optional<QDateTime>& lastPublishedAt,
                         const RelativeText& relative, bool folderAnswers = true);

// Whether a removed device's row has a divider below it: every row but the one whose
// identifier is the last entry's.
bool hasDividerBelow(const BlockedDevice& row, const QList<BlockedDevice>& list);

// One row of the diagnostics panel.
struct DiagnosticsRow {
    QString label;
    QString value;
    Tone tone = Tone::secondary;
    bool operator==(const DiagnosticsRow&) const = default;
};
struct DiagnosticsFacts {
    Availability availability;
    QString containerIdentifier;  // empty for the default folder
    QString deviceName;
    std::optional<QDateTime> lastPublishedAt;
    std::optional<QString> lastError;
};
// The rows in order: account, container, this device, last published, and the last error only
// while there is one.
QList<DiagnosticsRow> diagnosticsRows(const DiagnosticsFacts& facts, const RelativeText& relative);
DiagnosticsFacts diagnosticsFacts(const CloudKitRemoteService& cloud);

inline const QString kRefreshDevicesNow = QStringLiteral("Refresh Devices Now");
inline const QString kDiagnosticsHint = QStringLiteral(
    "If devices still don't appear, make sure both are signed into the same sync folder and both "
    "have Remote Monitoring enabled in Settings.");

}  // namespace velnor::remote::monitorscreen
