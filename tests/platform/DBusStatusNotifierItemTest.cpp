#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "platform/gui/TrayIconPixmaps.h"
#include "platform/linux/desktop/DBusStatusNotifierItem.h"
#include "platform/linux/desktop/DBusTrayHostWatch.h"
#include "platform/linux/desktop/DBusTrayMenu.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/PrivateBus.h"

using velnor::platform::DBusStatusNotifierItem;
using velnor::platform::DBusTrayHostWatch;
using velnor::platform::DBusTrayMenu;
using velnor::platform::TrayIconPixmap;
using velnor::platform::TrayMenuLayout;
using velnor::test::FakeStatusNotifierWatcher;

namespace {

const QString kPanel = QStringLiteral("sni-panel");
const QString kApp = QStringLiteral("sni-app");

// What a host reads of the item, over the bus.
class HostSide {
public:
    HostSide(QDBusConnection bus, QString service) : bus_(bus), service_(std::move(service)) {}

    QVariantMap properties() const {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            service_, DBusStatusNotifierItem::kItemPath,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        ask << DBusStatusNotifierItem::kItemInterface;
        // The item answers from this same thread: events flow while waiting.
        const QDBusMessage answer = bus_.call(ask, QDBus::BlockWithGui);
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
            return {};
        return qdbus_cast<QVariantMap>(answer.arguments().first());
    }
    QList<TrayIconPixmap> pixmaps() const {
        QList<TrayIconPixmap> out;
        const QDBusArgument arg = qvariant_cast<QDBusArgument>(properties().value("IconPixmap"));
        arg.beginArray();
        while (!arg.atEnd()) {
            TrayIconPixmap p;
            arg.beginStructure();
            arg >> p.width >> p.height >> p.argb;
            arg.endStructure();
            out << p;
        }
        arg.endArray();
        return out;
    }
    QString toolTipTitle() const {
        const QDBusArgument arg = qvariant_cast<QDBusArgument>(properties().value("ToolTip"));
        QString iconName, title, text;
        arg.beginStructure();
        arg >> iconName;
        arg.beginArray();
        while (!arg.atEnd()) {
            arg.beginStructure();
            int w = 0, h = 0;
            QByteArray bytes;
            arg >> w >> h >> bytes;
            arg.endStructure();
        }
        arg.endArray();
        arg >> title >> text;
        arg.endStructure();
        return title;
    }
    bool call(const QString& method, const QVariantList& args) const {
        return ask(DBusStatusNotifierItem::kItemPath, DBusStatusNotifierItem::kItemInterface,
                   method, args)
                   .type() == QDBusMessage::ReplyMessage;
    }
    QDBusMessage ask(const QString& path, const QString& interface, const QString& method,
                     const QVariantList& args) const {
        QDBusMessage m = QDBusMessage::createMethodCall(service_, path, interface, method);
        m.setArguments(args);
        return bus_.call(m, QDBus::BlockWithGui);
    }
    QDBusMessage askMenu(const QString& method, const QVariantList& args) const {
        return ask(DBusTrayMenu::kMenuPath, DBusTrayMenu::kMenuInterface, method, args);
    }

private:
    QDBusConnection bus_;
    QString service_;
};

// Counts one of the item's signals as a host listening on the bus receives it.
class SignalCount : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    void received() { ++count; }
};

// Settles the bus: a question to the item answered means every signal it sent before has come.
void roundTrip(const HostSide& host) {
    host.properties();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

}  // namespace

