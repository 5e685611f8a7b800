/*
 * Reads the stored identifier first and makes a new one only when that text is empty, writing it
 * back so that later calls can find it.
 */
#include "platform/DeviceIdentity.h"

#include <QUuid>

#include "platform/UserDefaults.h"

namespace velnor::platform {

QString persistentDeviceID(UserDefaults& defaults) {
    const QString key = QLatin1String(kDeviceIDKey);
    const QString stored = defaults.stringValue(key);
    if (!stored.isEmpty())
        return stored;
    const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    defaults.setValue(key, fresh);
    return fresh;
}

}  // namespace velnor::platform
