/*
 * Plays scripted replies to HTTP clients, driven by socket signals on the event loop. Bytes gather
 * in read() until a request is complete; it is recorded, its reply is looked up by path, and
 * answer() queues the head and sets how much of the body may go out. pump() then writes up to that
 * limit and ends the connection as the delivery mode asks. State per connection sits in `open_`
 * until the socket disconnects, so each step looks it up again and gives up when it is gone.
 */
#include "support/LoopbackHttpServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include <sys/socket.h>

namespace velnor::test {

namespace {

// Tested before each piece is added, so the queue can pass this mark by up to one piece.
constexpr qint64 kWriteAhead = 1 << 20;  // bytes queued on a socket before waiting for it
constexpr qint64 kPiece = 64 * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace

struct LoopbackHttpServer::Connection {
    QByteArray received;
    bool answered = false;
    Reply reply;
    qint64 size = 0;   // body bytes in all
    qint64 sent = 0;   // body bytes queued on the socket
    // Raised by answer() or the slow timer; pump() writes up to it and no further.
    qint64 limit = 0;  // body bytes that may be sent so far
    QTimer* slowTimer = nullptr;
    bool finished = false;
};

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent) {
    // No port is given, so the system picks a free one, which url() reads back.
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            open_.insert(socket, new Connection);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pump(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // Taken out of the table first, so a delayed answer or a timer tick that still
                // comes finds no entry. The socket is emitting this signal, hence deleteLater().
                delete open_.take(socket);
                socket->deleteLater();
            });
        }
    });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        // Disconnected before abort(), whose `disconnected` signal would otherwise run the handler
        // above, changing `open_` during the loop and deleting the same Connection twice.
        it.key()->disconnect(this);
        it.key()->abort();
        delete it.value();
    }
    open_.clear();
}

QUrl LoopbackHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

LoopbackHttpServer::Reply LoopbackHttpServer::json(const QByteArray& body, int status) {
    Reply reply;
    reply.status = status;
    reply.body = body;
    if (!body.isEmpty())
        reply.header("Content-Type", "application/json");
    return reply;
}

LoopbackHttpServer::Reply LoopbackHttpServer::redirect(int status, const QString& location) {
    Reply reply;
    reply.status = status;
    reply.header("Location", location.toUtf8());
    return reply;
}

int LoopbackHttpServer::requestCount(const QString& path) const {
    return int(std::count_if(requests_.begin(), requests_.end(),
                             [&](const Request& r) { return r.path == path; }));
}

void LoopbackHttpServer::read(QTcpSocket* socket) {
    Connection* c = open_.value(socket);
    if (!c || c->answered)
        return;
    // A request may arrive in several parts; each call adds to the buffer and parses again from
    // its start.
    c->received += socket->readAll();
    const qsizetype end = c->received.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    Request r;
    const QList<QByteArray> lines = c->received.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    r.method = requestLine.value(0);
    r.target = requestLine.value(1);
    const QUrl target(QString::fromLatin1(r.target));
    r.path = target.path();
    r.query = QUrlQuery(target);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            r.headers.insert(lines[i].left(colon).trimmed().toLower(),
                             lines[i].mid(colon + 1).trimmed());
    }
    // Zero when the header is missing. With the blank line at offset 100 and a length of 20, 124
    // bytes must be there before the request counts.
    const qint64 length = r.headers.value("content-length").toLongLong();
    if (c->received.size() < end + 4 + length)
        return;
    r.body = c->received.mid(end + 4, length);
    c->answered = true;
    requests_.push_back(r);

    Reply reply = replies_.value(r.path, Reply{.status = 404});
    if (reply.delay.count() > 0) {
        // The socket is the timer's context: once it is destroyed, the answer is dropped.
        QTimer::singleShot(reply.delay, socket, [this, socket, reply] { answer(socket, reply); });
        return;
    }
    answer(socket, reply);
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const Reply& reply) {
    Connection* c = open_.value(socket);
    if (!c)
        return;
    if (!reply.raw.isEmpty()) {
        socket->write(reply.raw);
        socket->disconnectFromHost();
        return;
    }
    c->reply = reply;
    // A generated size of 0 still counts as generated; only a negative one selects `body`.
    c->size = reply.generatedSize >= 0 ? reply.generatedSize : reply.body.size();
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (reply.sendLength)
        head += "Content-Length: " +
                QByteArray::number(reply.declaredLength >= 0 ? reply.declaredLength : c->size) +
                "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);

    switch (reply.delivery) {
        case Delivery::whole:
            c->limit = c->size;
            break;
        case Delivery::slow:
            // Nothing goes out before the first tick. A body of 40 bytes in chunks of 16 gets the
            // limits 16, 32 and 40.
            c->limit = 0;
            c->slowTimer = new QTimer(socket);
            c->slowTimer->setInterval(reply.chunkInterval);
            connect(c->slowTimer, &QTimer::timeout, this, [this, socket] {
                if (Connection* conn = open_.value(socket)) {
                    conn->limit = std::min(conn->size, conn->limit + conn->reply.chunkBytes);
                    pump(socket);
                }
            });
            c->slowTimer->start();
            break;
        case Delivery::stall:
        case Delivery::drop:
        case Delivery::reset:
            c->limit = std::min(c->size, reply.cutAt);
            break;
    }
    pump(socket);
}

// Safe to call again at any point of the reply: it resumes from `sent`, and `finished` keeps the
// ending from running twice.
void LoopbackHttpServer::pump(QTcpSocket* socket) {
    Connection* c = open_.value(socket);
    if (!c || !c->answered || c->finished)
        return;
    while (c->sent < c->limit && socket->bytesToWrite() < kWriteAhead) {
        // With 65536 bytes sent and a limit of 100000, the last piece is 34464 bytes.
        const qint64 n = std::min(kPiece, c->limit - c->sent);
        if (c->reply.generatedSize >= 0) {
            QByteArray piece(n, Qt::Uninitialized);
            c->reply.fill(c->sent, piece.data(), n);
            socket->write(piece);
        } else {
            socket->write(c->reply.body.constData() + c->sent, n);
        }
        c->sent += n;
    }
    // The queue is full; `bytesWritten` calls back here once some of it has gone.
    if (c->sent < c->limit)
        return;
    const Delivery delivery = c->reply.delivery;
    const bool complete = c->sent >= c->size;
    // A stalled reply stays open for good, a slow one until the timer has raised the limit to the
    // full size.
    if (delivery == Delivery::stall || (delivery == Delivery::slow && !complete))
        return;
    if (delivery == Delivery::reset) {
        // abort() throws away what is still queued, so the cut body has to leave the queue before
        // it; `bytesWritten` leads back here.
        if (socket->bytesToWrite() > 0)
            return;  // sent first, then reset
        c->finished = true;
        // Linger of zero: closing sends a reset instead of an orderly end.
        const linger hard{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        // This emits `disconnected` at once and its handler deletes `c`, which must not be used
        // afterwards.
        socket->abort();
        return;
    }
    c->finished = true;
    if (c->slowTimer)
        c->slowTimer->stop();
    // Closes only after the queued bytes are written, so a dropped reply still delivers its
    // `cutAt` bytes.
    socket->disconnectFromHost();
}

}  // namespace velnor::test