// The pictures hosts take: unpremultiplied A, R, G, B bytes in that order, whatever the
// image's own format; one per size, smallest first.
TEST(StatusNotifierItem, IconPixmapBytes) {
    struct Case {
        QRgb pixel;
        QImage::Format format;
        std::array<quint8, 4> bytes;
    };
    const Case cases[] = {
        {qRgba(0x12, 0x34, 0x56, 0xFF), QImage::Format_ARGB32, {0xFF, 0x12, 0x34, 0x56}},
        {qRgba(0xFF, 0x00, 0x00, 0x80), QImage::Format_ARGB32, {0x80, 0xFF, 0x00, 0x00}},
        // Stored premultiplied, sent plain.
        {qPremultiply(qRgba(0xFF, 0x00, 0x00, 0x80)),
         QImage::Format_ARGB32_Premultiplied,
         {0x80, 0xFF, 0x00, 0x00}},
        {qRgba(0, 0, 0, 0), QImage::Format_ARGB32_Premultiplied, {0, 0, 0, 0}},
        {qRgb(0x01, 0x02, 0x03), QImage::Format_RGB32, {0xFF, 0x01, 0x02, 0x03}},
    };
    for (const Case& c : cases) {
        QImage image(2, 1, c.format);
        image.fill(Qt::transparent);
        reinterpret_cast<QRgb*>(image.scanLine(0))[1] = c.pixel;
        const TrayIconPixmap p = velnor::platform::trayIconPixmap(image);
        ASSERT_EQ(p.width, 2);
        ASSERT_EQ(p.height, 1);
        ASSERT_EQ(p.argb.size(), 8);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(quint8(p.argb[4 + i]), c.bytes[i], 1)
                << "format " << c.format << " byte " << i;
    }
    EXPECT_TRUE(velnor::platform::trayIconPixmap(QImage()).argb.isEmpty());

    QImage big(44, 32, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::red);
    big.setDevicePixelRatio(2);
    QImage small(22, 16, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::blue);
    QImage sameSize(22, 16, QImage::Format_ARGB32_Premultiplied);
    sameSize.fill(Qt::green);
    const auto pixmaps = velnor::platform::trayIconPixmaps({big, QImage(), small, sameSize});
    ASSERT_EQ(pixmaps.size(), 2);
    EXPECT_EQ(QSize(pixmaps[0].width, pixmaps[0].height), QSize(22, 16));
    EXPECT_EQ(QSize(pixmaps[1].width, pixmaps[1].height), QSize(44, 32));
    EXPECT_EQ(pixmaps[0].argb.left(4), QByteArray("\xFF\x00\x00\xFF", 4)) << "blue at 22 x 16";
    EXPECT_EQ(pixmaps[1].argb.left(4), QByteArray("\xFF\xFF\x00\x00", 4)) << "red at 44 x 32";
    EXPECT_TRUE(velnor::platform::trayIconPixmaps({}).isEmpty());
}

