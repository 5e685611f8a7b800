#pragma once

#include <QObject>

namespace velnor::platform {
class Clock;
}

namespace velnor::ui {

class VelnorApp;

// For start-up measurements: when the environment variable VELNOR_REPORT_FIRST_FRAME is set,
// writes one line to standard error when the main window has painted its first frame, and one
// when it has painted the first frame after the first sampling pass (the first with figures in
// it), each with `clock`'s monotonic reading in nanoseconds (the app passes the continuous clock,
// CLOCK_BOOTTIME):
//
//   velnor: first frame at 12345678901 ns
//   velnor: first frame with figures at 12345698765 ns
//
// A launcher that reads the same clock just before it starts the program gets the time from exec
// to each frame. Without the variable nothing is watched.
void reportFirstFrameWhenAsked(VelnorApp& app, const platform::Clock& clock);

// The watcher behind it: an application-wide filter of paint events, gone after the second line.
class FirstFrameReport final : public QObject {
    Q_OBJECT
public:
    FirstFrameReport(VelnorApp& app, const platform::Clock& clock);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report(const char* what);

    VelnorApp& app_;
    const platform::Clock& clock_;
    bool passed_ = false;
    bool firstPainted_ = false;
    bool pending_ = false;
};

}  // namespace velnor::ui
