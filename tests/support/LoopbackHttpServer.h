#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "support/EventLoop.h"

class QTcpSocket;

namespace velnor::test {

// An HTTP/1.1 server on 127.0.0.1 for network tests. Each path gets a scripted reply (status,
// headers, body and how the body is delivered); every request is recorded. One request per
// connection: the server closes the connection after each reply. It may be moved to a thread
// of its own (benchmarks); it is then deleted there, with deleteLater().
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    // How the body leaves the server.
    enum class Delivery {
        whole,  // at once
        slow,   // in chunks of `chunkBytes`, one every `chunkInterval`
        stall,  // `cutAt` bytes, then nothing more while the connection stays open
        drop,   // `cutAt` bytes, then the connection is closed
        reset,  // `cutAt` bytes, then the connection is reset
    };

    struct Reply {
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers{};
        QByteArray body{};
        // A body made on the fly instead of `body`: `generatedSize` bytes, `fill` writes the
        // bytes at `offset` into `out`. Keeps large bodies out of memory.
        qint64 generatedSize = -1;
        std::function<void(qint64 offset, char* out, qint64 size)> fill{};
        // The Content-Length header: the body's size unless given; none when `sendLength` is
        // false (the body then ends when the connection closes).
        bool sendLength = true;
        qint64 declaredLength = -1;
        Delivery delivery = Delivery::whole;
        qint64 cutAt = 0;
        qint64 chunkBytes = 16;
        std::chrono::milliseconds chunkInterval{20};
        // Time before the status line is sent.
        std::chrono::milliseconds delay{0};
        // Sent verbatim instead of an HTTP answer when not empty.
        QByteArray raw{};

        Reply& header(QByteArray name, QByteArray value) {
            headers.append({std::move(name), std::move(value)});
            return *this;
        }
    };

    struct Request {
        QByteArray method;
        QByteArray target;  // as sent: path and query
        QString path;
        QUrlQuery query;
        QHash<QByteArray, QByteArray> headers;  // lower-case names
        QByteArray body;
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    quint16 port() const { return server_.serverPort(); }
    // http://127.0.0.1:<port><path>
    QUrl url(const QString& path = {}) const;
    QString root() const { return url().toString(); }

    // The reply for requests to `path` (without the query). Unknown paths get 404.
    void setReply(const QString& path, Reply reply) { replies_.insert(path, std::move(reply)); }
    // A reply with this status and body, JSON when the body is not empty.
    static Reply json(const QByteArray& body, int status = 200);
    static Reply redirect(int status, const QString& location);

    const std::vector<Request>& requests() const { return requests_; }
    int requestCount(const QString& path) const;
    int connections() const { return connections_; }
    // Connections the server has not closed yet.
    int openConnections() const { return int(open_.size()); }
    // Runs the event loop until `count` requests in all have been received.
    bool waitForRequests(size_t count, int ms = 5000) {
        return processEventsUntil([&] { return requests_.size() >= count; }, ms);
    }

private:
    struct Connection;
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Reply& reply);
    void pump(QTcpSocket* socket);

    QTcpServer server_{this};  // a child, so the server can be moved to a thread of its own
    QHash<QString, Reply> replies_;
    std::vector<Request> requests_;
    QHash<QTcpSocket*, Connection*> open_;
    int connections_ = 0;
};

}  // namespace velnor::test
