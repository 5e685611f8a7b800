#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QXmlStreamReader>
#include <atomic>
#include <ctime>
#include <memory>
#include <optional>

#include "platform/gui/TrayIconPixmaps.h"
#include "platform/linux/desktop/DBusStatusNotifierItem.h"
#include "platform/linux/desktop/DBusTrayHostWatch.h"
#include "platform/linux/desktop/DBusTrayMenu.h"
#include "platform/linux/desktop/SingleInstance.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/PrivateBus.h"

namespace velnor::test {

// The menu's values as a host reads and sends them: an entry with the entries under it, one
// entry's properties, and an event on an entry.
struct TrayMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<TrayMenuLayout> children;
};

struct TrayMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};

struct TrayMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument& operator<<(QDBusArgument& out, const TrayMenuLayout& item) {
    out.beginStructure();
    out << item.id << item.properties;
    out.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const TrayMenuLayout& child : item.children)
        out << QDBusVariant(QVariant::fromValue(child));
    out.endArray();
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, TrayMenuLayout& item) {
    in.beginStructure();
    in >> item.id >> item.properties;
    item.children.clear();
    in.beginArray();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        item.children << qdbus_cast<TrayMenuLayout>(child.variant());
    }
    in.endArray();
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const TrayMenuItemProperties& item) {
    out.beginStructure();
    out << item.id << item.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, TrayMenuItemProperties& item) {
    in.beginStructure();
    in >> item.id >> item.properties;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const TrayMenuEvent& event) {
    out.beginStructure();
    out << event.id << event.eventId << event.data << event.timestamp;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, TrayMenuEvent& event) {
    in.beginStructure();
    in >> event.id >> event.eventId >> event.data >> event.timestamp;
    in.endStructure();
    return in;
}

}  // namespace velnor::test

Q_DECLARE_METATYPE(velnor::test::TrayMenuLayout)
Q_DECLARE_METATYPE(velnor::test::TrayMenuItemProperties)
Q_DECLARE_METATYPE(velnor::test::TrayMenuEvent)

using velnor::platform::DBusStatusNotifierItem;
using velnor::platform::DBusTrayHostWatch;
using velnor::platform::DBusTrayMenu;
using velnor::platform::SingleInstance;
using velnor::platform::TrayIcon;
using velnor::platform::TrayIconPixmap;
using velnor::test::FakeStatusNotifierWatcher;
using velnor::test::TrayMenuLayout;

