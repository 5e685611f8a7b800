// The settings store under damage: broken settings files, failed writes, leftovers of a kill
// during a save, and hand-written keys.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/SettingsFile.h"
#include "platform/UserDefaults.h"
#include "support/Files.h"

using namespace velnor::platform;
using velnor::test::readFile;
using velnor::test::writeFile;

namespace {

// QDir::System is needed as well as AllEntries, since Qt lists FIFOs and other special files only
// with it.
QStringList copiesBeside(const QString& path) {
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + QStringLiteral(".corrupt-*")},
                                QDir::AllEntries | QDir::System);
}

// Bytes of a literal, NULs included.
template <size_t N>
QByteArray bytes(const char (&text)[N]) {
    // N counts the literal's closing NUL, hence N - 1. Building from a plain pointer would stop at
    // the first embedded NUL and cut the binary cases short.
    return QByteArray(text, N - 1);
}

// Only the keys in kept are checked. A key that the damage itself hit, such as b with its unclosed
// quote, is left out of the list.
struct DamagedFile {
    const char* name;
    QByteArray text;
    std::map<QString, QString> kept;
};

}  // namespace

TEST(SettingsStoreTest, DamagedFileKeepsEveryReadableKeyAndACopy) {
    // Damage must cost no more than the entry it sits in. In "quote opened in a value" the quote
    // after b= never closes, yet c=3 on the next line survives, and the sound quotes of d still
    // keep "x, y" as one string instead of a list.
    const std::vector<DamagedFile> cases = {
        {"lone quote",
         "[General]\ndeviceID=3F2A\n\"\nvelnor.theme=dark\nonboardingDone=true\n",
         {{"deviceID", "3F2A"}, {"velnor.theme", "dark"}, {"onboardingDone", "true"}}},
        {"quote opened in a value",
         "a=1\nb=\"never closed\nc=3\nd=\"x, y\"\n",
         {{"a", "1"}, {"c", "3"}, {"d", "x, y"}}},
        {"unterminated section", "[General\na=1\nb=2\n", {{"a", "1"}, {"b", "2"}}},
        {"binary junk in the middle",
         bytes("a=1\n\x00\x01\xfe\"\x1b[0m=\n\x7f\xff\nb=2\n"),
         {{"a", "1"}, {"b", "2"}}},
        {"cut multi-line value",
         "a=1\nb=2\nlong=first part \\\nsecond part \\",
         {{"a", "1"}, {"b", "2"}}},
        {"line without a key", "a=1\njust words\n=no key\nb=2\n", {{"a", "1"}, {"b", "2"}}},
        {"escaped break before a dropped line", "\"\na=x\\\r\r\"\nb=2\n", {{"b", "2"}}},
    };
    // A fresh folder for each case keeps the count of copies below at exactly one.
    for (const DamagedFile& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("velnor.ini");
        writeFile(path, c.text);
        {
            // Opening the store does the repair, so the kept keys are readable before anything is
            // written.
            SettingsUserDefaults store(path);
            for (const auto& [key, value] : c.kept)
                EXPECT_EQ(store.stringValue(key, "<lost>"), value) << key.toStdString();
            ASSERT_FALSE(store.corruptCopyPath().isEmpty());
            EXPECT_EQ(readFile(store.corruptCopyPath()), c.text);  // the copy is the file as it was
            // There is no sync() here: the value has to be on disk once the store is destroyed,
            // which the second store checks.
            store.setValue("saved", 1);
        }
        // The next start finds a sound file: everything still there, no second copy.
        SettingsUserDefaults again(path);
        EXPECT_TRUE(again.corruptCopyPath().isEmpty());
        // Still the copy from the first opening. A second one would mean that the repaired file
        // was judged damaged again.
        EXPECT_EQ(copiesBeside(path).size(), 1);
        for (const auto& [key, value] : c.kept)
            EXPECT_EQ(again.stringValue(key, "<lost>"), value) << key.toStdString();
        EXPECT_EQ(again.intValue("saved", 0), 1);
    }
}

