#pragma once

// The Settings screen's words and figures as plain functions: version lines, the update card's
// titles, symbols, details, status texts and bar fractions by phase, the account lines and the
// release notes as a document. No widgets.

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <memory>
#include <optional>

#include "theme/Formatters.h"
#include "update/UpdateTypes.h"

class QTextDocument;

namespace velnor::settings {

// The version the app reports, "1.2.6" when it reports none.
QString appShortVersion();
inline const QString kFallbackVersion = QStringLiteral("1.2.6");

// "Version " + version, then " · " + the system's name once it is known.
QString versionLine(const QString& version, const QString& systemName);

// The update card treats the phases in four groups.
enum class PhaseGroup { working, offer, failure, installer };
PhaseGroup phaseGroup(const update::UpdatePhase& phase);

// The card's title for the offered version.
QString updateTitle(const update::UpdatePhase& phase, const QString& version);
// The symbol in the card's icon badge.
QString updateSymbol(const update::UpdatePhase& phase);
// "Published <date> · <size> · requires <system>", each part only when known; empty with none.
// The size is in powers of 1000 whatever the user's unit choice; the date in `zone`.
QString updateDetails(const update::UpdateInfo& info,
                      const QTimeZone& zone = QTimeZone::systemTimeZone());
// While working: the status text, the bar's fill (0…1) and, during a download of known size
// and progress, "<done> of <size>".
QString workingStatusText(const update::UpdatePhase& phase);
// The percentage the status text shows (a download of known progress), if any.
std::optional<long> downloadPercent(const update::UpdatePhase& phase);
double workingBarFraction(const update::UpdatePhase& phase);
std::optional<QString> downloadAmountText(const update::UpdatePhase& phase,
                                          std::optional<qint64> sizeBytes, theme::ByteUnits units);
// The narrowest the bar's fill is ever drawn.
inline constexpr double kMinimumBarFill = 10;
// The bar's fill width in a track of `trackWidth`.
double barFillWidth(double trackWidth, double fraction);

inline const QString kRollbackNote =
    QStringLiteral("This build replaces your current version at the developer's recommendation.");
// The notice of an update handed to the user: it names the folder the file at `file` lies in,
// "~/" for the home folder `home`: "Couldn't update in place, so the update was downloaded to
// ~/Downloads — replace your copy of Velnor with it, then relaunch."
QString installerNotice(const QString& file, const QString& home);
// The button beside it, which shows the file in its folder.
inline const QString kShowInstallerTitle = QStringLiteral("Show in Folder");

// The release notes as a document: inline emphasis, code and links only. Raw HTML stays text,
// block markers stay literal, line breaks stay, images are never loaded (they read as links).
// Notes that cannot be read as such become plain text.
std::unique_ptr<QTextDocument> releaseNotesDocument(const QString& notes);
// The notes with every block marker escaped, so a parser sees only inline syntax.
QString escapeBlockMarkdown(const QString& notes);
// Whether a link in the notes may be opened: https with a host only.
bool isOpenableNotesLink(const QUrl& url);

// The account card's two lines: trimmed name, else trimmed e-mail, else "Signed In"; trimmed
// e-mail, else "Signed in via Velnor Sync".
QString accountTitle(const std::optional<QString>& displayName,
                     const std::optional<QString>& email);
QString accountSubtitle(const std::optional<QString>& email);

// MENU BAR: the tray switch's caption, with a tray host on the desktop or without one.
QString trayCaption(bool trayAvailable);

// DIAGNOSTICS: the switch's caption, with a server and event token to send to or without them
// (then the switch cannot be turned on).
QString diagnosticsCaption(bool canSend);

// SOFTWARE UPDATES: the switch's caption for the configured server (empty: none configured),
// and the version line.
QString autoCheckCaption(const QUrl& serverRoot);
QString currentVersionText(const QString& version);
inline const QString kUpToDateText = QStringLiteral("Up to date ✓");
// "Last checked " + the relative date.
QString lastCheckedText(const QDateTime& checked, const QDateTime& now);

}  // namespace velnor::settings