namespace {

const QString kPanel = QStringLiteral("sni-panel");
const QString kApp = QStringLiteral("sni-app");
const QString kHostile = QStringLiteral("sni-hostile");
const QString kLaunch = QStringLiteral("sni-launch");

// What a host reads of the item, over the bus.
class HostSide {
public:
    HostSide(QDBusConnection bus, QString service) : bus_(bus), service_(std::move(service)) {
        qDBusRegisterMetaType<velnor::test::TrayMenuLayout>();
        qDBusRegisterMetaType<velnor::test::TrayMenuItemProperties>();
        qDBusRegisterMetaType<QList<velnor::test::TrayMenuItemProperties>>();
        qDBusRegisterMetaType<velnor::test::TrayMenuEvent>();
        qDBusRegisterMetaType<QList<velnor::test::TrayMenuEvent>>();
    }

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
        const QDBusMessage answer = bus_.call(m, QDBus::BlockWithGui);
        // What the item's thread passed on before it answered has come over to this one.
        QCoreApplication::processEvents();
        return answer;
    }
    QString string(const char* property) const { return properties().value(property).toString(); }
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

// The item on the bus: registered with the watcher under a name of its own, from the connection
// that serves it, read by the host as the app's item, its icon (by name, with the folder of its
// theme, and in pictures) and tooltip announced only when they change, the host's clicks passed
// on with their point, registered again with a watcher that restarts, and off the bus once
// dropped.
TEST(StatusNotifierItem, OnTheBus) {
    velnor::test::PrivateBus bus({kPanel, kApp});
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    QDBusConnection panelBus = QDBusConnection::connectToBus(bus.address(), kPanel);
    QDBusConnection app = QDBusConnection::connectToBus(bus.address(), kApp);
    ASSERT_TRUE(panelBus.isConnected() && app.isConnected());
    FakeStatusNotifierWatcher watcher(panelBus);
    ASSERT_TRUE(watcher.start(true));

    DBusTrayHostWatch watch(app, {}, bus.address());
    ASSERT_TRUE(watch.isNotifierHostPresent());
    std::unique_ptr<velnor::platform::StatusNotifierItem> made = watch.makeNotifierItem();
    auto* item = qobject_cast<DBusStatusNotifierItem*>(made.get());
    ASSERT_TRUE(item);
    const QString name =
        QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    EXPECT_EQ(item->serviceName(), name);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.items() == QStringList{name}; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->registrations() == 1; }, 5000));
    // The watcher heard it from the connection that owns the item's name, not the app's.
    EXPECT_EQ(watcher.registrants().value(0), panelBus.interface()->serviceOwner(name).value());
    EXPECT_NE(watcher.registrants().value(0), app.baseService());

    HostSide host(panelBus, name);
    const QVariantMap props = host.properties();
    EXPECT_EQ(props.value("Category").toString(), "ApplicationStatus");
    EXPECT_EQ(props.value("Id").toString(), "velnor");
    EXPECT_EQ(props.value("Title").toString(), "Velnor");
    EXPECT_EQ(props.value("Status").toString(), "Active");
    EXPECT_EQ(props.value("ItemIsMenu"), QVariant(false));
    EXPECT_TRUE(host.pixmaps().isEmpty());
    EXPECT_EQ(props.value("IconName").toString(), "");

    SignalCount newIcon, newToolTip;
    ASSERT_TRUE(panelBus.connect(name, DBusStatusNotifierItem::kItemPath,
                                 DBusStatusNotifierItem::kItemInterface, "NewIcon", &newIcon,
                                 SLOT(received())));
    ASSERT_TRUE(panelBus.connect(name, DBusStatusNotifierItem::kItemPath,
                                 DBusStatusNotifierItem::kItemInterface, "NewToolTip", &newToolTip,
                                 SLOT(received())));
    const TrayIconPixmap light{2, 1, QByteArray("\xFF\x10\x20\x30\x00\x00\x00\x00", 8)};
    const TrayIconPixmap dark{2, 1, QByteArray("\xFF\xE0\xE0\xE0\x00\x00\x00\x00", 8)};
    const TrayIcon named{"app.velnor.Velnor-symbolic", "/opt/velnor/share/icons", {light, light}};
    item->setIcon(named);
    item->setToolTip("Velnor");
    EXPECT_TRUE(QTest::qWaitFor([&] { return newIcon.count == 1 && newToolTip.count == 1; }, 5000));
    EXPECT_EQ(host.pixmaps(), (QList<TrayIconPixmap>{light, light}));
    EXPECT_EQ(host.string("IconName"), "app.velnor.Velnor-symbolic");
    EXPECT_EQ(host.string("IconThemePath"), "/opt/velnor/share/icons");
    EXPECT_EQ(host.toolTipTitle(), "Velnor");
    // The same again is not sent; a change is.
    item->setIcon(named);
    item->setToolTip("Velnor");
    roundTrip(host);
    EXPECT_EQ(newIcon.count, 1);
    EXPECT_EQ(newToolTip.count, 1);
    item->setIcon({{}, {}, {dark}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return newIcon.count == 2; }, 5000));
    EXPECT_EQ(host.pixmaps(), QList<TrayIconPixmap>{dark});
    EXPECT_EQ(host.string("IconName"), "");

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
    // The menu answers on a thread of its own: its click comes over to this one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !chosen.isEmpty(); }, 5000));
    roundTrip(host);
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

// A private bus with a panel's connection and the app's (the one its other services share).
class StatusNotifierBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus_.address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon to run a private bus";
        panelBus_ = QDBusConnection::connectToBus(bus_.address(), kPanel);
        app_ = QDBusConnection::connectToBus(bus_.address(), kApp);
        ASSERT_TRUE(panelBus_.isConnected() && app_.isConnected());
    }

    velnor::test::PrivateBus bus_{{kPanel, kApp, kHostile, kLaunch}};
    QDBusConnection panelBus_{QString()};
    QDBusConnection app_{QString()};
};

