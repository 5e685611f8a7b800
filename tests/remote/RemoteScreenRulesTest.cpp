#include <gtest/gtest.h>

#include "remote/RemoteScreenRules.h"

using namespace velnor::remote;
using namespace velnor::remote::monitorscreen;

namespace {

// Puts the epoch seconds in the text, as in REL(1700000000), so a test can tell both that the
// formatter was used and which date it was given.
QString fakeRelative(const QDateTime& d) {
    return QStringLiteral("REL(%1)").arg(d.toSecsSinceEpoch());
}

TEST(RemoteScreenRules, StateChoiceAsksTheServiceOnlyWhenItMust) {
    struct Case {
        bool enabled, signedIn, selected;
        ScreenState state;
        int signInReads, selectionReads;
    };
    // The two counts are part of the rule: with monitoring off neither callable runs, and when
    // signed out the selection is not read. The first row is signed in with a selection and still
    // expects no reads.
    const Case cases[] = {
        {false, true, true, ScreenState::monitoringOff, 0, 0},
        {false, false, false, ScreenState::monitoringOff, 0, 0},
        {true, false, true, ScreenState::signIn, 1, 0},
        {true, true, false, ScreenState::deviceList, 1, 1},
        {true, true, true, ScreenState::deviceDetail, 1, 1},
    };
    for (const Case& c : cases) {
        int signInReads = 0, selectionReads = 0;
        // The comma expression counts the call and then returns the case's value, so a second read
        // of the same answer would fail the counts below even if the state were right.
        const ScreenState state = screenState(
            c.enabled, [&] { return ++signInReads, c.signedIn; },
            [&] { return ++selectionReads, c.selected; });
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(signInReads, c.signInReads);
        EXPECT_EQ(selectionReads, c.selectionReads);
    }
}

TEST(RemoteScreenRules, HeaderLinesFromTheTrimmedNameAndMail) {
    using O = std::optional<QString>;
    struct Case {
        O name, mail;
        HeaderLines lines;
    };
    // Blank text counts as missing after trimming. The mail moves up to the first line when there
    // is no name, and the watching line then takes the second, so the mail is not shown twice.
    const Case cases[] = {
        {"Ada Lovelace", "ada@example.org", {"Ada Lovelace", "ada@example.org"}},
        {"  Ada \n", std::nullopt, {"Ada", kWatchingLine}},
        {"Ada", "   ", {"Ada", kWatchingLine}},
        {std::nullopt, " ada@example.org ", {"ada@example.org", kWatchingLine}},
        {"   \t", std::nullopt, {kSignedInLine, kWatchingLine}},
        {std::nullopt, std::nullopt, {kSignedInLine, kWatchingLine}},
        {"", "", {kSignedInLine, kWatchingLine}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(headerLines(c.name, c.mail), c.lines) << c.name.value_or("-").toStdString();
}

TEST(RemoteScreenRules, AccentByTheFirstKindTheSymbolNames) {
    struct Case {
        const char* symbol;
        std::optional<quint32> accent;
    };
    // The match ignores case and may sit anywhere in the symbol. Priority goes by kind, not by
    // position: "ipad.and.iphone" names the tablet first and still gets the phone's accent. No
    // match gives no fixed accent.
    const Case cases[] = {
        {"iphone", 0x0A84FFu},
        {"IPhone.Gen3", 0x0A84FFu},
        {"ipad.landscape", 0x5856D6u},
        {"myIPADthing", 0x5856D6u},
        {"applewatch", 0xFF375Fu},
        {"WATCH", 0xFF375Fu},
        {"ipad.and.iphone", 0x0A84FFu},  // a phone wins over a tablet
        {"watch.ipad", 0x5856D6u},       // a tablet wins over a watch
        {"macbook", std::nullopt},
        {"laptopcomputer", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixedDeviceAccent(QString::fromLatin1(c.symbol)), c.accent) << c.symbol;
}

TEST(RemoteScreenRules, GridFitsColumnsOf170To200Points) {
    struct Case {
        double width;
        GridColumns columns;
    };
    // Columns are 170 to 200 wide with gaps of 12, so two need 2 * 170 + 12 = 352. At 1000, five
    // need 898 and six would need 1080; the five share 1000 - 4 * 12 = 952, or 190.4 each. At 500
    // the two could be 244 wide, so the cap applies. Zero, negative and NaN widths still give one
    // column, of width 0.
    const Case cases[] = {
        {100, {1, 100}},  // narrower than one column: one column, the width there is
        {170, {1, 170}},
        {351, {1, 200}},  // two would need 352
        {352, {2, 170}},
        {500, {2, 200}},  // capped at 200, left at the leading edge
        {1000, {5, (1000 - 48) / 5.0}},
        {0, {1, 0}},
        {-5, {1, 0}},
        {std::numeric_limits<double>::quiet_NaN(), {1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gridColumns(c.width), c.columns) << c.width;
}

TEST(RemoteScreenRules, StatusLinesOfTilesAndThisDevice) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // The same date is passed both times: an online tile ignores it, an offline one shows it.
    EXPECT_EQ(tileStatus(true, t, fakeRelative), (DotLine{Tone::green, "Online"}));
    EXPECT_EQ(tileStatus(false, t, fakeRelative), (DotLine{Tone::secondary, fakeRelative(t)}));
    EXPECT_EQ(thisDeviceStatus(std::nullopt, fakeRelative),
              (DotLine{Tone::orange, "Waiting to publish this device's stats…"}));
    EXPECT_EQ(thisDeviceStatus(t, fakeRelative),
              (DotLine{Tone::green, "This device is sharing · last sent " + fakeRelative(t)}));
    // A folder that does not answer is said first, whenever this device last published.
    for (const std::optional<QDateTime>& published : {std::optional<QDateTime>(), {t}})
        EXPECT_EQ(thisDeviceStatus(published, fakeRelative, false),
                  (DotLine{Tone::orange,
                           "The sync folder does not answer. This device's "
                           "figures are not being sent."}));
}

TEST(RemoteScreenRules, DividersBelowEveryRowButTheLastByIdentifier) {
    const BlockedDevice a{"A", "One", "M", "macbook"}, b{"B", "Two", "M", "macbook"},
        c{"C", "Three", "M", "macbook"};
    // A lone row is also the last one, so it gets no divider.
    EXPECT_FALSE(hasDividerBelow(a, {a}));
    EXPECT_TRUE(hasDividerBelow(a, {a, b, c}));
    EXPECT_TRUE(hasDividerBelow(b, {a, b, c}));
    EXPECT_FALSE(hasDividerBelow(c, {a, b, c}));
    // The same name as the last row is no reason to drop the rule: identifiers decide.
    const BlockedDevice twin{"A2", "Three", "M", "macbook"};
    EXPECT_TRUE(hasDividerBelow(twin, {twin, c}));
    // With no rows there is no last identifier to compare with, and the answer must still be
    // false.
    EXPECT_FALSE(hasDividerBelow(a, {}));
}

TEST(RemoteScreenRules, DiagnosticsRowsFollowAvailabilityPublishAndError) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // Starts with everything unset: an empty container identifier shows as "(default)", a missing
    // publish date gets its own orange text, and a missing error adds no row, which leaves four.
    DiagnosticsFacts facts{Availability::checking(), {}, "Desk", std::nullopt, std::nullopt};
    QList<DiagnosticsRow> rows = diagnosticsRows(facts, fakeRelative);
    // The size is asserted, not just expected, because the lines after it index into the list.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (DiagnosticsRow{"Velnor Sync", "Checking…", Tone::secondary}));
    EXPECT_EQ(rows[1], (DiagnosticsRow{"Container", "(default)", Tone::secondary}));
    EXPECT_EQ(rows[2], (DiagnosticsRow{"This Device", "Desk", Tone::secondary}));
    EXPECT_EQ(rows[3], (DiagnosticsRow{"Last Published", "Not yet — waiting for first cycle",
                                       Tone::orange}));

    // The same facts are changed step by step, so the container, date and device name set so far
    // carry over into the last stage.
    facts.availability = Availability::available();
    facts.containerIdentifier = "~/Sync/velnor";
    facts.lastPublishedAt = t;
    facts.lastError = "Publish failed: The sync folder is not available.";
    rows = diagnosticsRows(facts, fakeRelative);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], (DiagnosticsRow{"Velnor Sync", "Available", Tone::green}));
    EXPECT_EQ(rows[1].value, "~/Sync/velnor");
    EXPECT_EQ(rows[3], (DiagnosticsRow{"Last Published", fakeRelative(t), Tone::secondary}));
    EXPECT_EQ(rows[4], (DiagnosticsRow{"Last Error", *facts.lastError, Tone::red}));

    facts.availability = Availability::unavailable("The sync folder is not available.");
    // The optional is set here but holds an empty string, so testing only for its presence would
    // wrongly add a fifth row.
    facts.lastError = QString();  // an empty message is no error
    rows = diagnosticsRows(facts, fakeRelative);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0],
              (DiagnosticsRow{"Velnor Sync", "The sync folder is not available.", Tone::red}));
}

TEST(RemoteScreenRules, OneLineTurnsBreaksAndControlsIntoSpaces) {
    // Each character is replaced by one space and runs are not collapsed: the \r\t pair leaves two
    // spaces before the X.
    EXPECT_EQ(oneLine("Ada's\nLaptop\r\tX"), "Ada's Laptop  X");
    EXPECT_EQ(oneLine(QString("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c"), "a b c");
    // Bidirectional marks stay (each text has its own label, so they reorder nothing else).
    const QString rtl = QString("x") + QChar(0x202E) + "abc";
    EXPECT_EQ(oneLine(rtl), rtl);
}

}  // namespace
