#include "platform/AppIdentity.h"

namespace velnor::platform {

QString appIdentifier() {
    return QStringLiteral(VELNOR_APP_ID);
}

QString appVersion() {
    return QStringLiteral(VELNOR_VERSION);
}

}  // namespace velnor::platform
