/*
 * Checks the pure text and number functions behind the settings screen: update details, progress
 * wording and bar width, account lines, version lines and release notes. The larger tests are
 * tables of cases walked in a loop, where the case name goes into the failure trace and the
 * results are compared with literal expected values. Time zone, current time and unit choice are
 * passed in as arguments wherever they would change the result, so outcomes don't depend on the
 * machine. The release-note tests take one more step: the document built from the Markdown is
 * flattened into a plain record of text, links and flags, and the assertions run on that record.
 */
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>

#include "features/settings/model/SettingsText.h"
#include "platform/UserDefaults.h"
#include "theme/Formatters.h"

using namespace velnor;
using namespace velnor::settings;
using update::UpdateInfo;
using update::UpdatePhase;

namespace {

// A part that is unknown leaves no trace, not even a separator. A size of zero or below and an
// empty system name count as unknown, so those rows expect an empty string.
TEST(SettingsText, UpdateDetailsJoinsTheKnownParts) {
    const QTimeZone utc = QTimeZone::utc();
    // Half an hour before midnight UTC, so that a zone ahead of UTC changes the day: ten hours
    // later it is 09:30 on 10 March.
    const QDateTime published(QDate(2026, 3, 9), QTime(23, 30), utc);
    struct Case {
        const char* what;
        std::optional<QDateTime> publishedAt;
        std::optional<qint64> size;
        std::optional<QString> minOS;
        QString expected;
    };
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt, std::nullopt, QString()},
        {"zero size and empty system", std::nullopt, 0, QString(), QString()},
        {"negative size", std::nullopt, -5, std::nullopt, QString()},
        {"size only", std::nullopt, 1'500'000, std::nullopt, QStringLiteral("1.5 MB")},
        {"system only", std::nullopt, std::nullopt, QStringLiteral("Ubuntu 24.04"),
         QStringLiteral("requires Ubuntu 24.04")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh value for each row, so no part set by an earlier row can leak into a later one.
        UpdateInfo info;
        info.version = QStringLiteral("2.0.0");
        info.publishedAt = c.publishedAt;
        info.sizeBytes = c.size;
        info.minOS = c.minOS;
        EXPECT_EQ(updateDetails(info, utc), c.expected);
    }
    // All three, the date in the given zone (the next day ten hours east of UTC).
    UpdateInfo info;
    info.publishedAt = published;
    info.sizeBytes = 48'300'000;
    info.minOS = QStringLiteral("Debian 12");
    const QString east = updateDetails(info, QTimeZone(10 * 3600));
    EXPECT_TRUE(east.startsWith(QStringLiteral("Published "))) << east.toStdString();
    EXPECT_TRUE(east.endsWith(QStringLiteral(" · 48.3 MB · requires Debian 12")))
        << east.toStdString();
    // Only the part before the first separator is the date. Looking for "10" there keeps the size
    // and the system name from satisfying the check by accident.
    const QString date = east.section(QStringLiteral(" · "), 0, 0);
    EXPECT_TRUE(date.contains(QStringLiteral("10")) && date.contains(QStringLiteral("2026")))
        << date.toStdString();
    // 10 March 2026 is a Tuesday, so a date format that spells out the weekday would fail here.
    EXPECT_FALSE(date.contains(QStringLiteral("Tuesday"))) << date.toStdString();
    // Neither the year, "48.3 MB" nor "Debian 12" contains a 9, so the digit has to come from the
    // day, which stays 9 March in UTC.
    EXPECT_TRUE(updateDetails(info, utc).contains(QStringLiteral("9")));
}