// The values are full of characters that mean something in an INI file (quotes, commas,
// semicolons, backslashes, line breaks, raw bytes). Properly escaped, they must not be taken for
// damage.
TEST(SettingsStoreTest, SoundFileIsLeftAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("velnor.ini");
    {
        SettingsUserDefaults store(path);
        store.setValue("text", QString("quote \" comma , semicolon ; backslash \\ end"));
        store.setValue("lines", QString("one\ntwo\r\nthree"));
        store.setValue("data", bytes("\x00\x01\xff"));
        store.setValue("list", QStringList{"a", "b"});
        // A slash or backslash could pass for a group separator, so the key needs escaping too and
        // must come back under the same name.
        store.setValue("odd/key\\name", 2.5);
    }
    const QByteArray written = readFile(path);
    // Checks the raw bytes first, so a failure here points at the writing or the checker and not
    // at the reading below.
    EXPECT_FALSE(settingsfile::checkIni(written).damaged()) << written.toStdString();
    SettingsUserDefaults store(path);
    EXPECT_TRUE(store.corruptCopyPath().isEmpty());
    EXPECT_TRUE(copiesBeside(path).isEmpty());
    EXPECT_EQ(store.stringValue("text"), "quote \" comma , semicolon ; backslash \\ end");
    EXPECT_EQ(store.stringValue("lines"), "one\ntwo\r\nthree");
    EXPECT_EQ(store.dataValue("data"), bytes("\x00\x01\xff"));
    EXPECT_EQ(store.doubleValue("odd/key\\name", 0), 2.5);
}

TEST(SettingsStoreTest, SettingsPathThatIsNotAFileIsMovedAside) {
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "fifo" : "folder");
        QTemporaryDir dir;
        const QString path = dir.filePath("velnor.ini");
        // Opening a FIFO for reading normally blocks until a writer appears. The folder gets a
        // subfolder so that it is not empty and cannot simply be removed with rmdir.
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkpath(path + "/inside"));
        {
            SettingsUserDefaults store(path);  // never blocks on the FIFO
            ASSERT_FALSE(store.corruptCopyPath().isEmpty());
            // The copy keeps its kind: the thing at the path is moved, not read and written anew.
            EXPECT_EQ(QFileInfo(store.corruptCopyPath()).isDir(), !fifo);
            store.setValue("k", QString("v"));
        }
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(SettingsUserDefaults(path).stringValue("k"), "v");
    }
}

// A large value lives in its own file in the values folder. The injected write function breaks
// saving at will, and the test compares the disk with a snapshot of the last good state.
TEST(SettingsStoreTest, FailedLargeWriteKeepsTheLastGoodFileAndRetries) {
    struct Failure {
        const char* name;
        int error;
        bool partFirst;  // some bytes go through before the error
    };
    const Failure failures[] = {
        {"disk full", ENOSPC, false},
        {"quota after a short write", EDQUOT, true},
        {"input/output error", EIO, true},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("velnor.ini");
        const QString valuesDir = dir.filePath("velnor.values");
        bool failing = false;
        int calls = 0;
        // With partFirst, the first write while failing passes on size / 2 bytes and returns that
        // short count; the next call finds calls at 1 and fails with the error. The counter is
        // never reset, so later attempts fail at once. Without partFirst, the first write already
        // fails and calls stays 0.
        auto write = [&](int fd, const char* data, unsigned long size) -> long {
            if (failing && (!f.partFirst || calls++ > 0)) {
                errno = f.error;
                return -1;
            }
            return ::write(fd, data, f.partFirst && failing ? size / 2 : size);
        };
        // Different letters and lengths, so a mix of old and new content could not pass for
        // either.
        const QString first(100 * 1024, QLatin1Char('a'));
        const QString second(120 * 1024, QLatin1Char('b'));
        SettingsUserDefaults store(path, nullptr, write);
        store.setValue("small", QString("kept"));
        store.setValue("velnor.history.samples", first);
        store.sync();
        // The snapshot covers names as well as contents, so a stray temporary file shows up even
        // when the good files are untouched.
        const QStringList before = QDir(valuesDir).entryList(QDir::Files);
        const QByteArray goodFile = readFile(valuesDir + "/velnor.history.samples");
        const QByteArray goodIni = readFile(path);

        failing = true;
        store.setValue("velnor.history.samples", second);
        EXPECT_EQ(store.stringValue("velnor.history.samples"), second);  // held in memory
        // "small" is not listed, because it was saved before the failure began.
        EXPECT_EQ(store.unsavedKeys(), QStringList{"velnor.history.samples"});
        store.sync();  // still failing: nothing on disk moves
        EXPECT_EQ(readFile(valuesDir + "/velnor.history.samples"), goodFile);
        EXPECT_EQ(readFile(path), goodIni);
        EXPECT_EQ(QDir(valuesDir).entryList(QDir::Files), before);  // no temporary file left
        // A new store sees only the disk, so it gets the old value while the running store already
        // answers with the new one.
        EXPECT_EQ(SettingsUserDefaults(path).stringValue("velnor.history.samples"), first);

        failing = false;
        store.sync();  // the next save stores the value held in memory
        EXPECT_TRUE(store.unsavedKeys().isEmpty());
        SettingsUserDefaults reread(path);
        EXPECT_EQ(reread.stringValue("velnor.history.samples"), second);
        EXPECT_EQ(reread.stringValue("small"), "kept");
    }
}

