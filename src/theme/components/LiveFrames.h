#pragma once

#include <QObject>
#include <functional>

namespace velnor::ui {

// A client of the shared live frame clock that is not a spring: while started, `frame` runs on
// every frame of the clock the live gauges move on (kLiveFrameMs apart), on the same frames as
// they do. The clock's timer runs only while a gauge moves or a ticker is started.
class LiveFrameTicker final : public QObject {
    Q_OBJECT
public:
    explicit LiveFrameTicker(std::function<void()> frame, QObject* parent = nullptr);
    ~LiveFrameTicker() override;

    void start();
    void stop();
    bool isActive() const { return active_; }

private:
    friend class LiveFrameClock;
    std::function<void()> frame_;
    bool active_ = false;
};

}  // namespace velnor::ui
