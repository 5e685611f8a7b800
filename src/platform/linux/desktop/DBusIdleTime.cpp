/*
 * Finds out how long the user has been idle by asking desktop services over D-Bus, one after the
 * other. query() starts at the first entry of kSources; each finished call either hands seconds to
 * the callback or moves on to the next entry, and past the end the callback gets nullopt. With two
 * sources and a time-out of 500 ms the answer may take about a second.
 */
#include "platform/linux/desktop/DBusIdleTime.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <array>

namespace velnor::platform {

namespace {

struct Source {
    const char* service;
    const char* path;
    const char* interface;
    const char* method;
};

// The order is the order of asking; a later entry is tried only after the earlier ones gave no
// usable value.
constexpr std::array<Source, 2> kSources{{
    {"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
     "org.gnome.Mutter.IdleMonitor", "GetIdletime"},
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
     "GetSessionIdleTime"},
}};

}  // namespace

DBusIdleTime::DBusIdleTime(QDBusConnection bus, int timeoutMs, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), timeoutMs_(timeoutMs) {}

// Without a context the request is dropped and `done` never runs. Without a bus `done` runs before
// this returns, so callers must cope with both an immediate and a later answer.
void DBusIdleTime::query(QObject* context, Answer done) {
    if (!context)
        return;
    if (!bus_.isConnected()) {
        done(std::nullopt);
        return;
    }
    ask(0, context, std::move(done));
}

void DBusIdleTime::ask(size_t source, QObject* context, Answer done) {
    if (source >= kSources.size()) {
        done(std::nullopt);
        return;
    }
    const Source& s = kSources[source];
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(s.service), QLatin1String(s.path),
                                       QLatin1String(s.interface), QLatin1String(s.method));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, timeoutMs_), this);
    // The context may be destroyed while the call is under way; the callback is then dropped and
    // no further service is asked.
    QPointer<QObject> guard(context);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, source, guard, done = std::move(done)]() mutable {
                watcher->deleteLater();
                if (!guard)
                    return;
                const QDBusMessage reply = watcher->reply();
                std::optional<double> seconds;
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                    seconds = secondsFromMilliseconds(reply.arguments().constFirst());
                if (seconds) {
                    done(seconds);
                    return;
                }
                // An error, a time-out or an odd answer: ask the next desktop service.
                ask(source + 1, guard, std::move(done));
            });
}

// Goes by the type in the reply, since services differ in integer width: 1500 gives 1.5. Negative
// counts and other types, such as text, give nullopt, which sends ask() on to the next source.
std::optional<double> DBusIdleTime::secondsFromMilliseconds(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::ULongLong:
            return static_cast<double>(value.toULongLong()) / 1000.0;
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::UChar:
            return static_cast<double>(value.toUInt()) / 1000.0;
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Short: {
            const qint64 ms = value.toLongLong();
            if (ms < 0)
                return std::nullopt;
            return static_cast<double>(ms) / 1000.0;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace velnor::platform
