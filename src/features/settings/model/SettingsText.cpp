/*
 * Turns update phases, release data, account fields and settings into the texts and bar values of
 * the Settings screen. The functions hold no state and take what varies, such as the time zone or
 * the current time, as arguments, though dates follow the default locale and the version comes
 * from the application object. Download figures pass through the same two progress helpers, so
 * percent, bar and byte amount agree on when progress is known. Release notes take a longer path:
 * their block Markdown is escaped, the result parsed without HTML, and the raw text shown if that
 * loses the text or yields an image.
 */
#include "features/settings/model/SettingsText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <cmath>

#include "theme/Formatters.h"
#include "theme/RelativeDate.h"
#include "update/UsageEvents.h"

namespace velnor::settings {

using update::UpdateInfo;
using update::UpdatePhase;
using Kind = UpdatePhase::Kind;

namespace {

const QString kSeparator = QStringLiteral(" · ");

// A missing value and one of spaces only both come out empty, so callers need a single isEmpty()
// test.
QString trimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

double clampedProgress(const UpdatePhase& phase) {
    const double p = phase.progress();
    // The finite test comes first because clamping NaN would hand NaN on. Infinity also gives 0,
    // not 1.
    return std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0;
}

bool knownProgress(const UpdatePhase& phase) {
    // A negative or non-finite progress stands for an unknown amount. A value above 1 still counts
    // as known and is clamped to 1 later.
    return phase.kind() == Kind::downloading && std::isfinite(phase.progress()) &&
           phase.progress() >= 0;
}

// The locale's long date without the weekday and with the month abbreviated ("Dec 14, 2026").
QString abbreviatedDate(const QDate& date) {
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Takes the weekday with the punctuation and spaces after it: "dddd, MMMM d, yyyy" becomes
    // "MMMM d, yyyy", then "MMM d, yyyy". Where the weekday comes last, the space before it stays
    // and is trimmed below.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format.trimmed());
}

}  // namespace

QString appShortVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? kFallbackVersion : version;
}

QString versionLine(const QString& version, const QString& systemName) {
    QString line = QStringLiteral("Version ") + version;
    if (!systemName.isEmpty())
        line += kSeparator + systemName;
    return line;
}

PhaseGroup phaseGroup(const UpdatePhase& phase) {
    switch (phase.kind()) {
        case Kind::downloading:
        case Kind::verifying:
        case Kind::installing:
        case Kind::restarting:
            return PhaseGroup::working;
        case Kind::failed:
            return PhaseGroup::failure;
        case Kind::readyToOpen:
            return PhaseGroup::installer;
        // Idle and checking share the offer group. Listing them instead of using a default lets a
        // compiler that checks enum switches point out a kind added later.
        case Kind::idle:
        case Kind::checking:
            break;
    }
    return PhaseGroup::offer;
}

QString updateTitle(const UpdatePhase& phase, const QString& version) {
    switch (phase.kind()) {
        case Kind::downloading:
            return QStringLiteral("Updating to Velnor ") + version;
        case Kind::verifying:
            return QStringLiteral("Verifying Velnor ") + version;
        case Kind::installing:
            return QStringLiteral("Installing Velnor ") + version;
        case Kind::restarting:
            return QStringLiteral("Restarting into Velnor ") + version;
        default:
            return QStringLiteral("Velnor ") + version + QStringLiteral(" is ready to install");
    }
}

QString installerNotice(const QString& file, const QString& home) {
    QString folder = QFileInfo(file).absolutePath();
    // Drops a trailing slash, so "/home/me/" matches the folder "/home/me/Downloads" and gives
    // "~/Downloads". The slash added in the prefix test below keeps "/home/me2" from matching.
    const QString homeFolder = QDir::cleanPath(home);
    // With an empty home the prefix would be just "/", and "/opt/app" would turn into "~/opt/app".
    // A home at the root is not shortened either.
    if (!homeFolder.isEmpty() && homeFolder != QStringLiteral("/")) {
        if (folder == homeFolder)
            folder = QStringLiteral("~");
        else if (folder.startsWith(homeFolder + QLatin1Char('/')))
            folder = QStringLiteral("~") + folder.mid(homeFolder.size());
    }
    return QStringLiteral("Couldn't update in place, so the update was downloaded to ") + folder +
           QStringLiteral(u" \u2014 replace your copy of Velnor with it, then relaunch.");
}

QString updateSymbol(const UpdatePhase& phase) {
    switch (phase.kind()) {
        case Kind::restarting:
            return QStringLiteral("arrow.clockwise");
        case Kind::installing:
            return QStringLiteral("gearshape.fill");
        case Kind::verifying:
            return QStringLiteral("checkmark.seal.fill");
        default:
            return QStringLiteral("arrow.down.app.fill");
    }
}