TEST(SettingsStoreTest, LeftoversAndUnreadableValueFilesAtStart) {
    QTemporaryDir dir;
    const QString path = dir.filePath("velnor.ini");
    const QString values = dir.filePath("velnor.values");
    const QString good(40 * 1024, QLatin1Char('g'));
    {
        SettingsUserDefaults store(path);
        store.setValue("velnor.history.samples", good);
    }
    // A real encoding without its last 100 bytes: it begins correctly, so only a check of the
    // whole can reject it.
    QByteArray cut = settingsfile::encodeLargeValue(QString(40 * 1024, QLatin1Char('c')));
    cut.chop(100);
    // A "~" and a random ending mark the temporary file of an interrupted save. Such files must be
    // deleted and never show up as keys.
    writeFile(values + "/velnor.history.samples~Qx81Za", "Shalf written");
    writeFile(dir.filePath("velnor.ini~Ab12Cd"), "a=half a repair");
    writeFile(values + "/emptyKey", "");
    writeFile(values + "/junkKey", "Zjunk");
    writeFile(values + "/cutKey", cut);
    // The leading "s" marks the older plain form and is not part of the text: "sold text" reads
    // back as "old text".
    writeFile(values + "/oldFormat", "sold text");

    // Runs on the first store, which does the cleaning up, and on a second one, which must find
    // the same state.
    const auto check = [&](const SettingsUserDefaults& store) {
        EXPECT_EQ(store.stringValue("velnor.history.samples"), good);
        EXPECT_EQ(store.stringValue("oldFormat"), "old text");
        for (const char* key : {"emptyKey", "junkKey", "cutKey"})
            EXPECT_FALSE(store.contains(key)) << key;
        // The bytes are set aside raw under the key plus ".unreadable", first letter included, so
        // nothing is lost by the failed decoding.
        EXPECT_EQ(store.dataValue("junkKey.unreadable"), "Zjunk");
        EXPECT_EQ(store.dataValue("cutKey.unreadable"), cut);
        EXPECT_TRUE(store.contains("emptyKey.unreadable"));
        // A doubled suffix would mean that a value already set aside was judged unreadable again
        // and renamed once more.
        for (const QString& key : store.keys())
            EXPECT_FALSE(key.contains('~') || key.endsWith(".unreadable.unreadable"))
                << key.toStdString();
    };
    {
        SettingsUserDefaults store(path);
        check(store);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("velnor.ini~Ab12Cd")));
    QStringList files = QDir(values).entryList(QDir::Files);
    files.sort();
    // The unreadable files were renamed, not copied, so their first names are gone. The old-format
    // file keeps its name.
    EXPECT_EQ(files, (QStringList{"cutKey.unreadable", "emptyKey.unreadable", "junkKey.unreadable",
                                  "oldFormat", "velnor.history.samples"}));
    SettingsUserDefaults again(path);  // set-aside values stay as they are
    check(again);
}

