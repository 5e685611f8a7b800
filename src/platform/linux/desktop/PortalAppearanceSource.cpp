/*
 * Keeps an Appearance in step with the desktop's dark mode and motion settings, read from the
 * settings portal over D-Bus. The constructor applies the fallback, subscribes to changes and then
 * asks for the current values without waiting. Replies and change signals both end in
 * applySetting(), which recognises three settings and ignores the others.
 */
#include "platform/linux/desktop/PortalAppearanceSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "platform/gui/Appearance.h"

namespace velnor::platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Portal values arrive wrapped in one or two layers of variants.
QVariant unwrap(QVariant v) {
    // The bound stops the loop on deeper nesting, and a value that is not wrapped comes back
    // unchanged.
    for (int i = 0;
         i < 3 && v.canConvert<QDBusVariant>() && v.typeId() == qMetaTypeId<QDBusVariant>(); ++i)
        v = v.value<QDBusVariant>().variant();
    return v;
}
}  // namespace

PortalAppearanceSource::PortalAppearanceSource(Appearance& target, bool fallbackDark,
                                               QDBusConnection bus, QObject* parent)
    : QObject(parent), target_(target), bus_(std::move(bus)) {
    // Set before anything is asked, so the target has a value while the replies are pending and
    // keeps it when there is no bus.
    target_.setDark(fallbackDark);
    if (!bus_.isConnected())
        return;
    following_ = bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                              SLOT(onSettingChanged(QDBusMessage)));
    if (!following_)
        qWarning(
            "Velnor: cannot listen to the desktop portal's setting changes; the appearance "
            "follows the desktop only at launch");
    // Asked after subscribing, so a change made between the two steps is not missed.
    read(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"));
    read(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"));
    read(QStringLiteral("org.kde.kdeglobals.KDE"), QStringLiteral("AnimationDurationFactor"));
}

void PortalAppearanceSource::read(const QString& ns, const QString& key) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << ns << key;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, ns, key] {
        watcher->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *watcher;
        // A missing portal, an unknown key and a timeout after two seconds all end here, leaving
        // the target as it was.
        if (reply.isError())
            return;
        // variant() takes off the outer layer; applySetting() removes those that remain.
        applySetting(ns, key, reply.value().variant());
    });
}

void PortalAppearanceSource::onSettingChanged(const QDBusMessage& message) {
    // SettingChanged(s namespace, s key, v value); anything else is ignored.
    const QList<QVariant> args = message.arguments();
    if (args.size() != 3 || args[0].typeId() != QMetaType::QString ||
        args[1].typeId() != QMetaType::QString)
        return;
    applySetting(args[0].toString(), args[1].toString(), args[2]);
}

void PortalAppearanceSource::applySetting(const QString& ns, const QString& key,
                                          const QVariant& raw) {
    const QVariant value = unwrap(raw);
    if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
        bool ok = false;
        // A value that is not a number is dropped instead of being read as 0.
        const uint scheme = value.toUInt(&ok);
        if (!ok)
            return;
        if (scheme == 1)
            target_.setDark(true);
        else if (scheme == 2)
            target_.setDark(false);
        // 0 (no preference) keeps the fallback.
    } else if (ns == QLatin1String("org.gnome.desktop.interface") &&
               key == QLatin1String("enable-animations")) {
        // Inverted, as the setting says whether animations are on: true means motion is not
        // reduced. The duration factor below sets the same flag, so the later of the two to arrive
        // decides.
        target_.setReduceMotion(!value.toBool());
    } else if (ns == QLatin1String("org.kde.kdeglobals.KDE") &&
               key == QLatin1String("AnimationDurationFactor")) {
        bool ok = false;
        const double factor = value.toDouble(&ok);
        // Only a factor of zero or less asks for reduced motion; 0.5 merely means shorter
        // animations and sets the flag to false.
        if (ok)
            target_.setReduceMotion(factor <= 0.0);
    }
}

}  // namespace velnor::platform
