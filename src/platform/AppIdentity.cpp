#include "platform/AppIdentity.h"

namespace velnor::platform {

QString appIdentifier() { return QStringLiteral("app.velnor.Velnor"); }

QString appVersion() { return QStringLiteral(VELNOR_VERSION); }

} // namespace velnor::platform
