#pragma once

#include <QApplication>

namespace velnor::bench {

// Widgets need a QApplication; benchmarks of other parts may already have made a plain
// QCoreApplication in this process, in which case the widget benchmarks must run on their own
// (nullptr here).
inline QApplication* guiApp() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    if (QCoreApplication::instance())
        return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "velnor-bench";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: destroying it among the exit handlers, after Qt's own
    // globals are gone, crashes.
    static auto* app = new QApplication(argc, argv);
    return app;
}

}  // namespace velnor::bench
