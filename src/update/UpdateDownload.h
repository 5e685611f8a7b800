#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QThread;

namespace velnor::update {

// A download failure of the updater's own kinds.
struct DownloadError {
    enum class Kind {
        httpStatus,        // the reply's status lies outside 200-299
        badResponse,       // the reply is not an HTTP reply
        checksumMismatch,  // the file's SHA-256 differs from the expected digest
        cantWrite,         // the destination file cannot be created or opened for writing
    };
    Kind kind = Kind::badResponse;
    int status = 0;  // for httpStatus

    static DownloadError httpStatus(int code) { return {Kind::httpStatus, code}; }
    static DownloadError badResponse() { return {Kind::badResponse}; }
    static DownloadError checksumMismatch() { return {Kind::checksumMismatch}; }
    static DownloadError cantWrite() { return {Kind::cantWrite}; }

    // The text shown when the download fails this way.
    QString message() const;
    bool operator==(const DownloadError&) const = default;
};

// The updates folder: the app data folder + "Updates", emptied and re-created, unless it lies
// inside the running application's folder (then it is only created when missing). Returns the
// folder, or none with a description in `error`.
std::optional<QString> prepareUpdatesDirectory(const QString& appDataFolder,
                                               const QString& applicationFolder,
                                               QString* error = nullptr);
// Removes the updates folder with everything in it, unless it lies inside the running
// application's folder. Returns the folder's path, or an empty path when there is no data
// folder.
QString clearUpdatesDirectory(const QString& appDataFolder, const QString& applicationFolder);

// A file name the updater may use: the last path component of `suggested` when it is 1 to 100
// characters of [A-Za-z0-9._-], does not start with "." or "-" and is not "unknown" in any
// case; otherwise `fallback`.
QString safeFileName(const QString& suggested, const QString& fallback);
// The fallback name for a version: "Velnor-" + version + extension, or "Velnor-update" +
// extension when the version would not make a safe name.
QString fallbackFileName(const QString& version, const QString& extension);
// The name a download reply suggests (Content-Disposition's filename, else the address's last
// segment), made safe with `fallback`.
QString downloadFileName(const QByteArray& contentDisposition, const QUrl& url,
                         const QString& fallback);
// `folder`/`name` when nothing is there yet; otherwise the first free of base-2.ext,
// base-3.ext, … (the counter goes before the last extension only).
QString uniqueDestination(const QString& folder, const QString& name);
// Lower-case hexadecimal text of a digest.
QString hexDigest(const QByteArray& digest);

// One download of an update archive into the updates folder: streamed to a new file and
// hashed with SHA-256 from the same bytes on a thread of its own, checked against the expected
// digest. A failure, an abort or a time-out leaves no file behind.
class UpdateDownload : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kBufferBytes = 262'144;

    struct Request {
        QUrl url;
        QString fallbackName;
        QString expectedSha256;  // empty: no digest check
        std::optional<qint64> expectedSize;
        QString folder;
        // The longest the transfer may go without data.
        std::chrono::milliseconds silence{15'000};
        // Opens a new file for writing at `path`, or null when it cannot. Tests replace it.
        std::function<std::unique_ptr<QIODevice>(const QString& path)> openFile;
    };

    struct Result {
        QString file;    // the complete file on success
        QString sha256;  // its digest, lower-case hex
        std::optional<DownloadError> error;
        QString failure;  // any other failure's description
        bool ok() const { return !error && failure.isEmpty(); }
        // The text of a failed phase: the error's own message, else "Download failed. " + the
        // description.
        QString message() const;
    };

    explicit UpdateDownload(Request request, QObject* parent = nullptr);
    ~UpdateDownload() override;

    // Starts the download; finished() follows once, on this object's thread.
    void start();
    // Stops the download; finished() then reports it as cancelled.
    void abort();
    bool isRunning() const { return running_; }

    // Opens `path` as a new file (never through an existing entry or link).
    static std::unique_ptr<QIODevice> openNewFile(const QString& path);

signals:
    // A fraction 0…1, or -1 when no size is known: at steps of at least 0.01, then 1.0.
    void progress(double value);
    void finished(const velnor::update::UpdateDownload::Result& result);

private:
    class Transfer;
    Request request_;
    QThread* thread_ = nullptr;
    Transfer* transfer_ = nullptr;
    bool running_ = false;
};

// The text of a failed phase for a failed download (the result's own message).
inline QString downloadFailureMessage(const UpdateDownload::Result& result) {
    return result.message();
}

}  // namespace velnor::update

Q_DECLARE_METATYPE(velnor::update::UpdateDownload::Result)
