/*
 * Collects Qt warnings by installing a message handler for an object's lifetime. The handler is a
 * static function, so it finds the log through a static pointer; one mutex guards that pointer and
 * the lines. Logs must not overlap, because the destructor resets the pointer to null.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

namespace velnor::test {

// The warnings logged (qWarning) while it lives, on any thread; other messages go on to the
// handler that was there before.
class WarningLog {
public:
    WarningLog() {
        // Held across the installation, so a message arriving at once on another thread waits
        // until `previous_` is set.
        QMutexLocker lock(&mutex());
        current() = this;
        previous_ = qInstallMessageHandler(&handle);
    }
    ~WarningLog() {
        QMutexLocker lock(&mutex());
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    QStringList lines() const {
        QMutexLocker lock(&mutex());
        return lines_;
    }
    // The lines that contain `text`.
    QStringList linesWith(const QString& text) const { return lines().filter(text); }
    void clear() {
        QMutexLocker lock(&mutex());
        lines_.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        QtMessageHandler previous = nullptr;
        {
            QMutexLocker lock(&mutex());
            if (current() && type == QtWarningMsg) {
                current()->lines_ << text;
                return;
            }
            previous = current() ? current()->previous_ : nullptr;
        }
        // Called with the mutex released: it is not recursive, and a handler that logs would
        // deadlock.
        if (previous)
            previous(type, context, text);
    }
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static WarningLog*& current() {
        static WarningLog* log = nullptr;
        return log;
    }

    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};

}  // namespace velnor::test
