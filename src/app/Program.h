#pragma once

#include <QString>
#include <functional>
#include <memory>

class QDialog;

namespace velnor::platform {
class UserDefaults;
class Worker;
}  // namespace velnor::platform
namespace velnor::storage {
class SnapshotStream;
}

namespace velnor::ui {

class VelnorApp;

// What a test harness watches or replaces of the program; the program itself passes none.
struct ProgramHooks {
    // The message of a launch that found Velnor open elsewhere is on screen: a modal box that
    // stays until it is closed or a polite signal ends the program.
    std::function<void(QDialog& box, const QString& message)> messageShown;
    // The main window is shown; the app and its settings store are complete.
    std::function<void(VelnorApp& app, platform::UserDefaults& defaults)> started;
    // The app is built and its window not yet shown: a polite signal sent here comes during
    // start-up.
    std::function<void()> beforeWindow;
    // A later launch handed its activation to this instance.
    std::function<void()> activated;
    // Makes the worker of the sync folder's files in place of the program's own thread (one
    // that answers as slowly as a far network share, say).
    std::function<std::unique_ptr<platform::Worker>()> syncWorker;
};

// The velnor program: one instance per home folder, the desktop's services, the app and its
// window, and a clean quit on the system's polite signals. Returns the exit status.
int runProgram(int argc, char** argv, const ProgramHooks& hooks = {});

// The walk of the user's home folder on this machine: its folders and mount table, the system
// clock, on a thread lowered to background priority.
std::unique_ptr<storage::SnapshotStream> startMachineHomeWalk();

}  // namespace velnor::ui
