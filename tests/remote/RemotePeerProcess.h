#pragma once

// A remote-peer process for the multi-process tests: started on a folder, read line by line
// with a deadline, and ended by its process id when the test ends (passed or failed).

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <functional>
#include <optional>

namespace velnor::test {

class RemotePeerProcess {
public:
    struct Options {
        QString folder;
        QString config;
        QString id;
        QString name;
        QString model = QStringLiteral("Test Model");
        QString figures;
        // Another program in place of the peer (to test this reader itself).
        QString program = {};
        QStringList arguments = {};
    };

    explicit RemotePeerProcess(const Options& o) : id_(o.id) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), o.config + QStringLiteral("/xdg-config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), o.config + QStringLiteral("/xdg-data"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        if (!o.program.isEmpty())
            process_.start(o.program, o.arguments);
        else
            process_.start(QStringLiteral(VELNOR_REMOTE_PEER),
                           {"--folder", o.folder, "--config", o.config, "--id", o.id, "--name",
                            o.name, "--model", o.model, "--figures", o.figures});
        started_ = process_.waitForStarted(5000);
    }
    ~RemotePeerProcess() { end(); }
    RemotePeerProcess(const RemotePeerProcess&) = delete;
    RemotePeerProcess& operator=(const RemotePeerProcess&) = delete;

    bool started() const { return started_; }
    const QString& id() const { return id_; }
    qint64 pid() const { return process_.processId(); }

    void send(const QByteArray& command) {
        process_.write(command + '\n');
        process_.waitForBytesWritten(1000);
    }

    // The first line from now on that `match` accepts, read until `deadline`. A line that is not
    // a JSON object fails the test with that line.
    std::optional<QJsonObject> waitFor(const std::function<bool(const QJsonObject&)>& match,
                                       const QDeadlineTimer& deadline) {
        for (;;) {
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine().trimmed();
                if (line.isEmpty())
                    continue;
                QJsonParseError error;
                const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
                if (error.error != QJsonParseError::NoError || !doc.isObject()) {
                    ADD_FAILURE() << "peer " << id_.toStdString()
                                  << " printed a line that is not JSON: " << line.toStdString();
                    return std::nullopt;
                }
                lines_.append(QString::fromUtf8(line));
                if (match(doc.object()))
                    return doc.object();
            }
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return std::nullopt;
            process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }

    // Everything read so far (for failure messages).
    std::string transcript() {
        stderr_ += process_.readAllStandardError();
        return (lines_.join('\n') + '\n' + QString::fromUtf8(stderr_)).toStdString();
    }

    // Quits politely, then ends it by its process id.
    void end() {
        if (process_.state() == QProcess::NotRunning)
            return;
        send("quit");
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    int exitCode() const { return process_.exitCode(); }

    // Matchers of the peer's lines.
    static std::function<bool(const QJsonObject&)> event(const QString& name) {
        return [name](const QJsonObject& o) { return o.value("event").toString() == name; };
    }
    static std::function<bool(const QJsonObject&)> lists(const QString& id, bool listed) {
        return [id, listed](const QJsonObject& o) {
            if (o.value("event").toString() != u"devices")
                return false;
            bool found = false;
            for (const QJsonValue d : o.value("devices").toArray())
                found = found || d.toObject().value("id").toString() == id;
            return found == listed;
        };
    }
    static std::function<bool(const QJsonObject&)> polled(const QString& id, double cpu) {
        return [id, cpu](const QJsonObject& o) {
            return o.value("event").toString() == u"stats" && o.value("id").toString() == id &&
                   o.value("cpu").toDouble() == cpu && o.value("online").toBool();
        };
    }

private:
    QString id_;
    QProcess process_;
    QByteArray stderr_;
    bool started_ = false;
    QStringList lines_;
};

}  // namespace velnor::test