// The details line has no unit parameter and counts in powers of ten: 2,000,000 bytes read "2 MB".
// The zone can be left out because no publication date is set.
TEST(SettingsText, UpdateDetailsSizeIsDecimalWhateverTheUnitChoice) {
    UpdateInfo info;
    info.sizeBytes = 2'000'000;
    EXPECT_EQ(updateDetails(info), QStringLiteral("2 MB"));
    // The download amounts follow the choice.
    EXPECT_EQ(
        downloadAmountText(UpdatePhase::downloading(0.5), 2'000'000, theme::ByteUnits::binary),
        theme::formatBytesBinary(1'000'000) + " of " + theme::formatBytesBinary(2'000'000));
}

// The bar is shared between the phases. Downloading fills the first 0.88, so 0.426 done gives
// 0.37488; verifying, installing and restarting then sit at the fixed points 0.9, 0.95 and 1.0.
// Phases outside the working group give an empty status and a fraction of 0.
TEST(SettingsText, WorkingTextsAndBarByPhase) {
    struct Case {
        const char* what;
        UpdatePhase phase;
        std::optional<qint64> size;
        PhaseGroup group;
        QString title, symbol, status;
        double fraction;
        std::optional<QString> amount;
    };
    const QString v = QStringLiteral("2.1");
    // A negative download fraction means the progress is unknown: the percentage and the amount
    // disappear and the bar rests at 0.4. The amount also needs a size above zero. 0.125 is exact
    // in binary, so 12.5 is a true half and must become 13, where rounding to even would give 12.
    const Case cases[] = {
        {"idle", UpdatePhase::idle(), 1000, PhaseGroup::offer, "Velnor 2.1 is ready to install",
         "arrow.down.app.fill", "", 0, std::nullopt},
        {"checking", UpdatePhase::checking(), 1000, PhaseGroup::offer,
         "Velnor 2.1 is ready to install", "arrow.down.app.fill", "", 0, std::nullopt},
        {"downloading 0.426", UpdatePhase::downloading(0.426), 1'000'000, PhaseGroup::working,
         "Updating to Velnor 2.1", "arrow.down.app.fill", "Downloading… 43%", 0.426 * 0.88,
         "426 KB of 1 MB"},
        {"downloading 0.999", UpdatePhase::downloading(0.999), std::nullopt, PhaseGroup::working,
         "Updating to Velnor 2.1", "arrow.down.app.fill", "Downloading… 100%", 0.999 * 0.88,
         std::nullopt},
        {"half rounds up", UpdatePhase::downloading(0.125), 0, PhaseGroup::working,
         "Updating to Velnor 2.1", "arrow.down.app.fill", "Downloading… 13%", 0.125 * 0.88,
         std::nullopt},
        {"start", UpdatePhase::downloading(0), 1000, PhaseGroup::working, "Updating to Velnor 2.1",
         "arrow.down.app.fill", "Downloading… 0%", 0, "Zero KB of 1 KB"},
        {"unknown size", UpdatePhase::downloading(-1), 1000, PhaseGroup::working,
         "Updating to Velnor 2.1", "arrow.down.app.fill", "Downloading…", 0.4, std::nullopt},
        {"verifying", UpdatePhase::verifying(), 1000, PhaseGroup::working, "Verifying Velnor 2.1",
         "checkmark.seal.fill", "Verifying…", 0.9, std::nullopt},
        {"installing", UpdatePhase::installing(), 1000, PhaseGroup::working,
         "Installing Velnor 2.1", "gearshape.fill", "Installing…", 0.95, std::nullopt},
        {"restarting", UpdatePhase::restarting(), 1000, PhaseGroup::working,
         "Restarting into Velnor 2.1", "arrow.clockwise", "Restarting Velnor…", 1.0, std::nullopt},
        {"failed", UpdatePhase::failed("No space"), 1000, PhaseGroup::failure,
         "Velnor 2.1 is ready to install", "arrow.down.app.fill", "", 0, std::nullopt},
        {"installer", UpdatePhase::readyToOpen(QUrl::fromLocalFile("/tmp/v.tar")), 1000,
         PhaseGroup::installer, "Velnor 2.1 is ready to install", "arrow.down.app.fill", "", 0,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(phaseGroup(c.phase), c.group);
        EXPECT_EQ(updateTitle(c.phase, v), c.title);
        EXPECT_EQ(updateSymbol(c.phase), c.symbol);
        EXPECT_EQ(workingStatusText(c.phase), c.status);
        // The expected fractions are floating-point products, so they are compared with a
        // tolerance instead of for equality.
        EXPECT_NEAR(workingBarFraction(c.phase), c.fraction, 1e-12);
        EXPECT_EQ(downloadAmountText(c.phase, c.size, theme::ByteUnits::decimal), c.amount);
    }
}

// One percent of 300 would be 3, below the minimum, so the minimum wins; a fraction of 1.5 is
// capped at the full 300.
TEST(SettingsText, BarFillIsNeverNarrowerThanTen) {
    EXPECT_EQ(barFillWidth(300, 0), kMinimumBarFill);
    EXPECT_EQ(barFillWidth(300, 0.01), kMinimumBarFill);
    EXPECT_DOUBLE_EQ(barFillWidth(300, 0.5), 150);
    EXPECT_DOUBLE_EQ(barFillWidth(300, 1.5), 300);
    // NaN compares false with everything, so a simple pair of limit checks could let it through as
    // a width. It has to end at the minimum.
    EXPECT_EQ(barFillWidth(300, std::nan("")), kMinimumBarFill);
}

// The title falls back from name to e-mail to a fixed text, the subtitle from e-mail to its own
// fixed text. Trimming comes first, so a value of only spaces, tabs or line breaks counts as
// missing.
TEST(SettingsText, AccountLinesTrimAndFallBack) {
    struct Case {
        const char* what;
        std::optional<QString> name, email;
        QString title, subtitle;
    };
    const Case cases[] = {
        {"both", "Ada Lovelace", "ada@example.org", "Ada Lovelace", "ada@example.org"},
        {"blank name, padded e-mail", "   ", " ada@example.org ", "ada@example.org",
         "ada@example.org"},
        {"neither", std::nullopt, std::nullopt, "Signed In", "Signed in via Velnor Sync"},
        {"empty texts", "", "\n\t", "Signed In", "Signed in via Velnor Sync"},
        {"name with line breaks", "\n Ada \n", std::nullopt, "Ada", "Signed in via Velnor Sync"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(accountTitle(c.name, c.email), c.title);
        EXPECT_EQ(accountSubtitle(c.email), c.subtitle);
    }
}

TEST(SettingsText, VersionAndUpdateLines) {
    EXPECT_EQ(versionLine("2.0", "Debian GNU/Linux 12 (bookworm)"),
              QStringLiteral("Version 2.0 · Debian GNU/Linux 12 (bookworm)"));
    // Without a system name the separator must go too.
    EXPECT_EQ(versionLine("2.0", ""), QStringLiteral("Version 2.0"));
    EXPECT_EQ(currentVersionText("2.0"), QStringLiteral("Velnor 2.0 · stable channel"));
    // Only the host of the address is shown; the path "/velnor" is dropped. An empty address
    // selects a different sentence altogether.
    EXPECT_EQ(autoCheckCaption(QUrl("https://updates.example.org/velnor")),
              QStringLiteral("Checks updates.example.org about every six hours. Only the app "
                             "version, platform, and update channel are sent."));
    EXPECT_EQ(autoCheckCaption(QUrl()),
              QStringLiteral("No update server is configured for this copy of Velnor, so it "
                             "never checks for updates."));
    const QDateTime now(QDate(2026, 12, 14), QTime(12, 0), QTimeZone::utc());
    EXPECT_EQ(lastCheckedText(now.addSecs(-300), now),
              QStringLiteral("Last checked 5 minutes ago"));
}

// The plain text of a document and whether it holds links, images or blocks of other kinds.
struct Reading {
    QString text;
    // Targets in document order, one per text fragment, so a link whose text changes format midway
    // would be listed more than once.
    QStringList links;
    bool image = false;
    bool blockOtherThanParagraph = false;
};

// Walks every block and, inside it, every fragment, because lists, headings, fences, quotes and
// rules show in the block's format while images and links show in the character format.
Reading read(const QTextDocument& doc) {
    Reading r;
    r.text = doc.toPlainText();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // An ordinary paragraph belongs to no list, has heading level 0 and carries none of these
        // properties. A single hit marks the whole document.
        if (b.textList() || b.blockFormat().headingLevel() > 0 ||
            b.blockFormat().hasProperty(QTextFormat::BlockCodeFence) ||
            b.blockFormat().hasProperty(QTextFormat::BlockQuoteLevel) ||
            b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            r.blockOtherThanParagraph = true;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat())
                r.image = true;
            if (f.isAnchor())
                r.links << f.anchorHref();
        }
    }
    return r;
}