// The app's item on the bus with its menu of three entries, and a host that talks to the menu.
class StatusNotifierItemMenu : public StatusNotifierBus {
protected:
    void SetUp() override {
        StatusNotifierBus::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        item_ = std::make_unique<DBusStatusNotifierItem>(
            bus_.address(), QStringLiteral("org.kde.StatusNotifierItem-menu-1"));
        item_->setMenu({"Open Velnor", "", "Quit Velnor"});
        host_.emplace(panelBus_, item_->serviceName());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QDBusMessage answer = host_->askMenu("GetLayout", {0, -1, QStringList()});
                return qdbus_cast<TrayMenuLayout>(answer.arguments().value(1)).children.size() == 3;
            },
            5000));
    }

    std::unique_ptr<DBusStatusNotifierItem> item_;
    std::optional<HostSide> host_;
};

// The menu as hosts that batch their questions and clicks see it. Every method of the
// interface is on the bus with its signature; a click sent in a group acts as the same click
// sent alone; ids that are not in the menu come back as errors.
TEST_F(StatusNotifierItemMenu, Groups) {
    const HostSide& host = *host_;

    // What a host learns of the interface before it calls anything.
    const QDBusMessage introspection =
        host.ask(DBusTrayMenu::kMenuPath, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                 QStringLiteral("Introspect"), {});
    ASSERT_EQ(introspection.type(), QDBusMessage::ReplyMessage);
    QMap<QString, QString> methods;  // name -> "in args -> out args"
    QXmlStreamReader xml(introspection.arguments().value(0).toString());
    bool inMenu = false;
    QString method;
    while (!xml.atEnd()) {
        xml.readNext();
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.isStartElement() && xml.name() == u"interface")
            inMenu = a.value("name") == DBusTrayMenu::kMenuInterface;
        else if (inMenu && xml.isStartElement() && xml.name() == u"method")
            methods[method = a.value("name").toString()] = QStringLiteral("->");
        else if (inMenu && xml.isStartElement() && xml.name() == u"arg" && !method.isEmpty()) {
            QString& sig = methods[method];
            const QString type = a.value("type").toString();
            sig =
                a.value("direction") == u"out" ? sig + ' ' + type : sig.replace("->", type + " ->");
        } else if (xml.isEndElement() && xml.name() == u"method")
            method.clear();
    }
    const QMap<QString, QString> expected{
        {"GetLayout", "i i as -> u (ia{sv}av)"},
        {"GetGroupProperties", "ai as -> a(ia{sv})"},
        {"GetProperty", "i s -> v"},
        {"Event", "i s v u ->"},
        {"EventGroup", "a(isvu) -> ai"},
        {"AboutToShow", "i -> b"},
        {"AboutToShowGroup", "ai -> ai ai"},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        EXPECT_TRUE(methods.contains(it.key())) << "not exported: " << it.key().toStdString();
        EXPECT_EQ(methods.value(it.key()).simplified().toStdString(),
                  it.value().simplified().toStdString())
            << it.key().toStdString();
    }

    // One click at a time, alone and in a group: the same entry chosen, or none.
    QSignalSpy chosen(item_.get(), &DBusStatusNotifierItem::menuEntryChosen);
    const QVariant noData = QVariant::fromValue(QDBusVariant(0));
    struct Click {
        int id;
        const char* eventId;
        int entry;  // -1: nothing chosen
    };
    const Click clicks[] = {
        {1, "clicked", 0},  {3, "clicked", 2},  {2, "clicked", -1},  // the separator
        {3, "hovered", -1}, {0, "clicked", -1},                      // the root
    };
    for (const Click& c : clicks) {
        const QString what = QStringLiteral("%1 on %2").arg(c.eventId).arg(c.id);
        chosen.clear();
        QDBusMessage answer = host.askMenu("Event", {c.id, QString(c.eventId), noData, 0u});
        EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage) << what.toStdString();
        const QList<QVariant> alone = chosen.isEmpty() ? QList<QVariant>{} : chosen.takeFirst();
        const velnor::test::TrayMenuEvent event{c.id, c.eventId, QDBusVariant(0), 7u};
        answer = host.askMenu("EventGroup", {QVariant::fromValue(QList{event})});
        ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage)
            << what.toStdString() << ": " << answer.errorMessage().toStdString();
        EXPECT_EQ(qdbus_cast<QList<int>>(answer.arguments().value(0)), QList<int>{})
            << what.toStdString();
        const QList<QVariant> grouped = chosen.isEmpty() ? QList<QVariant>{} : chosen.takeFirst();
        EXPECT_EQ(grouped, alone) << what.toStdString();
        EXPECT_EQ(grouped.value(0, -1).toInt(), c.entry) << what.toStdString();
        EXPECT_TRUE(chosen.isEmpty()) << what.toStdString();
    }

    // A group with ids the menu lacks: the others act, in order, and the missing ones are
    // listed; a group with none found is an error.
    using Events = QList<velnor::test::TrayMenuEvent>;
    chosen.clear();
    QDBusMessage answer = host.askMenu(
        "EventGroup", {QVariant::fromValue(Events{{3, "clicked", QDBusVariant(0), 0u},
                                                  {9, "clicked", QDBusVariant(0), 0u},
                                                  {1, "clicked", QDBusVariant(0), 0u},
                                                  {-4, "hovered", QDBusVariant(0), 0u}})});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(answer.arguments().value(0)), (QList<int>{9, -4}));
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
    EXPECT_EQ(chosen.at(1).at(0).toInt(), 0);
    chosen.clear();
    answer = host.askMenu("EventGroup",
                          {QVariant::fromValue(Events{{9, "clicked", QDBusVariant(0), 0u},
                                                      {4, "clicked", QDBusVariant(0), 0u}})});
    EXPECT_EQ(answer.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(chosen.isEmpty());

    // Properties of several entries at once: the named ones, of the entries found, in the
    // order asked; no ids asks for every entry.
    using velnor::test::TrayMenuItemProperties;
    struct Ask {
        QList<int> ids;
        QStringList names;
        QList<std::pair<int, QVariantMap>> found;
    };
    const QVariantMap open{{"label", "Open Velnor"}};
    const QVariantMap separator{{"type", "separator"}};
    const QVariantMap quit{{"label", "Quit Velnor"}};
    const QVariantMap root{{"children-display", "submenu"}};
    const Ask asks[] = {
        {{3, 1}, {}, {{3, quit}, {1, open}}},
        {{2, 9, 1}, {"label"}, {{2, {}}, {1, open}}},
        {{9, -1}, {}, {}},
        {{}, {}, {{0, root}, {1, open}, {2, separator}, {3, quit}}},
        {{}, {"type"}, {{0, {}}, {1, {}}, {2, separator}, {3, {}}}},
    };
    for (const Ask& a : asks) {
        QStringList ids;
        for (int id : a.ids)
            ids << QString::number(id);
        const std::string what =
            QStringLiteral("ids %1, names %2").arg(ids.join(','), a.names.join(',')).toStdString();
        answer = host.askMenu("GetGroupProperties",
                              {QVariant::fromValue(a.ids), QVariant::fromValue(a.names)});
        ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage)
            << what << ": " << answer.errorMessage().toStdString();
        const auto items = qdbus_cast<QList<TrayMenuItemProperties>>(answer.arguments().value(0));
        QList<std::pair<int, QVariantMap>> got;
        for (const TrayMenuItemProperties& item : items)
            got.append({item.id, item.properties});
        EXPECT_EQ(got, a.found) << what;
    }

    // About to show: nothing to update for the menu or an entry; unknown ids are errors.
    for (int id : {0, 1, 3}) {
        answer = host.askMenu("AboutToShow", {id});
        ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << id;
        EXPECT_EQ(answer.arguments().value(0), QVariant(false)) << id;
    }
    EXPECT_EQ(host.askMenu("AboutToShow", {9}).type(), QDBusMessage::ErrorMessage);
    answer = host.askMenu("AboutToShowGroup", {QVariant::fromValue(QList<int>{0, 9, 2, -1})});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    ASSERT_EQ(answer.arguments().size(), 2);
    EXPECT_EQ(qdbus_cast<QList<int>>(answer.arguments().at(0)), QList<int>{});
    EXPECT_EQ(qdbus_cast<QList<int>>(answer.arguments().at(1)), (QList<int>{9, -1}));
}

