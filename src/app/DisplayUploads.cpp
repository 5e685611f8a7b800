/*
 * Turns off the shared-memory uploads of Qt's xcb platform plugin through the process environment.
 */
#include "app/DisplayUploads.h"

#include <QByteArray>
#include <QtGlobal>

namespace velnor::ui {

void sendFramesWithoutRoundTrips() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

}  // namespace velnor::ui
