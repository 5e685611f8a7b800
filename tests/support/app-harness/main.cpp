// app-harness: the velnor program itself, for tests that run it as a child process and talk to
// it: the same start-up, single instance, window and quit, with lines on standard output for
// what happened and commands on standard input.
//
// Standard output: "shown" (the main window is being mapped), "started" (the main window is
// shown and the program is ready for commands), "activated" (a later launch handed over),
// "message <text>" (a launch that found Velnor open elsewhere shows its message box) and "done"
// after each command.
// Standard input, one command a line: "set <key> <value>" writes a setting; "share <key>
// <value>" writes an entry of the shared store, which the store writes out half a second later;
// "sample" answers "sampled" after the next pass of the samplers; "show remote" opens the
// Remote Monitor; "text <name> <words…>" answers "text <what it shows>" once the window's text
// widget of that object name shows the words (underscores stand for spaces);
// "ok" closes the message box.
// With VELNOR_HARNESS_SYNC_LATENCY_MS set, every piece of work on the sync folder's files starts
// that many milliseconds late, as on a slow network share. With VELNOR_HARNESS_SIGNAL_AT_START set
// to a signal's number, the program sends itself that signal once the app is built, before its
// window is shown; with VELNOR_HARNESS_SIGNAL_IN_BUILD, from inside the window's build, as its
// first child is added.

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QJsonValue>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <thread>
#include <utility>

#include "app/AppServices.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/RootView.h"
#include "app/VelnorApp.h"
#include "engine/SystemMonitor.h"
#include "kit/HardwareWidgets.h"
#include "platform/KeyValueStore.h"
#include "platform/SerialWorker.h"
#include "platform/UserDefaults.h"

using namespace velnor;

namespace {

// The program's own worker thread, each piece of work waiting `latency` there first.
class SlowWorker final : public platform::Worker {
public:
    explicit SlowWorker(std::chrono::milliseconds latency) : latency_(latency) {}
    void run(std::function<void()> work, QObject* context, std::function<void()> done) override {
        inner_.run(
            [work = std::move(work), latency = latency_] {
                std::this_thread::sleep_for(latency);
                work();
            },
            context, std::move(done));
    }

private:
    platform::SerialWorker inner_;
    std::chrono::milliseconds latency_;
};

void say(const QString& line) {
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

// Watches the main window through the whole program: says "shown" whenever it is about to be
// mapped, and sends `signal` (when not 0) once, from inside its build.
class WindowWatch final : public QObject {
public:
    WindowWatch(int signal, QObject* parent) : QObject(parent), signal_(signal) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!qobject_cast<ui::MainWindow*>(watched))
            return false;
        if (event->type() == QEvent::Show)
            say(QStringLiteral("shown"));
        if (event->type() == QEvent::ChildAdded && signal_ != 0)
            ::raise(std::exchange(signal_, 0));
        return false;
    }

private:
    int signal_;
};

void run(const QByteArray& line, ui::VelnorApp& app, platform::UserDefaults& defaults) {
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() == 1 && parts[0] == "sample") {
        auto* once = new QObject(&app);
        QObject::connect(&app.monitor(), &engine::SystemMonitor::passFinished, once, [once] {
            say(QStringLiteral("sampled"));
            once->deleteLater();
        });
        say(QStringLiteral("done"));
        return;
    }
    if (parts.size() == 3 && parts[0] == "text") {
        // Looked at on every pass of the window's own event loop until the words are there.
        const QString name = QString::fromUtf8(parts[1]);
        const QString words = QString::fromUtf8(parts[2]).replace(u'_', u' ');
        auto* look = new QTimer(&app);
        QObject::connect(look, &QTimer::timeout, &app, [look, name, words, app = &app] {
            ui::MainWindow* window = app->mainWindow();
            const auto* text = window ? window->findChild<ui::hw::TextLine*>(name) : nullptr;
            if (!text || !text->text().contains(words))
                return;
            say(QStringLiteral("text ") + text->text());
            look->deleteLater();
        });
        look->start(50);
        return;
    }
    if (parts.size() == 2 && parts[0] == "show" && parts[1] == "remote") {
        if (ui::MainWindow* window = app.mainWindow())
            window->rootView()->contentView()->setSelection(ui::Section::remoteDevice);
        say(QStringLiteral("done"));
        return;
    }
    if (parts.size() != 3)
        return;
    const QString key = QString::fromUtf8(parts[1]);
    const QString value = QString::fromUtf8(parts[2]);
    if (parts[0] == "set")
        defaults.setValue(key, value);
    else if (parts[0] == "share")
        app.services().shared.setValue(key, QJsonValue(value));
    say(QStringLiteral("done"));
}

}  // namespace

int main(int argc, char** argv) {
    QByteArray pending;
    ui::ProgramHooks hooks;
    hooks.messageShown = [](QDialog& box, const QString& text) {
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &box);
        QObject::connect(input, &QSocketNotifier::activated, &box, [input, &box] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                input->setEnabled(false);
            else if (QByteArray(buffer, n).trimmed() == "ok")
                box.accept();
        });
        say(QStringLiteral("message ") + text);
    };
    hooks.activated = [] { say(QStringLiteral("activated")); };
    if (const int latency = qEnvironmentVariableIntValue("VELNOR_HARNESS_SYNC_LATENCY_MS");
        latency > 0) {
        hooks.syncWorker = [latency] {
            return std::make_unique<SlowWorker>(std::chrono::milliseconds(latency));
        };
    }
    hooks.beforeWindow = [] {
        const int inBuild = qEnvironmentVariableIntValue("VELNOR_HARNESS_SIGNAL_IN_BUILD");
        qApp->installEventFilter(new WindowWatch(inBuild, qApp));
        if (const int signal = qEnvironmentVariableIntValue("VELNOR_HARNESS_SIGNAL_AT_START");
            signal > 0)
            ::raise(signal);
    };
    hooks.started = [&pending](ui::VelnorApp& app, platform::UserDefaults& defaults) {
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(input, &QSocketNotifier::activated, &app,
                         [&pending, input, app = &app, defaults = &defaults] {
                             char buffer[4096];
                             const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                             if (n <= 0) {
                                 input->setEnabled(false);
                                 return;
                             }
                             pending.append(buffer, n);
                             for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
                                 run(pending.left(end), *app, *defaults);
                                 pending.remove(0, end + 1);
                             }
                         });
        say(QStringLiteral("started"));
    };
    return ui::runProgram(argc, argv, hooks);
}
