#include "platform/AppIdentity.h"

namespace velnor::platform {

QString appIdentifier() {
    return QStringLiteral(VELNOR_APP_ID);
}

QString appName() {
    return QStringLiteral("velnor");
}

QString appVersion() {
    return QStringLiteral(VELNOR_VERSION);
}

}  // namespace velnor::platform
