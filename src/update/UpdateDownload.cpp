/*
 * Downloads an update archive on a worker thread and holds the helpers that choose its folder and
 * file name. start() creates the thread and a Transfer that lives on it; the body then goes from
 * the reply through a fixed buffer into both a new file and a SHA-256 digest. Progress and the
 * result come back as queued calls on the owner's thread, so neither side needs a lock. Success
 * and failure both end in finish(), which sets done_, and callbacks arriving later test that flag
 * and return. The updates folder has to exist beforehand, because the transfer itself creates no
 * directory.
 */
#include "update/UpdateDownload.h"

#include <openssl/evp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <vector>

#include "update/VendorServer.h"

namespace velnor::update {

// ---- Errors ----

QString DownloadError::message() const {
    switch (kind) {
        case Kind::httpStatus:
            return QStringLiteral("The download failed (HTTP %1).").arg(status);
        case Kind::badResponse:
            return QStringLiteral("The server returned an unexpected response.");
        case Kind::checksumMismatch:
            return QStringLiteral(
                "The downloaded file failed its integrity check (SHA-256 mismatch). Please try "
                "again.");
        case Kind::cantWrite:
            return QStringLiteral("Couldn't save the update file.");
    }
    return {};
}

QString UpdateDownload::Result::message() const {
    if (error)
        return error->message();
    return QStringLiteral("Download failed. ") + failure;
}

// ---- The updates folder and file names ----

std::optional<QString> prepareUpdatesDirectory(const QString& appDataFolder,
                                               const QString& applicationFolder, QString* error) {
    if (appDataFolder.isEmpty()) {
        if (error)
            *error = QStringLiteral("The app data folder could not be found.");
        return std::nullopt;
    }
    // The path comes back even when the contents were kept, so mkpath() either recreates the
    // folder or finds it present. The isDir() test confirms that a folder, not some other entry,
    // ends up at that name.
    const QString folder = clearUpdatesDirectory(appDataFolder, applicationFolder);
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        if (error)
            *error = QStringLiteral("The folder \"%1\" could not be created.").arg(folder);
        return std::nullopt;
    }
    return folder;
}

QString clearUpdatesDirectory(const QString& appDataFolder, const QString& applicationFolder) {
    if (appDataFolder.isEmpty())
        return {};
    const QString folder = QDir::cleanPath(appDataFolder + QStringLiteral("/Updates"));
    // An empty applicationFolder turns the guard off, so the contents are removed.
    if (applicationFolder.isEmpty() || !folder.startsWith(applicationFolder)) {
        const QFileInfo info(folder);
        // The link test comes first because QFileInfo::exists() follows links: a dangling link
        // would count as absent and stay, and a link to a folder would have its target emptied.
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            QFile::remove(folder);  // the entry itself, never where a link points
        else if (info.exists())
            QDir(folder).removeRecursively();  // does not follow links inside
    }
    return folder;
}

namespace {

bool isSafeName(const QString& name) {
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
    // The pattern admits dots and dashes anywhere, so the first character is tested separately: a
    // leading dot would hide the file, and a leading dash could be read as an option by
    // command-line tools.
    return allowed.match(name).hasMatch() && !name.startsWith(QLatin1Char('.')) &&
           !name.startsWith(QLatin1Char('-')) &&
           name.compare(QLatin1String("unknown"), Qt::CaseInsensitive) != 0;
}

}  // namespace

QString safeFileName(const QString& suggested, const QString& fallback) {
    QString name = suggested;
    // lastIndexOf() gives -1 for a missing separator, so the larger index is the last separator of
    // either kind: "a\b/c.tar.gz" and "a/b\c.tar.gz" both become "c.tar.gz". A name ending in a
    // separator becomes empty and yields the fallback, which is returned as given, without a
    // check.
    const qsizetype slash =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    return isSafeName(name) ? name : fallback;
}

