#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace velnor::update {

// What a downloaded update holds, told from its first bytes (never from its name).
enum class PayloadKind {
    gzipTar,   // a gzip-compressed tar of an app folder
    appImage,  // an ELF executable with the AppImage type-2 mark: the new app itself
    other,
};

PayloadKind payloadKind(const QByteArray& head);
// The kind of the file at `path`; `other` when it cannot be read.
PayloadKind payloadKindOfFile(const QString& path);

// An app folder holds the executable and its manifest side by side.
inline const QString kAppExecutableName = QStringLiteral("velnor");
inline const QString kManifestName = QStringLiteral("velnor-bundle.json");

// The manifest of an app folder: a JSON object with the text fields "id" and "version".
struct BundleManifest {
    QString id;
    QString version;
    bool operator==(const BundleManifest&) const = default;
};

inline constexpr qint64 kLargestManifest = 64 * 1024;

// None when `bytes` is not a JSON object with both texts, or larger than the cap.
std::optional<BundleManifest> parseManifest(const QByteArray& bytes);
// The manifest in `folder`: a regular file opened without following links, read with the cap.
std::optional<BundleManifest> readManifest(const QString& folder);
// `folder` holds a manifest and the executable "velnor", both regular files (not links); whether
// the manifest can be read is for the validation to say.
bool isAppFolder(const QString& folder);
// The first folder directly in `folder`, by name, that is an app folder (links are skipped).
std::optional<QString> findApp(const QString& folder);

// Limits of one unpacking.
struct ArchiveLimits {
    qint64 maxEntries = 20'000;
    qint64 maxBytes = qint64(2) << 30;  // the unpacked contents in all
};

// Unpacks the gzip tar at `archive` into `folder` (an existing, empty folder). Every entry is
// checked before it is written: relative paths without "..", only files, folders and links
// that stay inside their top-level folder; no hard links, devices, FIFOs, sockets or sparse
// files; modes become 0755 or 0644 and owners are never restored. A final walk that follows
// no link confirms what was written. Returns none on success, else the offending entry's name
// and the reason (or why the archive could not be read).
std::optional<QString> extractTarGz(const QString& archive, const QString& folder,
                                    const ArchiveLimits& limits = {});
// The same unpacking on the calling thread, which it gives a working folder of its own (the
// unpacking writes relative to it; the rest of the process keeps its own). extractTarGz runs
// it on a new thread; a caller that unpacks many archives may keep one thread of its own for
// them instead. Never call it on a thread whose working folder anything else relies on.
std::optional<QString> extractTarGzOnThisThread(const QString& archive, const QString& folder,
                                                const ArchiveLimits& limits = {});

}  // namespace velnor::update