// The item on the bus: registered with the watcher under a name of its own, read by the host
// as the app's item, its icon and tooltip announced only when they change, the host's clicks
// passed on with their point, registered again with a watcher that restarts, and off the bus
// once dropped.
TEST(StatusNotifierItem, OnTheBus) {
    velnor::test::PrivateBus bus({kPanel, kApp});
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    QDBusConnection panelBus = QDBusConnection::connectToBus(bus.address(), kPanel);
    QDBusConnection app = QDBusConnection::connectToBus(bus.address(), kApp);
    ASSERT_TRUE(panelBus.isConnected() && app.isConnected());
    FakeStatusNotifierWatcher watcher(panelBus);
    ASSERT_TRUE(watcher.start(true));

    DBusTrayHostWatch watch(app);
    ASSERT_TRUE(watch.isNotifierHostPresent());
    std::unique_ptr<velnor::platform::StatusNotifierItem> made = watch.makeNotifierItem();
    auto* item = qobject_cast<DBusStatusNotifierItem*>(made.get());
    ASSERT_TRUE(item);
    const QString name =
        QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    EXPECT_EQ(item->serviceName(), name);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.items() == QStringList{name}; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->registrations() == 1; }, 5000));

    HostSide host(panelBus, name);
    const QVariantMap props = host.properties();
    EXPECT_EQ(props.value("Category").toString(), "ApplicationStatus");
    EXPECT_EQ(props.value("Id").toString(), "velnor");
    EXPECT_EQ(props.value("Title").toString(), "Velnor");
    EXPECT_EQ(props.value("Status").toString(), "Active");
    EXPECT_EQ(props.value("ItemIsMenu"), QVariant(false));
    EXPECT_TRUE(host.pixmaps().isEmpty());

    SignalCount newIcon, newToolTip;
    ASSERT_TRUE(panelBus.connect(name, DBusStatusNotifierItem::kItemPath,
                                 DBusStatusNotifierItem::kItemInterface, "NewIcon", &newIcon,
                                 SLOT(received())));
    ASSERT_TRUE(panelBus.connect(name, DBusStatusNotifierItem::kItemPath,
                                 DBusStatusNotifierItem::kItemInterface, "NewToolTip", &newToolTip,
                                 SLOT(received())));
    const TrayIconPixmap light{2, 1, QByteArray("\xFF\x10\x20\x30\x00\x00\x00\x00", 8)};
    const TrayIconPixmap dark{2, 1, QByteArray("\xFF\xE0\xE0\xE0\x00\x00\x00\x00", 8)};
    item->setIcon({light, light});
    item->setToolTip("Velnor");
    EXPECT_TRUE(QTest::qWaitFor([&] { return newIcon.count == 1 && newToolTip.count == 1; }, 5000));
    EXPECT_EQ(host.pixmaps(), (QList<TrayIconPixmap>{light, light}));
    EXPECT_EQ(host.toolTipTitle(), "Velnor");
    // The same again is not sent; a change is.
    item->setIcon({light, light});
    item->setToolTip("Velnor");
    roundTrip(host);
    EXPECT_EQ(newIcon.count, 1);
    EXPECT_EQ(newToolTip.count, 1);
    item->setIcon({dark});
    EXPECT_TRUE(QTest::qWaitFor([&] { return newIcon.count == 2; }, 5000));
    EXPECT_EQ(host.pixmaps(), QList<TrayIconPixmap>{dark});

    // The host's clicks, with the point it saw them at.
    QSignalSpy activated(item, &DBusStatusNotifierItem::activated);
    QSignalSpy menu(item, &DBusStatusNotifierItem::contextMenuRequested);
    EXPECT_TRUE(host.call("Activate", {1890, 12}));
    EXPECT_TRUE(host.call("ContextMenu", {1880, 1070}));
    EXPECT_TRUE(host.call("SecondaryActivate", {1890, 12}));
    EXPECT_TRUE(host.call("Scroll", {120, QStringLiteral("vertical")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !activated.isEmpty() && !menu.isEmpty(); }, 5000));
    EXPECT_EQ(activated.size(), 1) << "the middle click and the wheel do nothing";
    EXPECT_EQ(activated.first().first().toPoint(), QPoint(1890, 12));
    EXPECT_EQ(menu.first().first().toPoint(), QPoint(1880, 1070));

    // The menu, for hosts that show it themselves: its entries, and a click on one.
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(host.properties().value("Menu")).path(),
              DBusTrayMenu::kMenuPath);
    item->setMenu({"Open Velnor", "", "Quit Velnor"});
    QDBusMessage answer = host.askMenu("GetLayout", {0, -1, QStringList()});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    ASSERT_EQ(answer.arguments().size(), 2);
    const auto root = qdbus_cast<TrayMenuLayout>(answer.arguments().at(1));
    EXPECT_EQ(root.id, 0);
    ASSERT_EQ(root.children.size(), 3);
    EXPECT_EQ(root.children[0].id, 1);
    EXPECT_EQ(root.children[0].properties.value("label").toString(), "Open Velnor");
    EXPECT_EQ(root.children[1].properties.value("type").toString(), "separator");
    EXPECT_EQ(root.children[2].properties.value("label").toString(), "Quit Velnor");
    // Asked for one entry, by the names of the properties wanted.
    answer = host.askMenu("GetLayout", {3, 0, QStringList{"type"}});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(qdbus_cast<TrayMenuLayout>(answer.arguments().at(1)).properties.isEmpty());
    answer = host.askMenu("GetProperty", {1, QStringLiteral("label")});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(qvariant_cast<QDBusVariant>(answer.arguments().at(0)).variant().toString(),
              "Open Velnor");
    QSignalSpy chosen(item, &DBusStatusNotifierItem::menuEntryChosen);
    const QVariant noData = QVariant::fromValue(QDBusVariant(QString()));
    EXPECT_EQ(host.askMenu("Event", {2, QStringLiteral("clicked"), noData, 0u}).type(),
              QDBusMessage::ReplyMessage);  // the separator
    EXPECT_EQ(host.askMenu("Event", {3, QStringLiteral("hovered"), noData, 0u}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(host.askMenu("Event", {3, QStringLiteral("clicked"), noData, 0u}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(host.askMenu("Event", {9, QStringLiteral("clicked"), noData, 0u}).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toInt(), 2);

    // A panel that restarts: its new watcher gets the item again.
    watcher.stop();
    ASSERT_TRUE(watcher.start(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.items() == QStringList{name}; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->registrations() == 2; }, 5000));

    // A second item gets the next name; a dropped one leaves the bus.
    auto second = watch.makeNotifierItem();
    ASSERT_TRUE(second);
    EXPECT_EQ(
        qobject_cast<DBusStatusNotifierItem*>(second.get())->serviceName(),
        QStringLiteral("org.kde.StatusNotifierItem-%1-2").arg(QCoreApplication::applicationPid()));
    second.reset();
    made.reset();
    EXPECT_FALSE(panelBus.interface()->isServiceRegistered(name).value());
    EXPECT_FALSE(host.call("Activate", {1, 1}));

    // Without a bus there is no item.
    DBusTrayHostWatch offline(QDBusConnection(QStringLiteral("not-connected")));
    EXPECT_FALSE(offline.makeNotifierItem());
}

#include "DBusStatusNotifierItemTest.moc"
