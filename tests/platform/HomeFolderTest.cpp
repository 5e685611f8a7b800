/*
 * Checks how the home folder is picked, first as a plain function of two given candidates, then
 * against the real environment and password database. The table needs no change to the process,
 * while the second test edits HOME and relies on a guard object to restore it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/HomeFolder.h"

using velnor::platform::homeFolder;

namespace {

// Sets HOME for one test and puts the old value back.
class HomeVariable {
public:
    // An unset HOME and an empty one both read as empty bytes, so had_ records the difference;
    // without it, an unset variable would come back as an empty one.
    HomeVariable() : had_(std::getenv("HOME") != nullptr), saved_(qgetenv("HOME")) {}
    ~HomeVariable() {
        if (had_)
            qputenv("HOME", saved_);
        else
            qunsetenv("HOME");
    }

private:
    bool had_;
    QByteArray saved_;
};

}  // namespace

// HOME when it names an absolute, existing folder other than "/"; else the password database's
// entry under the same test; else none.
TEST(HomeFolder, HomeWhenItNamesAFolderElseThePasswordDatabase) {
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray redirected = root + "/redirected";
    const QByteArray account = root + "/account";
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(redirected)));
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(account)));
    QFile(QFile::decodeName(root + "/file")).open(QIODevice::WriteOnly);
    ASSERT_EQ(symlink(redirected.constData(), (root + "/via-link").constData()), 0);
    // This path does not look like "/", so only following the link reveals that it is the root
    // folder.
    ASSERT_EQ(symlink("/", (root + "/to-root").constData()), 0);

    struct Case {
        const char* what;
        std::optional<QByteArray> home;
        std::optional<QByteArray> entry;
        QByteArray expected;
    };
    // An accepted path comes back exactly as given: the trailing slash stays and via-link is not
    // replaced by its target. Links and ".." count only for the test itself, so a path that climbs
    // to the top is refused like "/". With both candidates refused, the result is empty.
    const Case cases[] = {
        {"a redirected home", redirected, account, redirected},
        {"as written", redirected + "/", account, redirected + "/"},
        {"a link to a folder", root + "/via-link", account, root + "/via-link"},
        {"unset", std::nullopt, account, account},
        {"empty", QByteArray(), account, account},
        {"relative", "redirected", account, account},
        {"the root folder", "/", account, account},
        {"the root folder spelt otherwise", root + "/..//../../../../../..", account, account},
        {"a link to the root folder", root + "/to-root", account, account},
        {"a file", root + "/file", account, account},
        {"missing", root + "/missing", account, account},
        {"neither", "/", std::nullopt, {}},
        {"an entry that is no folder either", std::nullopt, root + "/file", {}},
        {"an entry that is the root folder", root + "/missing", "/", {}},
    };
    for (const Case& c : cases) {
        const auto entry = c.entry;
        // The lambda stands in for the password database, so no case depends on the account that
        // runs the test.
        EXPECT_EQ(homeFolder(c.home, [entry] { return entry; }), c.expected) << c.what;
    }
}

TEST(HomeFolder, TheProcessFollowsHomeAndCanExportTheRule) {
    QTemporaryDir dir;
    // Created before the first qputenv, so it saves the real value and restores it however the
    // test ends.
    HomeVariable restore;
    qputenv("HOME", QFile::encodeName(dir.path()) + "//");
    EXPECT_EQ(homeFolder(), QFile::encodeName(dir.path()) + "//");
    // homeFolder() keeps the two trailing slashes, while homePath() gives the cleaned path.
    EXPECT_EQ(velnor::platform::homePath(), QDir::cleanPath(dir.path()));
    velnor::platform::exportHomeFolder();  // HOME already names it: left as it is
    EXPECT_EQ(qgetenv("HOME"), QFile::encodeName(dir.path()) + "//");

    // The expected value comes from the machine's own entry, which may be empty or unusable, hence
    // the two outcomes checked at the end.
    const QByteArray fromDatabase = homeFolder(std::nullopt, velnor::platform::passwordHomeFolder);
    qputenv("HOME", "relative/home");
    EXPECT_EQ(homeFolder(), fromDatabase);
    velnor::platform::exportHomeFolder();
    if (fromDatabase.isEmpty())
        EXPECT_EQ(qgetenv("HOME"), "relative/home");  // nothing better to give
    else
        EXPECT_EQ(qgetenv("HOME"), fromDatabase);
}
