/*
 * Times the main window's first paints by filtering the application's events. A finished sampling
 * pass sets a flag; a paint inside the main window copies that flag and queues the report for a
 * later turn of the event loop. The report of a paint that came after a pass ends the watch.
 */
#include "app/FirstFrameReport.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>

#include "app/MainWindow.h"
#include "app/VelnorApp.h"
#include "engine/SystemMonitor.h"
#include "platform/Clock.h"

namespace velnor::ui {

void reportFirstFrameWhenAsked(VelnorApp& app, const platform::Clock& clock) {
    // An empty value counts as not set.
    if (qEnvironmentVariableIsEmpty("VELNOR_REPORT_FIRST_FRAME"))
        return;
    // The application object owns the watcher as its QObject parent, so no pointer is kept here.
    new FirstFrameReport(app, clock);
}

FirstFrameReport::FirstFrameReport(VelnorApp& app, const platform::Clock& clock)
    : QObject(&app), app_(app), clock_(clock) {
    connect(&app_.monitor(), &engine::SystemMonitor::passFinished, this,
            [this] { passed_ = true; });
    qApp->installEventFilter(this);
}

bool FirstFrameReport::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || pending_ || !watched->isWidgetType())
        return false;
    MainWindow* window = app_.mainWindow();
    if (!window || static_cast<QWidget*>(watched)->window() != window)
        return false;
    // The paint events of one frame come together; the frame is on its way to the display once
    // the event loop turns again.
    const bool withFigures = passed_;
    pending_ = true;
    // The flag was copied at paint time: a pass that finishes between the paint and this call does
    // not count, as its figures were not in that frame. If a pass was over before the very first
    // paint, both lines are written in one call.
    QMetaObject::invokeMethod(
        this,
        [this, withFigures] {
            pending_ = false;
            if (!firstPainted_) {
                firstPainted_ = true;
                report("first frame");
            }
            if (withFigures) {
                report("first frame with figures");
                qApp->removeEventFilter(this);
                deleteLater();
            }
        },
        Qt::QueuedConnection);
    return false;
}

void FirstFrameReport::report(const char* what) {
    const auto ns = clock_.monotonic().count();
    std::fprintf(stderr, "velnor: %s at %lld ns\n", what, static_cast<long long>(ns));
    std::fflush(stderr);
}

}  // namespace velnor::ui