// Missing or unusable parts are left out together with their separator; with none left the text is
// empty. The date is taken after the change of zone: 23:30 UTC on Dec 14 reads Dec 15 at UTC+1.
QString updateDetails(const UpdateInfo& info, const QTimeZone& zone) {
    QStringList parts;
    if (info.publishedAt && info.publishedAt->isValid())
        parts << QStringLiteral("Published ") +
                     abbreviatedDate(info.publishedAt->toTimeZone(zone).date());
    if (info.sizeBytes && *info.sizeBytes > 0)
        parts << theme::formatByteCountDecimal(*info.sizeBytes);
    if (info.minOS && !info.minOS->isEmpty())
        parts << QStringLiteral("requires ") + *info.minOS;
    return parts.join(kSeparator);
}

QString workingStatusText(const UpdatePhase& phase) {
    switch (phase.kind()) {
        case Kind::downloading:
            // Tests whether a percent exists, not its value, so a known 0 is shown as "0%".
            if (const auto percent = downloadPercent(phase))
                return QStringLiteral("Downloading… %1%").arg(*percent);
            return QStringLiteral("Downloading…");
        case Kind::verifying:
            return QStringLiteral("Verifying…");
        case Kind::installing:
            return QStringLiteral("Installing…");
        case Kind::restarting:
            return QStringLiteral("Restarting Velnor…");
        default:
            return {};
    }
}

std::optional<long> downloadPercent(const UpdatePhase& phase) {
    if (!knownProgress(phase))
        return std::nullopt;
    // Rounds to the nearest whole number: 0.426 gives 43, and 0.996 already gives 100 while the
    // download still runs.
    return std::lround(clampedProgress(phase) * 100);
}

double workingBarFraction(const UpdatePhase& phase) {
    switch (phase.kind()) {
        case Kind::downloading:
            // Known progress fills the first 0.88 of the bar: half done gives 0.44, and a full
            // download stays below the 0.9 of verifying, so that step never moves the bar back.
            // Unknown progress rests at 0.4.
            return knownProgress(phase) ? clampedProgress(phase) * 0.88 : 0.4;
        case Kind::verifying:
            return 0.9;
        case Kind::installing:
            return 0.95;
        case Kind::restarting:
            return 1.0;
        default:
            return 0;
    }
}

std::optional<QString> downloadAmountText(const UpdatePhase& phase, std::optional<qint64> sizeBytes,
                                          theme::ByteUnits units) {
    if (!knownProgress(phase) || !sizeBytes || *sizeBytes <= 0)
        return std::nullopt;
    // With 1000 bytes and progress 0.25 this is 250. Very large sizes lose precision as a double,
    // so the result is capped at the full size below.
    const auto done = qint64(double(*sizeBytes) * clampedProgress(phase));
    return theme::formatBytes(std::min(done, *sizeBytes), units) + QStringLiteral(" of ") +
           theme::formatBytes(*sizeBytes, units);
}

double barFillWidth(double trackWidth, double fraction) {
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // Even a fraction of 0 or NaN keeps the minimum fill, so the bar shows a visible start.
    return std::max(trackWidth * f, kMinimumBarFill);
}

// Whether a line (its indentation taken off) would open a block of its own: a heading, a quote,
// a list item, a fence, a rule or a heading's underline.
static bool opensBlock(const QString& rest) {
    // The marker needs a space or the line's end after it, so "-5 degrees" and "**bold**" are not
    // taken for list items.
    static const QRegularExpression listItem(QStringLiteral("^[-+*](\\s|$)"));
    static const QRegularExpression ruleOrUnderline(QStringLiteral("^([-*_=])[-*_=\\s]*$"));
    static const QRegularExpression fence(QStringLiteral("^(```|~~~)"));
    // Needs a non-empty line; the caller checks that first.
    const QChar first = rest.at(0);
    return first == QLatin1Char('#') || first == QLatin1Char('>') ||
           listItem.match(rest).hasMatch() || ruleOrUnderline.match(rest).hasMatch() ||
           fence.match(rest).hasMatch();
}

