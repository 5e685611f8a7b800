#pragma once

// Reading what an inotify descriptor reports.

#include <sys/inotify.h>
#include <unistd.h>

namespace velnor::platform {

// Hands every report waiting on the non-blocking inotify descriptor `fd` to `onEvent`, in the
// order the kernel wrote them, until none is left.
template <typename OnEvent>
void readInotifyEvents(int fd, OnEvent&& onEvent) {
    alignas(struct inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            onEvent(*event);
        }
    }
}

}  // namespace velnor::platform
