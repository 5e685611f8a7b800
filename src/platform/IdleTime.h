#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace velnor::platform {

// Seconds since the user last touched the keyboard or a pointing device, as the desktop
// reports it. The answer may take a moment (it comes from another process), so it is delivered
// through a callback.
class IdleTime {
public:
    using Answer = std::function<void(std::optional<double>)>;
    virtual ~IdleTime() = default;

    // Calls `done` exactly once, on the context's thread, with the idle seconds or nothing when
    // the desktop cannot tell. `done` is dropped when `context` is destroyed before the answer.
    // It may be called before query() returns.
    virtual void query(QObject* context, Answer done) = 0;
};

// For sessions without a desktop: never knows the idle time, answers at once.
class NoIdleTime final : public IdleTime {
public:
    void query(QObject* context, Answer done) override {
        if (context)
            done(std::nullopt);
    }
};

}  // namespace velnor::platform