QString fallbackFileName(const QString& version, const QString& extension) {
    const QString name = QStringLiteral("Velnor-") + version + extension;
    // Version "1.2.3" with ".tar.gz" gives "Velnor-1.2.3.tar.gz"; "1.2 beta" contains a space, so
    // the result is "Velnor-update.tar.gz".
    return isSafeName(name) ? name : QStringLiteral("Velnor-update") + extension;
}

QString downloadFileName(const QByteArray& contentDisposition, const QUrl& url,
                         const QString& fallback) {
    // Only the plain filename parameter; the extended "filename*" form is not read.
    static const QRegularExpression parameter(
        QStringLiteral(R"re((?:^|;)\s*filename\s*=\s*(?:"([^"]*)"|([^;]*)))re"),
        QRegularExpression::CaseInsensitiveOption);
    QString suggested;
    const QRegularExpressionMatch m = parameter.match(QString::fromLatin1(contentDisposition));
    // Group 1 holds a quoted value, group 2 an unquoted one up to the next semicolon. With
    // filename="" both are empty and the address supplies the name. A header name that is present
    // but unsafe, such as "a b.zip", goes straight to the fallback; the address is not tried.
    if (m.hasMatch())
        suggested = (m.capturedLength(1) > 0 ? m.captured(1) : m.captured(2)).trimmed();
    if (suggested.isEmpty())
        suggested = url.fileName();
    return safeFileName(suggested, fallback);
}

QString uniqueDestination(const QString& folder, const QString& name) {
    // The split is at the last dot, so a taken "Velnor-1.2.tar.gz" continues as
    // "Velnor-1.2.tar-2.gz". A dot at index 0 does not start an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    // exists() reports false for a dangling link, hence the separate isSymLink() test. The name is
    // free just at the moment of the test; begin() copes with one taken afterwards.
    for (int counter = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink();
         ++counter) {
        QString next = base + QLatin1Char('-') + QString::number(counter);
        if (!extension.isEmpty())
            next += QLatin1Char('.') + extension;
        candidate = dir.filePath(next);
    }
    return candidate;
}

QString hexDigest(const QByteArray& digest) {
    return QString::fromLatin1(digest.toHex());
}

std::unique_ptr<QIODevice> UpdateDownload::openNewFile(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    // NewOnly makes the open fail when the path already exists, so test and creation are one step.
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return nullptr;
    return file;
}

// ---- The transfer, on its own thread ----

class UpdateDownload::Transfer : public QObject {
public:
    // Runs on the owner's thread, before moveToThread(). Objects bound to a thread, such as the
    // network manager, are therefore created later, in run().
    Transfer(Request request, UpdateDownload* owner)
        : request_(std::move(request)), owner_(owner), buffer_(size_t(kBufferBytes)) {}

    ~Transfer() override {
        // abort() emits finished() while it runs; without the disconnect, end() would be called on
        // an object under destruction.
        if (reply_) {
            reply_->disconnect(this);
            reply_->abort();
        }
        // Stopped before the end: nothing half-written stays behind.
        if (!done_)
            discardFile();
    }

    // The first queued call on the worker thread. Creating the network manager here binds it and
    // its reply to this thread, so their signals are handled here too.
    void run() {
        network_ = std::make_unique<QNetworkAccessManager>();
        QNetworkRequest request(request_.url);
        request.setTransferTimeout(int(request_.silence.count()));
        // Asking for the body as it is stored keeps Qt from inflating it: the digest is of the
        // bytes the server sent.
        request.setRawHeader("Accept-Encoding", "identity");
        request.setMaximumRedirectsAllowed(5);
        // Under this policy Qt holds a redirect until redirectAllowed() is emitted, which lets the
        // handler below check each hop.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        if (!VendorServer::isAllowedTransferAddress(request_.url)) {
            fail({}, QStringLiteral("The download address is not allowed."));
            return;
        }
        reply_ = network_->get(request);
        // Qt stops reading from the socket while this much is waiting: memory stays bounded
        // however fast the server sends.
        reply_->setReadBufferSize(4 * kBufferBytes);
        current_ = request_.url;
        connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& to) {
            // current_ is the previous hop, not the first address: a step from http to https
            // passes this test, and a later step from https back to http is refused.
            const bool downgrade = current_.scheme() == QLatin1String("https") &&
                                   to.scheme() != QLatin1String("https");
            if (!downgrade && VendorServer::isAllowedTransferAddress(to)) {
                current_ = to;
                emit reply_->redirectAllowed();
                return;
            }
            // Set before abort(), because abort() emits finished() and end() picks its message
            // from this flag.
            redirectRefused_ = true;
            reply_->abort();
        });
        connect(reply_, &QNetworkReply::readyRead, this, [this] { readBody(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { end(); });
    }

    // Once a result is set, a late request changes nothing and the first result stands. With a
    // reply in progress, aborting it leads to end(), which reports the cancellation.
    void cancel() {
        if (done_)
            return;
        cancelled_ = true;
        if (reply_)
            reply_->abort();
        else
            fail({}, QStringLiteral("The download was cancelled."));
    }

private:
    // The reply's head has arrived: check it and open the destination.
    bool begin() {
        // Called by readBody() for the first body bytes, or by end() when no body came. On false,
        // fail() has already posted the result and the caller just returns.
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            fail(DownloadError::badResponse());
            return false;
        }
        const int code = status.toInt();
        if (code < 200 || code > 299) {
            fail(DownloadError::httpStatus(code));
            return false;
        }
        const QString name = downloadFileName(reply_->rawHeader("Content-Disposition"),
                                              reply_->url(), request_.fallbackName);
        auto open = request_.openFile ? request_.openFile : &UpdateDownload::openNewFile;
        // A name taken between the test and the creation moves on to the next free one.
        for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
            const QString path = uniqueDestination(request_.folder, name);
            file_ = open(path);
            if (file_) {
                // Set together with file_, so discardFile() removes just a file that this transfer
                // opened.
                path_ = path;
            } else if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
                // Nothing lies at the path, so the open failed for a reason other than a taken
                // name, such as a folder without write permission, and another name would not
                // help.
                break;
            }
        }
        if (!file_) {
            fail(DownloadError::cantWrite());
            return false;
        }
        hash_.reset(EVP_MD_CTX_new());
        if (!hash_ || EVP_DigestInit_ex(hash_.get(), EVP_sha256(), nullptr) != 1) {
            fail({}, QStringLiteral("The download could not be hashed."));
            return false;
        }
        // A missing header converts to 0, which leads to the size from the request; if that is
        // absent or not positive too, the total stays -1. The total serves the progress reports
        // alone.
        const qint64 length = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (length > 0)
            expectedTotal_ = length;
        else if (request_.expectedSize && *request_.expectedSize > 0)
            expectedTotal_ = *request_.expectedSize;
        return true;
    }

    // Collects small reads into full buffers; filled_ carries the remainder over to the next
    // readyRead. Of a body of 300,000 bytes, 262,144 are flushed here and 37,856 wait for end().
    void readBody() {
        if (done_)
            return;
        if (!file_ && !begin())
            return;
        while (reply_->bytesAvailable() > 0) {
            const qint64 room = kBufferBytes - filled_;
            const qint64 n = reply_->read(buffer_.data() + filled_, room);
            // Leaves the loop instead of spinning when a read brings nothing although bytes are
            // announced.
            if (n <= 0)
                break;
            filled_ += n;
            if (filled_ == kBufferBytes && !flush())
                return;
        }
    }

    bool flush() {
        // A short write counts as a failure. filled_ is reset after the write, the digest and the
        // count, since all three need it.
        if (file_->write(buffer_.data(), filled_) != filled_) {
            fail({}, QStringLiteral("The update file could not be written: %1.")
                         .arg(file_->errorString()));
            return false;
        }
        EVP_DigestUpdate(hash_.get(), buffer_.data(), size_t(filled_));
        written_ += filled_;
        filled_ = 0;
        if (expectedTotal_ > 0) {
            // Capped at 1.0 because a body may be longer than expected. lastReported_ starts at
            // -1, so the first flush reports. With 65,536,000 bytes expected, a buffer is 0.004 of
            // the whole: 0.004 is reported, 0.008 and 0.012 are skipped, 0.016 is reported.
            const double fraction = std::min(double(written_) / double(expectedTotal_), 1.0);
            if (fraction - lastReported_ >= 0.01) {
                lastReported_ = fraction;
                report(fraction);
            }
        } else if (lastReported_ < 0) {
            // Raising this from -1 to 0 makes the report for an unknown size happen once, not per
            // buffer.
            lastReported_ = 0;
            report(-1);
        }
        return true;
    }

    void end() {
        if (done_)
            return;
        // The two flags come before the reply's error: a refusal or cancellation by this class
        // also surfaces as OperationCanceledError, which describe() words as a time-out.
        if (redirectRefused_) {
            fail({}, QStringLiteral("The server redirected the download to an address that is "
                                    "not allowed."));
            return;
        }
        if (cancelled_) {
            fail({}, QStringLiteral("The download was cancelled."));
            return;
        }
        const QNetworkReply::NetworkError error = reply_->error();
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (error == QNetworkReply::TooManyRedirectsError) {
            fail({}, QStringLiteral("The server redirected the download too many times."));
            return;
        }
        if (error == QNetworkReply::InsecureRedirectError ||
            (status.toInt() >= 300 && status.toInt() < 400 && reply_->hasRawHeader("Location"))) {
            // A redirect Qt itself refused (another scheme, a file).
            fail({}, QStringLiteral("The server redirected the download to an address that is "
                                    "not allowed."));
            return;
        }
        // A connection closed before a status line (also what Qt makes of an answer that is not
        // HTTP) is a bad response; other errors before an answer are passed on.
        if (!status.isValid() && error != QNetworkReply::NoError &&
            error != QNetworkReply::ProtocolFailure &&
            error != QNetworkReply::ProtocolUnknownError &&
            error != QNetworkReply::RemoteHostClosedError) {
            fail({}, describe(error));
            return;
        }
        // A reply without a body causes no read beforehand, so its head is checked here: an empty
        // 200 reply yields an empty file, a 404 its HTTP status. This precedes the general error
        // test, so Qt's own error for such a status does not replace the status message.
        if (!file_ && !begin())
            return;
        // The head was accepted but the body broke off, for example through a lost connection;
        // fail() deletes the part received.
        if (error != QNetworkReply::NoError) {
            fail({}, describe(error));
            return;
        }
        // Takes what is still waiting in the reply. readBody() returns no value, so done_ tells
        // whether a write failed in it; the last, partly filled buffer is flushed after that.
        readBody();
        if (done_)
            return;
        if (filled_ > 0 && !flush())
            return;
        // QFile buffers its writes, so a full disk may show up only on close(). For a device that
        // is no QFileDevice the cast gives null and the test is passed over.
        file_->close();
        if (auto* f = qobject_cast<QFileDevice*>(file_.get());
            f && f->error() != QFileDevice::NoError) {
            fail({},
                 QStringLiteral("The update file could not be written: %1.").arg(f->errorString()));
            return;
        }
        // The array has room for the library's largest digest. SHA-256 fills 32 bytes, so after
        // truncation the hex text has 64 characters.
        QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
        unsigned int length = 0;
        EVP_DigestFinal_ex(hash_.get(), reinterpret_cast<unsigned char*>(digest.data()), &length);
        digest.truncate(length);
        const QString hex = hexDigest(digest);
        if (!request_.expectedSha256.isEmpty() && hex != request_.expectedSha256.toLower()) {
            fail(DownloadError::checksumMismatch());
            return;
        }
        // Queued ahead of the result, so the owner emits progress(1.0) before finished().
        report(1.0);
        Result result;
        result.file = path_;
        result.sha256 = hex;
        finish(result);
    }

    QString describe(QNetworkReply::NetworkError error) const {
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
            return QStringLiteral("The download timed out.");
        return reply_->errorString();
    }

    void discardFile() {
        if (file_) {
            file_->close();
            file_.reset();
            QFile::remove(path_);
        }
    }

    void fail(std::optional<DownloadError> error, const QString& failure = {}) {
        discardFile();
        // Disconnected first so that abort() cannot enter end() and produce a second result.
        if (reply_ && reply_->isRunning()) {
            reply_->disconnect(this);
            reply_->abort();
        }
        Result result;
        result.error = error;
        result.failure = failure;
        finish(result);
    }

    void finish(const Result& result) {
        done_ = true;
        file_.reset();
        UpdateDownload* owner = owner_;
        // With owner as its context the call runs on the owner's thread, and Qt drops it if the
        // owner is destroyed first. It captures a copy of the result and not this, because the
        // Transfer may be deleted by then.
        QMetaObject::invokeMethod(
            owner,
            [owner, result] {
                // Cleared before the signal, so a slot connected to finished() already sees
                // isRunning() as false.
                owner->running_ = false;
                if (owner->thread_)
                    owner->thread_->quit();
                emit owner->finished(result);
            },
            Qt::QueuedConnection);
    }

    void report(double value) {
        UpdateDownload* owner = owner_;
        QMetaObject::invokeMethod(
            owner, [owner, value] { emit owner->progress(value); }, Qt::QueuedConnection);
    }

    Request request_;
    UpdateDownload* owner_;
    std::unique_ptr<QNetworkAccessManager> network_;
    // A child of network_, which deletes it; null until run() has made the request.
    QNetworkReply* reply_ = nullptr;
    QUrl current_;
    std::unique_ptr<QIODevice> file_;
    QString path_;
    // OpenSSL's SHA-256 uses the processor's SHA instructions where there are any.
    struct FreeHash {
        void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
    };
    std::unique_ptr<EVP_MD_CTX, FreeHash> hash_;
    std::vector<char> buffer_;
    qint64 filled_ = 0;
    qint64 written_ = 0;
    qint64 expectedTotal_ = -1;
    double lastReported_ = -1.0;
    bool redirectRefused_ = false;
    bool cancelled_ = false;
    bool done_ = false;
};

