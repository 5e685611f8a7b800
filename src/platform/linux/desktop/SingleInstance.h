#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace velnor::platform {

// One instance per user. The first launch holds a lock file in the user's runtime folder and
// listens on a local socket beside it; a later launch finds the lock held, asks the first to
// show its window through the socket and quits. A lock left by an instance that crashed (its
// process is gone) is taken over.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // An empty folder means the user's runtime folder.
    explicit SingleInstance(const QString& folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one instance (also when no lock can be taken at all: running
    // beats refusing to start). False when another instance runs: it was asked to show itself.
    bool claim();

    QString lockPath() const { return folder_ + QStringLiteral("/velnor.lock"); }
    QString socketPath() const { return folder_ + QStringLiteral("/velnor.socket"); }

signals:
    // A later launch asked this instance to show its window.
    void activationRequested();

private:
    void listen();
    bool askOtherToShow();

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace velnor::platform
