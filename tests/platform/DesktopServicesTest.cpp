/*
 * Checks revealing a file, opening web pages and copying text, with a fake file manager on a
 * private bus and an opener that records URLs, so a reveal starts no real desktop program. A
 * reveal goes out on the client connection and its result comes back through the event loop,
 * either from the fake or as a fallback that lands in the recorder. The tests then compare the
 * reported result with what the fake and the recorder hold.
 */
#include "platform/linux/desktop/DesktopServices.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "support/PrivateBus.h"

using namespace velnor::platform;

namespace {

// A file manager on a private bus: records ShowItems, or answers it with an error.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
    bool failing = false;

public slots:
    void ShowItems(const QStringList& uris, const QString&) {
        if (failing) {
            // The error reply marks the call as answered, so returning from the slot sends no
            // normal reply after it, and shown keeps its old content.
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("no"));
            return;
        }
        shown += uris;
    }
};

// The returned function captures this, so an Opened must outlive the revealer or URL opener that
// holds it; the tests declare it first.
struct Opened {
    std::vector<QUrl> urls;
    DesktopOpener opener() {
        return [this](const QUrl& url) {
            urls.push_back(url);
            return true;
        };
    }
};

// The flag turns true only once reveal() has come back, so a callback made inside the call fails
// the check. The wait runs the event loop, which also lets the fake's slot run in this same
// thread. After 5 seconds without a result it returns nullopt, which equals no RevealResult.
std::optional<RevealResult> revealAndWait(FileRevealer& revealer, const QString& path) {
    std::optional<RevealResult> result;
    bool returned = false;
    revealer.reveal(path, [&](RevealResult r) {
        EXPECT_TRUE(returned) << "the result arrived inside reveal()";
        result = r;
    });
    returned = true;
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 5000))
        ADD_FAILURE() << "no result";
    return result;
}

TEST(DesktopServices, RevealAsksTheFileManagerAndFallsBackToTheParentFolder) {
    velnor::test::PrivateBus bus(
        {QStringLiteral("velnor-fm-server"), QStringLiteral("velnor-fm-client")});
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";
    QTemporaryDir dir;
    // The space and the # test the escaping: a bare # in a URI starts a fragment, and the path
    // would end at "a b".
    const QString file = dir.path() + QStringLiteral("/a b#c.txt");
    QFile(file).open(QIODevice::WriteOnly);

    QDBusConnection client =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("velnor-fm-client"));
    Opened opened;
    DBusFileRevealer revealer(client, opened.opener());

    // No file manager on the bus: the parent folder opens, never the file.
    EXPECT_EQ(revealAndWait(revealer, file), RevealResult::openedParentFolder);
    ASSERT_EQ(opened.urls.size(), 1u);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(dir.path()));

    QDBusConnection server =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("velnor-fm-server"));
    FakeFileManager manager;
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                      QDBusConnection::ExportAllSlots));
    EXPECT_EQ(revealAndWait(revealer, file), RevealResult::shownInFileManager);
    ASSERT_EQ(manager.shown.size(), 1);
    EXPECT_EQ(QUrl(manager.shown[0]).toLocalFile(), file);  // the file's URI, escaped
    // Still the one URL from the first reveal: a shown file opens no folder.
    EXPECT_EQ(opened.urls.size(), 1u);

    // A file manager that answers with an error: the folder again.
    manager.failing = true;
    EXPECT_EQ(revealAndWait(revealer, file), RevealResult::openedParentFolder);
    EXPECT_EQ(opened.urls.size(), 2u);

    server.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    // Connections are kept by name for the whole process, so a later connectToBus with the same
    // name would get the old one back.
    QDBusConnection::disconnectFromBus(QStringLiteral("velnor-fm-server"));
    QDBusConnection::disconnectFromBus(QStringLiteral("velnor-fm-client"));
}

TEST(DesktopServices, RevealWithoutABusOrFolderEndsClearly) {
    QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/velnor-bus"), QStringLiteral("velnor-fm-nobus"));
    ASSERT_FALSE(none.isConnected());
    Opened opened;
    DBusFileRevealer revealer(none, opened.opener());
    QTemporaryDir dir;
    EXPECT_EQ(revealAndWait(revealer, dir.path() + QStringLiteral("/gone.txt")),
              RevealResult::openedParentFolder);
    // Here the parent folder is missing too, so the reveal fails without calling the opener; the
    // count stays at 1, from gone.txt, whose folder does exist.
    EXPECT_EQ(revealAndWait(revealer, QStringLiteral("/nonexistent/velnor/x")),
              RevealResult::failed);
    EXPECT_EQ(opened.urls.size(), 1u);
    DBusFileRevealer nothingOpens(none, [](const QUrl&) { return false; });
    EXPECT_EQ(revealAndWait(nothingOpens, dir.path()), RevealResult::failed);
    QDBusConnection::disconnectFromBus(QStringLiteral("velnor-fm-nobus"));
}

TEST(DesktopServices, OnlyHttpsPagesOpen) {
    Opened opened;
    DesktopUrlOpener opener(opened.opener());
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://velnor.app/help", true},
        {"HTTPS://velnor.app/", true},  // schemes are case-insensitive
        {"http://velnor.app/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https:///no-host", false},
        {"velnor.app", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(opener.openUrl(QUrl(QString::fromLatin1(c.url))), c.opens) << c.url;
    // The two https URLs with a host got through; a refused one never reaches the opener.
    EXPECT_EQ(opened.urls.size(), 2u);
}

TEST(DesktopServices, ClipboardHoldsTheCopiedText) {
    SystemClipboard clipboard;
    ASSERT_TRUE(clipboard.setText(QStringLiteral("pid 4242")));
    EXPECT_EQ(clipboard.text(), QStringLiteral("pid 4242"));
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(clipboard.text(), QString());  // nobody owns it now: empty, no failure
}

}  // namespace

#include "DesktopServicesTest.moc"