// A host that sends millions of ids in one group, one id over and over or ids the menu lacks,
// is answered from the menu's own entries: each entry once, in the order first asked, only the
// first few missing ids named, and only the head of the group read. The answers are small and
// quick, and the app stays on the bus.
TEST_F(StatusNotifierItemMenu, HugeGroups) {
    const HostSide& host = *host_;
    QSignalSpy chosen(item_.get(), &DBusStatusNotifierItem::menuEntryChosen);

    constexpr int kMany = 2'000'000;
    const QList<int> oneId(kMany, 0);
    // Entry 3 every other id, between ids the menu lacks, each new: 100, 102, 104 ...
    QList<int> mixed(kMany);
    for (int i = 0; i < kMany; ++i)
        mixed[i] = i % 2 ? 3 : 100 + i;
    QList<int> firstMissing;
    for (int i = 0; i < DBusTrayMenu::kMissingIdsNamed; ++i)
        firstMissing << 100 + 2 * i;
    QStringList missingNames;
    for (int id : firstMissing)
        missingNames << QString::number(id);

    // Host and app share this thread, so most of a call's time is the host's own sending; the
    // bound is loose, far above the fraction of a second a call takes and far below what
    // answering every id of the group would take.
    QElapsedTimer clock;
    const auto ask = [&](const char* method, const QVariantList& args) {
        clock.start();
        const QDBusMessage answer = host.askMenu(method, args);
        EXPECT_LT(clock.elapsed(), 10'000) << method;
        return answer;
    };
    using velnor::test::TrayMenuItemProperties;
    const auto items = [](const QDBusMessage& answer) {
        QList<std::pair<int, QVariantMap>> out;
        for (const auto& item :
             qdbus_cast<QList<TrayMenuItemProperties>>(answer.arguments().value(0)))
            out.append({item.id, item.properties});
        return out;
    };

    QDBusMessage answer =
        ask("GetGroupProperties", {QVariant::fromValue(oneId), QVariant::fromValue(QStringList())});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    EXPECT_EQ(
        items(answer),
        (QList<std::pair<int, QVariantMap>>{{0, QVariantMap{{"children-display", "submenu"}}}}));
    answer = ask("GetGroupProperties",
                 {QVariant::fromValue(mixed), QVariant::fromValue(QStringList{"label"})});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    EXPECT_EQ(items(answer),
              (QList<std::pair<int, QVariantMap>>{{3, QVariantMap{{"label", "Quit Velnor"}}}}));

    answer = ask("AboutToShowGroup", {QVariant::fromValue(mixed)});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    ASSERT_EQ(answer.arguments().size(), 2);
    EXPECT_EQ(qdbus_cast<QList<int>>(answer.arguments().at(0)), QList<int>{});
    EXPECT_EQ(qdbus_cast<QList<int>>(answer.arguments().at(1)), firstMissing);

    // Only the head of a group is read: an entry asked for past it is not answered.
    QList<int> lateEntry(kMany, 9);
    lateEntry.last() = 1;
    answer = ask("GetGroupProperties",
                 {QVariant::fromValue(lateEntry), QVariant::fromValue(QStringList())});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    EXPECT_TRUE(items(answer).isEmpty());

    // Clicks: the first on an entry acts, once; the rest of the group's clicks on it do not.
    constexpr int kEvents = 200'000;
    QList<velnor::test::TrayMenuEvent> events(kEvents);
    for (int i = 0; i < kEvents; ++i)
        events[i] = {mixed[i], QStringLiteral("clicked"), QDBusVariant(0), 0u};
    answer = ask("EventGroup", {QVariant::fromValue(events)});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(answer.arguments().value(0)), firstMissing);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toInt(), 2);
    // None found: an error that names the first few.
    for (auto& e : events)
        e.id = e.id == 3 ? 100 : e.id;
    answer = ask("EventGroup", {QVariant::fromValue(events)});
    ASSERT_EQ(answer.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(answer.errorMessage(), QStringLiteral("No menu entry with the id %1 and others")
                                         .arg(missingNames.join(QStringLiteral(", "))));
    EXPECT_EQ(chosen.size(), 1);

    // Still on the bus: the menu answers as before.
    EXPECT_TRUE(app_.isConnected());
    answer = host.askMenu("GetLayout", {0, -1, QStringList()});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<TrayMenuLayout>(answer.arguments().at(1)).children.size(), 3);
}