QString escapeBlockMarkdown(const QString& notes) {
    // In "1. Fix" the backslash goes between number and dot, giving "1\. Fix". Before the digit it
    // would be printed, since Markdown escapes punctuation only.
    static const QRegularExpression orderedMarker(QStringLiteral("^(\\d{1,9})([.)])"));
    // A line such as "[name]: address" defines a link target and would vanish from the shown text.
    static const QRegularExpression referenceDefinition(QStringLiteral("^\\[[^\\]]*\\]:"));
    QString text = notes;
    // Pairs go first: replacing single returns first would turn each "\r\n" into two breaks and so
    // split paragraphs.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList out;
    out.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Indentation would start a code block: keep it as spaces that do not count.
        qsizetype start = 0;
        QString lead;
        while (start < line.size() &&
               (line[start] == QLatin1Char(' ') || line[start] == QLatin1Char('\t'))) {
            // Markdown does not count no-break spaces as indentation; a tab becomes four of them
            // to keep its look.
            lead += line[start] == QLatin1Char('\t') ? QString(4, QChar(0x00A0)) : QChar(0x00A0);
            ++start;
        }
        QString rest = line.mid(start);
        if (!rest.isEmpty()) {
            if (opensBlock(rest))
                rest.prepend(QLatin1Char('\\'));
            else if (const auto m = orderedMarker.match(rest); m.hasMatch())
                rest.insert(m.capturedLength(1), QLatin1Char('\\'));
            else if (referenceDefinition.match(rest).hasMatch())
                rest.prepend(QLatin1Char('\\'));
        }
        // An image would be fetched: it stays a link to its address.
        rest.replace(QStringLiteral("!["), QStringLiteral("\\!["));
        QString built = lead + rest;
        // A line break inside a paragraph stays a line break.
        const bool nextInParagraph = i + 1 < lines.size() && !lines[i + 1].trimmed().isEmpty();
        // A trailing backslash is a hard break. The last line of a paragraph gets none, as it
        // would be printed there, and a line already ending in one is left alone, since two would
        // read as an escaped backslash. "a", "b", blank, "c" thus changes only "a".
        if (!line.trimmed().isEmpty() && nextInParagraph && !built.endsWith(QLatin1Char('\\')))
            built += QLatin1Char('\\');
        out << built;
    }
    return out.join(QLatin1Char('\n'));
}

namespace {

// A document that never loads a resource (an image, a style sheet) from anywhere.
class NotesDocument final : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

bool holdsImage(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return true;
    return false;
}

}  // namespace

std::unique_ptr<QTextDocument> releaseNotesDocument(const QString& notes) {
    auto document = std::make_unique<NotesDocument>();
    document->setUndoRedoEnabled(false);
    // Passing this flag alone also leaves out the GitHub extensions such as tables; HTML tags show
    // up as plain text.
    document->setMarkdown(escapeBlockMarkdown(notes),
                          QTextDocument::MarkdownFeatures(QTextDocument::MarkdownNoHTML));
    // Notes that had text but show none after parsing were swallowed as markup. The fallback sets
    // the original notes, not the escaped ones, so no added backslashes appear.
    const bool lostText = document->toPlainText().trimmed().isEmpty() && !notes.trimmed().isEmpty();
    if (lostText || holdsImage(*document))
        document->setPlainText(notes);
    return document;
}

bool isOpenableNotesLink(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QString accountTitle(const std::optional<QString>& displayName,
                     const std::optional<QString>& email) {
    // The name wins over the e-mail, and the fixed text appears only when both are missing or
    // blank.
    if (const QString name = trimmed(displayName); !name.isEmpty())
        return name;
    if (const QString mail = trimmed(email); !mail.isEmpty())
        return mail;
    return QStringLiteral("Signed In");
}

QString accountSubtitle(const std::optional<QString>& email) {
    if (const QString mail = trimmed(email); !mail.isEmpty())
        return mail;
    return QStringLiteral("Signed in via Velnor Sync");
}

QString trayCaption(bool trayAvailable) {
    return trayAvailable ? QStringLiteral("Adds a Velnor waveform to the system tray.")
                         : QStringLiteral("No system tray is available on this desktop.");
}

QString diagnosticsCaption(bool canSend) {
    if (!canSend)
        return update::kNoDiagnosticsServerText;
    return QStringLiteral(
        "Sends anonymized logs and aggregate usage counts to help improve Velnor. No personal "
        "content or device identifiers.");
}

QString autoCheckCaption(const QUrl& serverRoot) {
    // An address without a host, such as a bare path, counts as no server, because the text below
    // needs a host to name. Port and path are not shown.
    if (serverRoot.isEmpty() || serverRoot.host().isEmpty())
        return QStringLiteral(
            "No update server is configured for this copy of Velnor, so it never checks for "
            "updates.");
    return QStringLiteral("Checks ") + serverRoot.host() +
           QStringLiteral(
               " about every six hours. Only the app version, platform, and update channel are "
               "sent.");
}

QString currentVersionText(const QString& version) {
    return QStringLiteral("Velnor ") + version + QStringLiteral(" · stable channel");
}

QString lastCheckedText(const QDateTime& checked, const QDateTime& now) {
    return QStringLiteral("Last checked ") + theme::relativeDateText(checked, now);
}

}  // namespace velnor::settings