// Inline marks are interpreted, while block marks and HTML tags must come out as the characters
// typed.
TEST(SettingsText, ReleaseNotesAreInlineMarkdownOnly) {
    struct Case {
        const char* what;
        QString notes;
        QString expectedText;  // the plain text shown
        QStringList links;
    };
    // Plain text has one line break between paragraphs, so "a", a blank line and "b" read back as
    // two lines. For an image the "!" stays as text and the rest becomes a link, which is why its
    // address appears among the links while the image flag stays false.
    const Case cases[] = {
        {"emphasis and code", "Faster **startup** and `--quiet`", "Faster startup and --quiet", {}},
        {"emphasis opens a line", "**Faster** start-up", "Faster start-up", {}},
        {"rule and underline stay literal", "Title\n===\n***", "Title\n===\n***", {}},
        {"heading stays literal", "# Big news", "# Big news", {}},
        {"list stays literal", "- one\n- two", "- one\n- two", {}},
        {"ordered list", "1. first", "1. first", {}},
        {"quote and fence", "> quoted\n```", "> quoted\n```", {}},
        {"indented code", "    code", "    code", {}},
        {"raw html",
         "<b>bold</b><script>alert(1)</script>",
         "<b>bold</b><script>alert(1)</script>",
         {}},
        {"link", "See [notes](https://example.org/n)", "See notes", {"https://example.org/n"}},
        {"image is a link, never loaded",
         "![logo](file:///etc/passwd)",
         "!logo",
         {"file:///etc/passwd"}},
        {"paragraphs", "a\n\nb", QString("a\nb"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = releaseNotesDocument(c.notes);
        const Reading r = read(*doc);
        EXPECT_EQ(r.text, c.expectedText);
        EXPECT_EQ(r.links, c.links);
        EXPECT_FALSE(r.image);
        EXPECT_FALSE(r.blockOtherThanParagraph);
    }
    // Keeping a link in the document and agreeing to open it are separate decisions: the file
    // address above survives as a link but is refused here. Of these four schemes only https
    // passes.
    EXPECT_TRUE(isOpenableNotesLink(QUrl("https://example.org/n")));
    EXPECT_FALSE(isOpenableNotesLink(QUrl("http://example.org/n")));
    EXPECT_FALSE(isOpenableNotesLink(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(isOpenableNotesLink(QUrl("javascript:alert(1)")));
}

// Each source line has 61 characters and about 34 remain once the link and bold marks are
// consumed, the HTML tag being kept as text. Some 17,190 lines therefore leave roughly 584,000
// characters, above the bound of 524,288; dropping the tags or cutting the notes short by much
// would fall below it.
TEST(SettingsText, LargeNotesParse) {
    QString notes;
    while (notes.size() < (1 << 20))
        notes += QStringLiteral("<img src=x onerror=alert(1)> ![a](https://e.org/a.png) **b**\n");
    const auto doc = releaseNotesDocument(notes);
    EXPECT_FALSE(read(*doc).image);
    EXPECT_GT(doc->characterCount(), 1 << 19);
}

}  // namespace