namespace {

// The CPU time this thread has used, in milliseconds.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The menu answers as before: its layout with the labels, and a click that acts once.
void expectMenuAnswers(const HostSide& host, DBusStatusNotifierItem& item) {
    const QDBusMessage answer = host.askMenu("GetLayout", {0, -1, QStringList{"label"}});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    const auto root = qdbus_cast<TrayMenuLayout>(answer.arguments().value(1));
    ASSERT_EQ(root.children.size(), 3);
    EXPECT_EQ(root.children[0].properties.value("label").toString(), "Open Velnor");
    EXPECT_EQ(root.children[2].properties.value("label").toString(), "Quit Velnor");
    QSignalSpy chosen(&item, &DBusStatusNotifierItem::menuEntryChosen);
    const QVariant noData = QVariant::fromValue(QDBusVariant(0));
    ASSERT_EQ(host.askMenu("Event", {1, QStringLiteral("clicked"), noData, 0u}).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toInt(), 0);
}

// `call` made by a host on a thread of its own while this thread only waits for events, so this
// thread's work while the call is on its way (`cpuMs`) is the app's handling of it.
QDBusMessage callFromAnotherThread(QDBusConnection host, const QDBusMessage& call, double* cpuMs) {
    QDBusMessage answer;
    std::unique_ptr<QThread> hostThread(
        QThread::create([&] { answer = host.call(call, QDBus::Block, 120'000); }));
    QEventLoop loop;
    QObject::connect(hostThread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    const double start = threadCpuMs();
    hostThread->start();
    loop.exec();
    *cpuMs = threadCpuMs() - start;
    hostThread->wait();
    return answer;
}

}  // namespace

// A host that sends huge data with its events: the menu reads each event's id and event id and
// leaves the data unread, so the app's thread does a few milliseconds of work however large the
// call. Each click acts once, and the menu answers as before afterwards.
TEST_F(StatusNotifierItemMenu, HugeEventData) {
    QSignalSpy chosen(item_.get(), &DBusStatusNotifierItem::menuEntryChosen);
    using velnor::test::TrayMenuEvent;

    // Reading every string of the data takes seconds here; the bound is far above reading only the
    // ids.
    const auto send = [&](const QDBusMessage& m, double* cpuMs) {
        return callFromAnotherThread(panelBus_, m, cpuMs);
    };

    // Data no menu entry needs: four million strings in one click, or 8,000 in each of 1,000
    // clicks on one entry.
    struct Group {
        const char* what;
        int events;
        int strings;
        int id;
        int entry;
    };
    const Group groups[] = {
        {"one event of 4 M strings", 1, 4'000'000, 1, 0},
        {"1,000 events of 8,000 strings", 1'000, 8'000, 3, 2},
    };
    for (const Group& g : groups) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            item_->serviceName(), DBusTrayMenu::kMenuPath, DBusTrayMenu::kMenuInterface,
            QStringLiteral("EventGroup"));
        {
            const QStringList strings(g.strings, QStringLiteral("ab"));
            QList<TrayMenuEvent> events;
            for (int i = 0; i < g.events; ++i)
                events << TrayMenuEvent{g.id, QStringLiteral("clicked"), QDBusVariant(strings), 0u};
            m << QVariant::fromValue(events);
        }
        chosen.clear();
        double cpuMs = 0;
        const QDBusMessage answer = send(m, &cpuMs);
        ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage)
            << g.what << ": " << answer.errorMessage().toStdString();
        EXPECT_EQ(qdbus_cast<QList<int>>(answer.arguments().value(0)), QList<int>{}) << g.what;
        EXPECT_LT(cpuMs, 500) << g.what;
        ASSERT_EQ(chosen.size(), 1) << g.what;
        EXPECT_EQ(chosen.first().first().toInt(), g.entry) << g.what;
    }

    // A click alone with such data acts once too.
    chosen.clear();
    const QDBusMessage answer = host_->askMenu(
        "Event",
        {3, QStringLiteral("clicked"),
         QVariant::fromValue(QDBusVariant(QStringList(1'000'000, QStringLiteral("ab")))), 0u});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toInt(), 2);

    expectMenuAnswers(*host_, *item_);
}

// A host that asks for properties by millions of names: only the head of the list is read, as
// of a group of ids. A name in it counts; one past it does not. The menu answers as before
// afterwards.
TEST_F(StatusNotifierItemMenu, HugePropertyNameLists) {
    using velnor::test::TrayMenuItemProperties;
    QStringList names(4'000'000, QStringLiteral("x"));
    names.first() = QStringLiteral("type");
    names.last() = QStringLiteral("label");
    const QVariantMap separator{{"type", "separator"}};

    QDBusMessage answer = host_->askMenu("GetLayout", {0, -1, QVariant::fromValue(names)});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    const auto root = qdbus_cast<TrayMenuLayout>(answer.arguments().value(1));
    ASSERT_EQ(root.children.size(), 3);
    EXPECT_EQ(root.children[0].properties, QVariantMap{});
    EXPECT_EQ(root.children[1].properties, separator);
    EXPECT_EQ(root.children[2].properties, QVariantMap{});

    answer = host_->askMenu("GetGroupProperties",
                            {QVariant::fromValue(QList<int>{3, 2}), QVariant::fromValue(names)});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    QList<std::pair<int, QVariantMap>> items;
    for (const auto& item : qdbus_cast<QList<TrayMenuItemProperties>>(answer.arguments().value(0)))
        items.append({item.id, item.properties});
    EXPECT_EQ(items, (QList<std::pair<int, QVariantMap>>{{3, {}}, {2, separator}}));

    expectMenuAnswers(*host_, *item_);
}

// A host's calls whose own arguments are huge: a click with millions of strings of data, the
// layout and the properties asked by millions of names, a method the item lacks. However large,
// each costs the app's thread a few milliseconds: the call is read and let go away from it. The
// item and its menu answer as before afterwards.
TEST_F(StatusNotifierBus, HugeCallsToTheItemLeaveTheAppsThreadFree) {
    const QString name = QStringLiteral("org.kde.StatusNotifierItem-huge-1");
    DBusStatusNotifierItem item(bus_.address(), name);
    item.setMenu({"Open Velnor", "", "Quit Velnor"});
    QSignalSpy chosen(&item, &DBusStatusNotifierItem::menuEntryChosen);
    QSignalSpy activated(&item, &DBusStatusNotifierItem::activated);

    const QStringList strings(2'000'000, QStringLiteral("ab"));
    const QVariant huge = QVariant::fromValue(strings);
    struct Call {
        const char* what;
        QString path;
        QString interface;
        QString method;
        QVariantList args;
        bool answered;
    };
    const QString menuPath = DBusTrayMenu::kMenuPath, menu = DBusTrayMenu::kMenuInterface;
    const QString itemPath = DBusStatusNotifierItem::kItemPath,
                  itemInterface = DBusStatusNotifierItem::kItemInterface;
    const Call calls[] = {
        {"a click with 2 M strings of data",
         menuPath,
         menu,
         "Event",
         {3, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(strings)), 0u},
         true},
        {"a layout by 2 M property names", menuPath, menu, "GetLayout", {0, -1, huge}, true},
        {"properties by 2 M property names",
         menuPath,
         menu,
         "GetGroupProperties",
         {QVariant::fromValue(QList<int>{1}), huge},
         true},
        {"a menu method it lacks", menuPath, menu, "Unknown", {huge}, false},
        {"an item method it lacks", itemPath, itemInterface, "Unknown", {huge}, false},
        {"a click on the item with 2 M strings after it",
         itemPath,
         itemInterface,
         "Activate",
         {4, 5, huge},
         false},
    };
    for (const Call& c : calls) {
        QDBusMessage m = QDBusMessage::createMethodCall(name, c.path, c.interface, c.method);
        m.setArguments(c.args);
        double cpuMs = 0;
        const QDBusMessage answer = callFromAnotherThread(panelBus_, m, &cpuMs);
        EXPECT_EQ(answer.type(),
                  c.answered ? QDBusMessage::ReplyMessage : QDBusMessage::ErrorMessage)
            << c.what << ": " << answer.errorMessage().toStdString();
        EXPECT_LT(cpuMs, 50) << c.what;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosen.size() == 1; }, 5000));
    EXPECT_EQ(chosen.value(0).value(0).toInt(), 2);
    EXPECT_TRUE(activated.isEmpty());

    HostSide host(panelBus_, name);
    EXPECT_TRUE(host.call("Activate", {1890, 12}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return activated.size() == 1; }, 5000));
    const QDBusMessage answer = host.askMenu("GetLayout", {0, -1, QStringList{"label"}});
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<TrayMenuLayout>(answer.arguments().value(1)).children.size(), 3);
}