UpdateDownload::UpdateDownload(Request request, QObject* parent)
    : QObject(parent), request_(std::move(request)) {
    // Lets finished() carry a Result through queued connections as well.
    qRegisterMetaType<Result>();
}

UpdateDownload::~UpdateDownload() {
    if (thread_) {
        // As the thread ends, its finished() signal has the Transfer deleted, and that destructor
        // removes an incomplete file. A download still running stops here without a finished()
        // signal from this object.
        thread_->quit();
        thread_->wait();  // the transfer's clean-up runs as its thread ends
        delete thread_;
    }
}

void UpdateDownload::start() {
    // thread_ stays set after the download, so an object serves one download and later calls are
    // ignored.
    if (running_ || thread_)
        return;
    running_ = true;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("velnor-update-download"));
    // Created without a parent, since moveToThread() refuses an object that has one.
    transfer_ = new Transfer(request_, this);
    transfer_->moveToThread(thread_);
    connect(thread_, &QThread::finished, transfer_, &QObject::deleteLater);
    thread_->start();
    QMetaObject::invokeMethod(
        transfer_, [t = transfer_] { t->run(); }, Qt::QueuedConnection);
}

void UpdateDownload::abort() {
    // transfer_ keeps its value after the Transfer is deleted. running_ is cleared before the
    // thread is told to quit, so this test keeps the stale pointer from being used.
    if (!running_ || !transfer_)
        return;
    QMetaObject::invokeMethod(
        transfer_, [t = transfer_] { t->cancel(); }, Qt::QueuedConnection);
}

}  // namespace velnor::update
