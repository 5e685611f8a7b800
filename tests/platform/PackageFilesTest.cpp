#include <gtest/gtest.h>

#include <QFileInfo>

#include "platform/PackageFiles.h"
#include "support/Fixtures.h"

using velnor::platform::isPackageManaged;
using velnor::test::fixture;

TEST(PackageFiles, APathIsThePackageManagersWhenALineOfAListNamesItExactly) {
    const QString root = fixture("desktop");
    struct Case {
        const char* path;
        bool managed;
    };
    const Case cases[] = {
        {"/usr/lib/velnor", true},
        {"/usr/lib/velnor/", true},               // the same folder
        {"/usr/lib/velnor/velnor", true},         // a file
        {"/usr/lib/../lib/velnor", true},         // cleaned first
        {"/usr/bin/b2sum", true},                 // in another package's list
        {"/usr/lib/velno", false},                // part of a line
        {"/usr/lib/velnor/lib", false},           // below a listed folder, not listed itself
        {"/usr/lib/velnor-tools/velnor", false},  // named only by a file that is not a list
        {"/usr/local/velnor", false},
        {"/bin/cat", false},  // listed, but not under /usr
        {"/opt/velnor", false},
        {"relative/usr/lib/velnor", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPackageManaged(QString::fromUtf8(c.path), root), c.managed) << c.path;
    // A system without dpkg's lists owns nothing.
    EXPECT_FALSE(isPackageManaged(QStringLiteral("/usr/lib/velnor"), fixture("vm")));
}

TEST(PackageFiles, ThisMachinesOwnListsAreRead) {
    if (!QFileInfo::exists(QStringLiteral("/var/lib/dpkg/info/base-files.list")))
        GTEST_SKIP() << "not a Debian system";
    EXPECT_TRUE(isPackageManaged(QStringLiteral("/usr/share/base-files")));
    EXPECT_FALSE(isPackageManaged(QStringLiteral("/usr/share/base-files/not-a-file-of-it")));
}
