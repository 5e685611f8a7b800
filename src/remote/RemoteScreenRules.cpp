/*
 * Works out texts, tones and grid sizes for the monitor screen from plain values. The functions
 * keep no state: the current time comes in as an argument or through the RelativeText callback.
 * Diagnostics take two steps, where diagnosticsFacts() copies the values out of the service and
 * diagnosticsRows() formats that copy without touching the service again.
 */
#include "remote/RemoteScreenRules.h"

#include <cmath>

#include "remote/RemoteMonitorService.h"

namespace velnor::remote::monitorscreen {

// Characters are replaced one for one, so the length stays the same: "a\r\nb" becomes "a", two
// spaces, "b".
QString oneLine(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return line;
}

HeaderLines headerLines(const std::optional<QString>& displayName,
                        const std::optional<QString>& email) {
    // Trimming comes before the empty checks, so a name of blanks counts as missing and the mail
    // moves up to the title.
    const QString name = displayName.value_or(QString()).trimmed();
    const QString mail = email.value_or(QString()).trimmed();
    if (!name.isEmpty())
        return {name, mail.isEmpty() ? kWatchingLine : mail};
    if (!mail.isEmpty())
        return {mail, kWatchingLine};
    return {kSignedInLine, kWatchingLine};
}

std::optional<quint32> fixedDeviceAccent(const QString& sfSymbol) {
    const QString name = sfSymbol.toLower();
    if (name.contains(QLatin1String("iphone")))
        return 0x0A84FFu;
    if (name.contains(QLatin1String("ipad")))
        return 0x5856D6u;
    if (name.contains(QLatin1String("watch")))
        return 0xFF375Fu;
    return std::nullopt;
}

// A width of 600 gives floor(612 / 182) = 3 columns of (600 - 24) / 3 = 192. At 300 one column
// fits and its share of 300 is cut to 200.
GridColumns gridColumns(double availableWidth) {
    if (!std::isfinite(availableWidth) || availableWidth <= 0)
        return {1, 0};
    // One spacing is added to the width because n columns have n - 1 gaps. The lower bound of 1
    // keeps a column at narrow widths, where the tile drops below the minimum: 150 gives one
    // column of 150.
    const int count = std::max(
        1, int(std::floor((availableWidth + kTileSpacing) / (kTileMinWidth + kTileSpacing))));
    const double share = (availableWidth - kTileSpacing * (count - 1)) / count;
    return {count, std::min(kTileMaxWidth, share)};
}

DotLine tileStatus(bool isOnline, const QDateTime& lastSeen, const RelativeText& relative) {
    if (isOnline)
        return {Tone::green, QStringLiteral("Online")};
    return {Tone::secondary, relative(lastSeen)};
}

bool onlineAt(const RemoteDevice& device, std::optional<std::chrono::nanoseconds> proofAge,
              const QDateTime& now) {
    if (!device.isOnline)
        return false;
    constexpr std::chrono::seconds window = RemoteMonitorService::kConfirmationWindow;
    // A registry entry ahead of this clock (the other device's clock runs ahead) is online.
    if (device.lastSeen.isValid() && device.lastSeen > now.addSecs(-window.count()))
        return true;
    // Both comparisons are strict, so an entry or a proof exactly as old as the window no longer
    // counts.
    return proofAge && *proofAge < window;
}

DotLine thisDeviceStatus(const std::optional<QDateTime>& lastPublishedAt,
                         const RelativeText& relative, bool folderAnswers) {
    // Checked before the publish time, since an earlier publish would otherwise still show green
    // while nothing is being sent.
    if (!folderAnswers)
        return {Tone::orange, kFolderDoesNotAnswer};
    if (!lastPublishedAt)
        return {Tone::orange, QStringLiteral("Waiting to publish this device's stats…")};
    return {Tone::green,
            QStringLiteral("This device is sharing · last sent ") + relative(*lastPublishedAt)};
}

bool hasDividerBelow(const BlockedDevice& row, const QList<BlockedDevice>& list) {
    // The empty check must come first, because last() may not be called on an empty list.
    return !list.isEmpty() && row.id != list.last().id;
}

QList<DiagnosticsRow> diagnosticsRows(const DiagnosticsFacts& facts, const RelativeText& relative) {
    QList<DiagnosticsRow> rows;
    // There is no default case: a new kind without a case here would leave the panel without its
    // account row.
    switch (facts.availability.kind) {
        case Availability::Kind::checking:
            rows.append(
                {QStringLiteral("Velnor Sync"), QStringLiteral("Checking…"), Tone::secondary});
            break;
        case Availability::Kind::available:
            rows.append({QStringLiteral("Velnor Sync"), QStringLiteral("Available"), Tone::green});
            break;
        case Availability::Kind::unavailable:
            rows.append({QStringLiteral("Velnor Sync"), facts.availability.message, Tone::red});
            break;
    }
    rows.append({QStringLiteral("Container"),
                 facts.containerIdentifier.isEmpty() ? QStringLiteral("(default)")
                                                     : facts.containerIdentifier,
                 Tone::secondary});
    rows.append({QStringLiteral("This Device"), facts.deviceName, Tone::secondary});
    if (facts.lastPublishedAt)
        rows.append(
            {QStringLiteral("Last Published"), relative(*facts.lastPublishedAt), Tone::secondary});
    else
        rows.append({QStringLiteral("Last Published"),
                     QStringLiteral("Not yet — waiting for first cycle"), Tone::orange});
    // An error that is present but empty counts as none, so the panel has four rows then and five
    // otherwise.
    if (facts.lastError && !facts.lastError->isEmpty())
        rows.append({QStringLiteral("Last Error"), *facts.lastError, Tone::red});
    return rows;
}

DiagnosticsFacts diagnosticsFacts(const CloudKitRemoteService& cloud) {
    // Values are matched to the struct's fields by position. The identifier and the name are both
    // strings, so swapping them would still compile.
    return {cloud.availability(), cloud.containerIdentifier(), cloud.deviceName(),
            cloud.lastPublishedAt(), cloud.lastError()};
}

}  // namespace velnor::remote::monitorscreen
