#pragma once

#include <QString>

namespace velnor::platform {

// One immediate desktop notification. The body is plain text; the notifier takes care of any
// markup the desktop would read in it.
struct Notification {
    QString identifier;
    QString title;
    QString body;
    bool defaultSound = true;
};

// Hands notifications to the desktop and forgets them: delivery failures are not reported.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify(const Notification& notification) = 0;
    // Asks the desktop for permission to notify, when it has such a thing; the answer is not used.
    virtual void requestAuthorization() = 0;
};

}  // namespace velnor::platform
