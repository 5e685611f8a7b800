#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

#include "remote/RemoteDevice.h"

namespace velnor::remote {

// A device the user took off the device list, as it was named when it was removed.
struct BlockedDevice {
    QString id;
    QString name;
    QString modelName;
    QString sfSymbol;

    bool operator==(const BlockedDevice&) const = default;
};

inline QString deviceKey(const BlockedDevice& entry) {
    return deviceKey(entry.name, entry.modelName);
}

// The stored form of a removed-device list: a compact JSON array of objects whose members are
// "id", "name", "modelName" and "sfSymbol", in that order.
QByteArray encodeBlockedDevices(const QList<BlockedDevice>& devices);
// The list in stored bytes; nothing unless every entry has all four members as texts (other
// members are ignored).
std::optional<QList<BlockedDevice>> decodeBlockedDevices(const QByteArray& json);

}  // namespace velnor::remote

Q_DECLARE_METATYPE(velnor::remote::BlockedDevice)
