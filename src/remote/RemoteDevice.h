#pragma once

#include <QList>
#include <QString>

namespace velnor::remote {

// One of the user's other devices as the remote-sync service lists it.
struct RemoteDevice {
    QString id;
    QString name;

    bool operator==(const RemoteDevice&) const = default;
};

}  // namespace velnor::remote