// The file holds keys in forms the store might not write itself: a group, a percent escape and a
// second section. The test does not demand that they are listed, only that whatever is listed can
// also be read.
TEST(SettingsStoreTest, HandWrittenKeysAreListedOnlyWhenReadable) {
    QTemporaryDir dir;
    const QString path = dir.filePath("velnor.ini");
    writeFile(path, "[General]\nplain=1\ngroup\\key=2\nescaped%2Fslash=3\n[other]\nk=4\n");
    SettingsUserDefaults store(path);
    store.setValue("mine/with\\both", QString("5"));
    const QStringList keys = store.keys();
    EXPECT_TRUE(keys.contains("plain"));
    // A key set through the store must be listed exactly as given, not in its escaped form.
    EXPECT_TRUE(keys.contains("mine/with\\both"));
    for (const QString& key : keys) {
        EXPECT_TRUE(store.contains(key)) << key.toStdString();
        EXPECT_TRUE(store.value(key).isValid()) << key.toStdString();
    }
}

TEST(SettingsStoreTest, LargeValueEncodingRoundTripsAndRejectsCuts) {
    const QString text = QStringLiteral("\ufeffh\u00e9llo \u2603");  // a leading U+FEFF is kept
    // 0xff is not valid UTF-8, so bytes sent through a text conversion would come back changed.
    const QByteArray data = bytes("\x00\xffS");
    EXPECT_EQ(settingsfile::decodeLargeValue(settingsfile::encodeLargeValue(text)), QVariant(text));
    EXPECT_EQ(settingsfile::decodeLargeValue(settingsfile::encodeLargeValue(data)), QVariant(data));
    const QByteArray encoded = settingsfile::encodeLargeValue(text);
    // Tries each proper prefix, from nothing at all to one byte short, so a cut at any point is
    // noticed.
    for (qsizetype n = 0; n < encoded.size(); ++n)
        EXPECT_FALSE(settingsfile::decodeLargeValue(encoded.first(n)).has_value()) << n;
    // One byte too many is rejected as well: the encoding has to account for its exact length.
    EXPECT_FALSE(settingsfile::decodeLargeValue(encoded + "x").has_value());
    EXPECT_FALSE(settingsfile::decodeLargeValue("?what").has_value());
}

// Clearing the whole store: the large values go only with a settings file that was really
// saved, so a failed save leaves the old file and its large values together on disk.
TEST(SettingsStoreTest, RemoveAllDeletesLargeValuesOnlyOnceTheClearedFileIsSaved) {
    QTemporaryDir dir;
    // The settings path leads through a link, so its folder can vanish under a running store
    // (what a full or unmounted disk does to the save) while the values folder stays.
    const QString real = dir.filePath("real");
    const QString away = dir.filePath("away");
    ASSERT_TRUE(QDir().mkpath(real));
    const QString path = dir.filePath("velnor.ini");
    // The link points at a file that does not exist yet; the first save creates it in the real
    // folder.
    ASSERT_TRUE(QFile::link(real + "/velnor.ini", path));
    const QString values = dir.filePath("velnor.values");
    // One byte over the limit, so the value goes to the values folder and not into the settings
    // file.
    const QByteArray big(SettingsUserDefaults::kLargeValueBytes + 1, 'h');
    {
        SettingsUserDefaults store(path);
        store.setValue("history", big);
        // A set-aside value has to be cleared like any other, so one is stored under such a name.
        store.setValue("history.unreadable", big + "x");
        store.setValue("small", 7);
        store.sync();
    }
    const QByteArray oldFile = readFile(real + "/velnor.ini");
    ASSERT_FALSE(oldFile.isEmpty());
    // The two large values; "small" lives in the settings file.
    ASSERT_EQ(QDir(values).entryList(QDir::Files).size(), 2);

    // A new store, so removeAll() has to deal with values that it finds on disk and did not write
    // itself.
    SettingsUserDefaults store(path);
    QStringList announced;
    QObject::connect(&store, &UserDefaults::valueChanged,
                     [&](const QString& key) { announced << key; });
    store.removeAll();
    announced.sort();
    // Comparing the whole sorted list also catches a key announced twice.
    EXPECT_EQ(announced, QStringList({"history", "history.unreadable", "small"}));
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_FALSE(store.contains("history"));
    store.setValue("after", QString("kept"));

    // From here the link leads nowhere, and saving the settings file must fail.
    ASSERT_EQ(::rename(QFile::encodeName(real).constData(), QFile::encodeName(away).constData()),
              0);
    store.sync();
    EXPECT_EQ(QDir(values).entryList(QDir::Files).size(), 2) << "nothing deleted before the save";
    // The file moved along with its folder. Being equal to the old bytes also shows that neither
    // removeAll() nor the setValue() after it had written to it before the sync.
    EXPECT_EQ(readFile(away + "/velnor.ini"), oldFile);

    // The disk is back: the next sync saves the file and only then empties the folder.
    ASSERT_EQ(::rename(QFile::encodeName(away).constData(), QFile::encodeName(real).constData()),
              0);
    store.sync();
    EXPECT_TRUE(QDir(values).entryList(QDir::Files).isEmpty());
    SettingsUserDefaults reopened(path);
    EXPECT_EQ(reopened.keys(), QStringList({"after"}));
    EXPECT_EQ(reopened.stringValue("after"), "kept");
}

