/*
 * Writes small tar archives with libarchive, for tests that need entries an ordinary archiving
 * tool would not readily produce. A test lists its entries, mostly through the static helpers, and
 * one function streams them in that order into a single file. After a failure no further header or
 * data is written, but the archive is still closed and freed, and the result is false.
 */
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <sys/sysmacros.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

namespace velnor::test {

// One entry of a test archive.
struct TarEntry {
    enum class Type { file, folder, link, hardLink, charDevice, blockDevice, fifo, socket };
    QString name;
    Type type = Type::file;
    QByteArray data{};
    int mode = 0644;
    QString target{};     // links and hard links
    bool sparse = false;  // `data` is stored around a hole

    static TarEntry file(QString name, QByteArray data, int mode = 0644) {
        return {std::move(name), Type::file, std::move(data), mode};
    }
    static TarEntry folder(QString name, int mode = 0755) {
        return {std::move(name), Type::folder, {}, mode};
    }
    static TarEntry link(QString name, QString target) {
        return {std::move(name), Type::link, {}, 0777, std::move(target)};
    }
    // For kinds that have no helper of their own. The target is written for links and hard links
    // alone.
    static TarEntry of(QString name, Type type, QString target = {}) {
        return {std::move(name), type, {}, 0644, std::move(target)};
    }
};

// Writes a gzip-compressed pax tar with exactly these entries (names, links and modes as given,
// nothing cleaned up) to `path`.
inline bool writeTarGz(const QString& path, const std::vector<TarEntry>& entries) {
    archive* a = archive_write_new();
    // libarchive wants the filter and format chosen before the archive is opened.
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(a);
        return false;
    }
    bool ok = true;
    for (const TarEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, e.name.toUtf8().constData());
        // Constant time and owner keep the headers independent of the clock and of the user
        // running the tests.
        archive_entry_set_mtime(entry, 1'700'000'000, 0);
        archive_entry_set_uid(entry, 4242);
        archive_entry_set_gid(entry, 4242);
        mode_t type = AE_IFREG;
        switch (e.type) {
            // A hard link goes in as a regular file; the link target set further down is what
            // makes it one.
            case TarEntry::Type::file:
            case TarEntry::Type::hardLink:
                type = AE_IFREG;
                break;
            case TarEntry::Type::folder:
                type = AE_IFDIR;
                break;
            case TarEntry::Type::link:
                type = AE_IFLNK;
                break;
            case TarEntry::Type::charDevice:
                type = AE_IFCHR;
                break;
            case TarEntry::Type::blockDevice:
                type = AE_IFBLK;
                break;
            case TarEntry::Type::fifo:
                type = AE_IFIFO;
                break;
            case TarEntry::Type::socket:
                type = AE_IFSOCK;
                break;
        }
        archive_entry_set_filetype(entry, type);
        archive_entry_set_perm(entry, mode_t(e.mode));
        if (e.type == TarEntry::Type::link)
            archive_entry_set_symlink_utf8(entry, e.target.toUtf8().constData());
        if (e.type == TarEntry::Type::hardLink)
            archive_entry_set_hardlink_utf8(entry, e.target.toUtf8().constData());
        if (e.type == TarEntry::Type::charDevice || e.type == TarEntry::Type::blockDevice)
            archive_entry_set_rdev(entry, makedev(1, 3));
        // Other kinds get size 0, so any `data` they carry is left out.
        const qint64 size = e.type == TarEntry::Type::file ? e.data.size() : 0;
        // A sparse file: the data in two halves with a hole of three times its size between.
        archive_entry_set_size(entry, e.sparse ? 4 * size : size);
        // For 8 bytes of data the entry declares 32, and the map names 4 bytes at offset 0 and 4
        // at offset 28 (32 - 4).
        if (e.sparse) {
            archive_entry_sparse_add_entry(entry, 0, size / 2);
            archive_entry_sparse_add_entry(entry, 4 * size - size / 2, size / 2);
        }
        // Libarchive's failure codes lie below ARCHIVE_WARN, so a header written with a warning
        // still counts as success.
        ok = ok && archive_write_header(a, entry) >= ARCHIVE_WARN;
        if (ok && size > 0)
            ok = archive_write_data(a, e.data.constData(), size_t(size)) == la_ssize_t(size);
        archive_entry_free(entry);
    }
    // Close stands first so that it runs even when `ok` is already false; it also flushes buffered
    // output, where a write error may first show.
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

}  // namespace velnor::test
