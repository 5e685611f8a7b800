// quit-with-work: the program's worker pool while the program ends, for the test that runs it as
// a child process: "quit-with-work completions" or "quit-with-work tables <applications folder>".
//
// First one piece of work ends while the application object is there, and its completion is
// delivered: "delivered before 1". Two more end with their completions still waiting, one whose
// work and one whose completion holds the last share of something that posts an event as it
// goes; then four pieces are held on the pool while the application object is destroyed.
// "completions": the work is let go, and once it has ended a new application object runs its
// event loop for what was posted: "delivered after <count>".
// "tables": the work is let go only when the program's end has destroyed its static objects; it
// then reads the tables the device facts and the installed applications are read with (the
// folder holds a desktop entry that reaches them), and "ended" follows once it has finished.
// Either way the exit status is 0 unless something went wrong; the sanitizers make a read of
// freed memory end it otherwise.

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QSemaphore>
#include <QThreadPool>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/ModelNames.h"
#include "platform/Clock.h"
#include "platform/InstalledApps.h"

using namespace velnor;

namespace {

constexpr int kHeld = 4;

// Made once and never destroyed: the work still uses them after the program's end has begun.
struct Held {
    QThreadPool pool;
    QSemaphore started;
    QSemaphore go;
    platform::AppSearchPaths tables;
    int delivered = 0;
};
Held& held() {
    static auto* h = new Held;
    return *h;
}

void say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

// What a device-facts read and an installed-applications read look up.
void readTables() {
    if (engine::lookupModelName(QStringLiteral("Mac16,10")) !=
        QStringLiteral("Mac mini (M4, 2024)"))
        std::abort();
    if (platform::buildInstalledAppIndex(held().tables).entries().size() != 1)
        std::abort();
}

// Runs once the program's end has destroyed everything made after it was registered.
extern "C" void letTheWorkEnd() {
    held().go.release(kHeld);
    held().pool.waitForDone();
    say("ended");
}

}  // namespace

int main(int argc, char** argv) {
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const bool tables = mode == "tables" && argc > 2;
    if (!tables && mode != "completions")
        return 2;
    auto* app = new QCoreApplication(argc, argv);
    Held& h = held();
    h.pool.setMaxThreadCount(kHeld);
    h.pool.setExpiryTimeout(-1);
    platform::ThreadPoolWorker worker(h.pool);
    auto* context = new QObject;

    if (tables) {
        // Qt's own tables for folders and files are made before the end is watched, with an
        // entry that reaches none of the program's.
        const QString plain = QDir(QString::fromLocal8Bit(argv[2])).filePath("plain");
        h.tables.applicationDirs = {plain};
        platform::buildInstalledAppIndex(h.tables);
        h.tables.applicationDirs = {QDir(QString::fromLocal8Bit(argv[2])).filePath("launched")};
        h.tables.path = {QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
        std::atexit(letTheWorkEnd);
    }

    bool ended = false;
    worker.run([] {}, context, [&ended] { ended = true; });
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    say("delivered before 1");

    // Work that holds the last share of something that posts an event as it goes (a sampler
    // closing its socket), ended with its completion still waiting when the application object
    // is destroyed.
    struct PostsWhenGone {
        QObject* to;
        ~PostsWhenGone() {
            QMetaObject::invokeMethod(
                to, [] {}, Qt::QueuedConnection);
        }
    };
    worker.run([share = std::make_shared<PostsWhenGone>(PostsWhenGone{context})] {}, context,
               [] { ++held().delivered; });
    // And work whose completion holds the last share of such a thing, waiting as well.
    worker.run(
        [] {}, context,
        [share = std::make_shared<PostsWhenGone>(PostsWhenGone{context})] { ++held().delivered; });
    h.pool.waitForDone();

    for (int i = 0; i < kHeld; ++i) {
        worker.run(
            [tables] {
                if (tables)
                    readTables();
                held().started.release();
                held().go.acquire();
                if (tables)
                    readTables();
            },
            context, [] { ++held().delivered; });
    }
    h.started.acquire(kHeld);
    delete app;
    if (tables)
        return 0;

    h.go.release(kHeld);
    h.pool.waitForDone();
    QCoreApplication again(argc, argv);
    QCoreApplication::processEvents();
    std::printf("delivered after %d\n", h.delivered);
    std::fflush(stdout);
    return 0;
}