TEST(SettingsStoreTest, ALargeValueWrittenAfterRemoveAllSurvivesTheSync) {
    QTemporaryDir dir;
    const QString path = dir.filePath("velnor.ini");
    const QByteArray big(SettingsUserDefaults::kLargeValueBytes + 1, 'a');
    {
        SettingsUserDefaults store(path);
        store.setValue("history", big);
        store.setValue("other", big);
    }
    {
        SettingsUserDefaults store(path);
        store.removeAll();
        // This key has a deletion pending from removeAll(). Writing it again must take it off that
        // list, or the sync would delete the new file; "other" is still to go.
        store.setValue("history", big + "new");
        store.sync();
    }
    SettingsUserDefaults reopened(path);
    EXPECT_EQ(reopened.keys(), QStringList({"history"}));
    EXPECT_EQ(reopened.dataValue("history"), big + "new");
}

// Another process on the same files (another copy of the app on one home folder) saved a value:
// the store tells it apart from its own saves, for a small and for a large value, and never
// brings back a value it emptied itself.
TEST(SettingsStoreTest, ValuesChangedElsewhereAreToldApartFromOwnSaves) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velnor.ini"));
    const QByteArray small = "small value";
    const QByteArray large(SettingsUserDefaults::kLargeValueBytes + 1, 'L');
    // Both rounds share one path, so each must end with the key gone from disk.
    for (const QByteArray& value : {small, large}) {
        SCOPED_TRACE(value.size());
        SettingsUserDefaults ours(path);
        // Nothing is stored under the key yet, which is not a change made by someone else.
        EXPECT_EQ(ours.changedElsewhere("key"), std::nullopt);
        ours.setValue("key", value);
        ours.sync();
        EXPECT_EQ(ours.changedElsewhere("key"), std::nullopt);  // its own save

        // Opened after our save, so it starts from our value; its own save then makes the disk
        // differ from what ours last wrote.
        SettingsUserDefaults theirs(path);
        const QByteArray other = value + "+theirs";
        theirs.setValue("key", other);
        theirs.sync();
        EXPECT_EQ(theirs.changedElsewhere("key"), std::nullopt);
        // The result carries the value found on disk, while ours still holds its own.
        const std::optional<QVariant> seen = ours.changedElsewhere("key");
        ASSERT_TRUE(seen);
        EXPECT_EQ(UserDefaults::dataOf(*seen), other);

        // Our value, the same as before, still goes back to disk over theirs.
        ours.setValue("key", value);
        // Skipping the write because the value equals the one held in memory would leave theirs in
        // place.
        ours.sync();
        EXPECT_EQ(UserDefaults::dataOf(SettingsUserDefaults(path).value("key")), value);

        // Emptied here: the file still on disk is not read back.
        theirs.setValue("key", other);
        theirs.sync();
        // No sync() yet, so their value is still on disk when the next line asks.
        ours.removeAll();
        EXPECT_EQ(ours.changedElsewhere("key"), std::nullopt);
        // Clears the disk as well, which the first check of the next round relies on.
        ours.sync();
    }
}