// A host's huge call to the item holds up only the tray: the app's other services on the app's
// own bus connection (here the hand-over of a second launch to the running instance) answer
// meanwhile as quickly as ever. The call goes from a connection of its own on another thread, so
// nothing of the host's sending waits in line with the launches.
TEST_F(StatusNotifierBus, HugeCallsToTheItemHoldUpNoOtherServiceOfTheApp) {
    QTemporaryDir home;
    const QString instanceName = QStringLiteral("app.velnor.VelnorTrayTest");
    SingleInstance instance(home.path(), app_, instanceName);
    ASSERT_EQ(instance.claim(), SingleInstance::Claim::claimed);
    QSignalSpy shown(&instance, &SingleInstance::activationRequested);
    const QString name = QStringLiteral("org.kde.StatusNotifierItem-huge-2");
    DBusStatusNotifierItem item(bus_.address(), name);
    item.setMenu({"Open Velnor", "", "Quit Velnor"});

    QDBusConnection hostile = QDBusConnection::connectToBus(bus_.address(), kHostile);
    QDBusConnection launches = QDBusConnection::connectToBus(bus_.address(), kLaunch);
    ASSERT_TRUE(hostile.isConnected() && launches.isConnected());
    // About 32 MB: property names by the million.
    QDBusMessage huge = QDBusMessage::createMethodCall(
        name, DBusTrayMenu::kMenuPath, DBusTrayMenu::kMenuInterface, QStringLiteral("GetLayout"));
    huge.setArguments({0, -1, QVariant::fromValue(QStringList(4'000'000, QStringLiteral("ab")))});
    std::atomic<bool> answered = false;
    QDBusMessage answer;
    QElapsedTimer callClock;
    qint64 callMs = 0;
    std::unique_ptr<QThread> host(QThread::create([&] {
        callClock.start();
        answer = hostile.call(huge, QDBus::Block, 120'000);
        callMs = callClock.elapsed();
        answered = true;
    }));
    host->start();
    // Launch after launch while the call is on its way: each is handed over at once.
    int handedOver = 0;
    qint64 slowestMs = 0;
    QElapsedTimer clock;
    while (!answered) {
        SingleInstance launch(home.path(), launches, instanceName);
        clock.start();
        EXPECT_EQ(launch.claim(), SingleInstance::Claim::handedOver);
        slowestMs = std::max(slowestMs, clock.elapsed());
        ++handedOver;
    }
    host->wait();
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<TrayMenuLayout>(answer.arguments().value(1)).children.size(), 3);
    std::printf(
        "the huge call took %lld ms; %d launches handed over meanwhile, the slowest in "
        "%lld ms\n",
        qint64(callMs), handedOver, qint64(slowestMs));
    EXPECT_GE(handedOver, 2) << "the call was over before the launches began";
    EXPECT_LT(slowestMs, 1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == handedOver; }, 5000));
}

#include "DBusStatusNotifierItemTest.moc"
