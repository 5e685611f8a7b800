/*
 * Builds process records from a pid, a ready list of eight such records, and the fake services a
 * table is constructed with. A test gets its own copy of the list, alters it as needed and lets
 * the table read it, then drives the table with synthetic mouse events. Memory, CPU time and start
 * time are computed from the pid, so they are the same on each run and differ between pids.
 */
#pragma once

// A process table on fixed samples, a theme and an icon cache, for the table and screen tests.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "engine/Stats.h"
#include "features/processes/view/AppIconCache.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

namespace velnor::test {

inline engine::ProcessRecord processRecord(int32_t pid, const QString& name, double cpu,
                                           bool mine = true) {
    engine::ProcessRecord r;
    r.pid = pid;
    r.name = name;
    r.cpuPercent = cpu;
    r.cpuTimeSeconds = pid * 1.75;
    // The cast comes before the multiplication: pid 2412 gives 7,236,000,000, which a 32-bit int
    // cannot hold.
    r.memoryBytes = uint64_t(pid) * 3'000'000;
    r.physFootprintBytes = uint64_t(pid) * 2'500'000;
    // Stays within 1 to 17 for a positive pid: 2412 % 17 is 15, so that process has 16 threads.
    r.threadCount = pid % 17 + 1;
    r.ownedByCurrentUser = mine;
    r.ownerUid = mine ? 1000 : 0;
    r.kind = engine::ProcessKind::intel;
    r.startTime = 1000 + uint64_t(pid);
    r.executablePath = QStringLiteral("/usr/bin/") + name;
    return r;
}

// A sample like a desktop's, busiest first.
inline std::vector<engine::ProcessRecord> desktopSample() {
    std::vector<engine::ProcessRecord> s = {
        processRecord(2412, QStringLiteral("firefox-esr"), 0.31),
        processRecord(1880, QStringLiteral("gnome-shell"), 0.12),
        processRecord(611, QStringLiteral("Xwayland"), 0.06, false),
        processRecord(3120, QStringLiteral("velnor"), 0.03),
        processRecord(1, QStringLiteral("systemd"), 0.004, false),
        processRecord(2290, QStringLiteral("pipewire"), 0.002),
        processRecord(845, QStringLiteral("NetworkManager"), 0.001, false),
        processRecord(2961, QStringLiteral("code"), 0.0),
    };
    // From here single records leave the pid formula; firefox-esr would otherwise have a footprint
    // of 6.03 GB. The indexes rely on the order of the list above: 0 is firefox-esr, 4 is systemd,
    // 6 is NetworkManager.
    s[0].physFootprintBytes = 2'400'000'000;
    s[0].memoryBytes = 2'900'000'000;
    s[1].physFootprintBytes = 820'000'000;
    s[0].openSockets = 42;
    s[0].diskBytesReadPerSec = 1'250'000;
    s[0].diskBytesWrittenPerSec = 18'000;
    s[0].totalDiskBytesRead = 912'000'000;
    s[0].totalDiskBytesWritten = 55'000'000;
    s[0].cpuTimeSeconds = 4211.5;
    s[4].executablePath = std::nullopt;
    s[6].executablePath = QStringLiteral(
        "/usr/sbin/a/very/long/path/that/does/not/fit/its/column/at/all/NetworkManager");
    return s;
}

// The services a table needs, on fakes.
struct TableRig {
    VirtualTime time;
    platform::MemoryUserDefaults defaults;
    FakeKeyValueStore shared;
    // Constructed from the three members above, so it must stay declared after them: members are
    // built in declaration order and destroyed in reverse.
    theme::ThemeService theme{defaults, shared, time, time};
    // Programs named "code" have a drawn icon; every other program has none.
    screens::AppIconCache icons{[](const QString& path, const std::optional<QString>&) {
        if (!path.endsWith(QLatin1String("/code")))
            return std::optional<QImage>(QImage());
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(QColor(0x2F, 0x80, 0xED));
        return std::optional<QImage>(image);
    }};
};

// Sends one mouse event to a widget, as the window system would.
inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos,
                      Qt::MouseButton button = Qt::LeftButton) {
    // The buttons still down after the event: none after a release, and none during a move, which
    // makes it a hover and not a drag.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    // Delivery finishes before sendEvent returns, so a test can check the effect on its next line
    // and the event can live on the stack.
    QApplication::sendEvent(widget, &event);
}

inline void click(QWidget* widget, QPoint pos) {
    sendMouse(widget, QEvent::MouseButtonPress, pos);
    sendMouse(widget, QEvent::MouseButtonRelease, pos);
}

}  // namespace velnor::test
