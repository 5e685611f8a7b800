/*
 * Reads typed settings with fallbacks and keeps them on disk in two places: small values in an INI
 * file through QSettings, large ones in a file each in a folder beside it. The in-memory map of
 * large values is looked up before the INI file. Files are replaced whole through a temporary
 * file, and a save that fails is queued for the next sync(). Old large files are deleted after the
 * settings file that supersedes them is saved. File stamps show whether another process has
 * replaced a file since this store last read or wrote it.
 */
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileLock.h"
#include "platform/SettingsFile.h"

namespace velnor::platform {

namespace {

// QSettings treats "/" as a group separator and "\" specially; keys here are flat, so both are
// escaped into characters no key of ours uses.
QString encodeKey(const QString& key) {
    // "%" goes first, or the "%" of a fresh "%2F" would be escaped again. "a/b%" becomes
    // "a%2Fb%25".
    QString out = key;
    out.replace(QLatin1Char('%'), QLatin1String("%25"));
    out.replace(QLatin1Char('/'), QLatin1String("%2F"));
    out.replace(QLatin1Char('\\'), QLatin1String("%5C"));
    return out;
}

QString decodeKey(const QString& key) {
    // Undoes encodeKey() with "%25" last: "%252F" must come back as "%2F", and decoding "%25"
    // first would turn it into "/".
    QString out = key;
    out.replace(QLatin1String("%2F"), QLatin1String("/"));
    out.replace(QLatin1String("%5C"), QLatin1String("\\"));
    out.replace(QLatin1String("%25"), QLatin1String("%"));
    return out;
}

}  // namespace

// The fallback serves for an absent key and for text that is neither a known word nor a number,
// such as "maybe". An empty text is false, and a number is true unless it is zero, so "0.5" is
// true.
bool UserDefaults::boolValue(const QString& key, bool fallback) const {
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0") ||
        text == QLatin1String("no") || text.isEmpty())
        return false;
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? d != 0 : fallback;
}

// Text that does not parse gives the fallback, and so do infinities and NaN, so a caller with a
// finite fallback gets a finite number.
double UserDefaults::doubleValue(const QString& key, double fallback) const {
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    bool ok = false;
    double d = 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        d = v.toString().trimmed().toDouble(&ok);  // QString::toDouble uses the C locale
    else
        d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? d : fallback;
}

// Whole numbers are parsed as integers first, which keeps digits a double would round away above
// 2^53. Other numbers go through a double and lose their fraction: "3.7" gives 3 and "-3.7" gives
// -3.
qint64 UserDefaults::intValue(const QString& key, qint64 fallback) const {
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    const QString text = v.toString().trimmed();
    const qint64 i = text.toLongLong(&ok);
    if (ok)
        return i;
    const double d = text.toDouble(&ok);
    // The limit lies just below 2^63 (about 9.223e18); converting a double outside the range of
    // qint64 is undefined behaviour.
    if (ok && std::isfinite(d) && std::abs(d) < 9.2e18)
        return static_cast<qint64>(d);
    return fallback;
}

QString UserDefaults::stringValue(const QString& key, const QString& fallback) const {
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    // QSettings reads an unquoted INI text with commas as a list, so a hand-written a,b arrives
    // here as two items and is joined back to "a,b".
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

// Tells an absent key from one that holds an empty text, which stringValue() alone cannot do with
// its default fallback.
std::optional<QString> UserDefaults::optionalString(const QString& key) const {
    if (!contains(key))
        return std::nullopt;
    return stringValue(key);
}

QByteArray UserDefaults::dataValue(const QString& key) const {
    return dataOf(value(key));
}

// Bytes come back as they are and other types as the UTF-8 of their text; an invalid value gives
// an empty array.
QByteArray UserDefaults::dataOf(const QVariant& v) {
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

void UserDefaults::removeAll() {
    // The loop runs over the list keys() returned, so removing entries does not disturb it.
    for (const QString& key : keys())
        remove(key);
}

void UserDefaults::setAside(const QString& key) {
    if (!contains(key))
        return;
    // The value is copied and the original key stays in place. A value set aside earlier under the
    // same name is overwritten.
    setValue(key + QStringLiteral(".unreadable"), value(key));
}

namespace {

// File names of large values: the key with every byte outside [A-Za-z0-9._-] percent-encoded.
// "~" is always encoded, so a name holding one is never a key's file: temporary files use it.
QString fileNameForKey(const QString& key) {
    return QString::fromLatin1(key.toUtf8().toPercentEncoding(QByteArray(), QByteArray("~")));
}

constexpr char kTemporaryMark = '~';
const QLatin1String kUnreadableSuffix(".unreadable");

void warn(const QString& line) {
    std::fprintf(stderr, "velnor: %s\n", qUtf8Printable(line));
}

// "velnor.ini.corrupt-20261214-121500", with a number added when that name is taken.
QString corruptCopyName(const QString& path) {
    const QString base = path + QStringLiteral(".corrupt-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The symlink test is separate because exists() follows links and reports a dangling one as
    // absent. The second copy within one second ends in "-2", the third in "-3".
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// The whole content of a regular file, opened without blocking (a FIFO or a device put where a
// file should be never stalls the caller). nullopt when it cannot be read or is not a file.
std::optional<QByteArray> readRegularFile(const QString& path, QString& error) {
    const QByteArray native = QFile::encodeName(path);
    // O_NOCTTY keeps a terminal device found at the path from becoming the controlling terminal of
    // the process.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    // The type is checked on the open descriptor, not on the path, so the file that was checked is
    // the one that gets read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = QStringLiteral("not a regular file");
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    // The size is just a hint for the allocation: the loop reads until end of file, so a file that
    // grows or shrinks meanwhile is still read to its end.
    bytes.reserve(static_cast<qsizetype>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
    }
    ::close(fd);
    return bytes;
}

}  // namespace

// The order matters: the folder is made, the file checked and repaired, then QSettings opens it,
// and the large values load once their folder name is known. An empty path means the user's
// configuration folder. A caller may pass its own write function, which writeFile() then uses in
// place of write(2).
SettingsUserDefaults::SettingsUserDefaults(const QString& filePath, QObject* parent,
                                           WriteFunction write)
    : UserDefaults(parent), write_(std::move(write)) {
    if (!write_)
        write_ = [](int fd, const char* data, unsigned long size) -> long {
            return ::write(fd, data, size);
        };
    QString path = filePath;
    if (path.isEmpty()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        path = dir + QStringLiteral("/velnor/velnor.ini");
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Checked before the INI reader caches anything, so no write can happen before it.
    checkFile(path);
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // QSettings can reject content that checkFile() let pass. The copy is made before this store
    // saves anything, since a save could drop what the reader skipped. A copy already made by
    // checkFile() is not repeated.
    if (settings_->status() == QSettings::FormatError && corruptCopy_.isEmpty()) {
        corruptCopy_ = corruptCopyName(path);
        QFile::copy(path, corruptCopy_);
        warn(QStringLiteral("settings file %1 could not be read in full; a copy is kept at %2")
                 .arg(path, corruptCopy_));
    }
    const QFileInfo info(path);
    // "velnor.ini" gets the folder "velnor.values" beside it; for "a.b.ini" it is "a.b.values".
    largeDir_ = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                QStringLiteral(".values");
    loadLargeValues();
    // The baseline for changedElsewhere(): a later stamp that differs means the file was written
    // after this point.
    fileStamp_ = stampOf(path);
}

void SettingsUserDefaults::checkFile(const QString& path) {
    // A repair or a copy cut short by a kill leaves its temporary file beside the settings.
    const QFileInfo info(path);
    // The six "?" match the characters mkostemp() puts in place of "XXXXXX". The "*" also catches
    // the temporary file of a corrupt copy, whose name starts with the settings file's name, as in
    // "velnor.ini.corrupt-20261214-121500~aB3xYz".
    const QString leftovers = fileNameForKey(info.fileName()) + QStringLiteral("*") +
                              QLatin1Char(kTemporaryMark) + QStringLiteral("??????");
    for (const QString& name : info.dir().entryList({leftovers}, QDir::Files | QDir::Hidden))
        QFile::remove(info.dir().filePath(name));
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return;  // absent: a new file is made on the first save
    // QSettings could stall on a FIFO or fail on a folder, so anything but a regular file is moved
    // out of the way. stat() follows links, so a link to a regular file passes.
    if (!S_ISREG(st.st_mode)) {
        corruptCopy_ = corruptCopyName(path);
        if (::rename(native.constData(), QFile::encodeName(corruptCopy_).constData()) == 0) {
            warn(QStringLiteral("settings path %1 is not a regular file; it was moved to %2")
                     .arg(path, corruptCopy_));
        } else {
            warn(QStringLiteral("settings path %1 is not a regular file and cannot be moved "
                                "aside (%2); settings are not kept")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            corruptCopy_.clear();
        }
        return;
    }
    QString error;
    const auto bytes = readRegularFile(path, error);
    if (!bytes) {
        warn(QStringLiteral("settings file %1 cannot be read: %2").arg(path, error));
        return;
    }
    const settingsfile::IniCheck check = settingsfile::checkIni(*bytes);
    if (!check.damaged())
        return;
    corruptCopy_ = corruptCopyName(path);
    // The damaged bytes are saved in full under the new name before the repair replaces the file,
    // so dropped lines can still be recovered by hand.
    if (!writeFile(corruptCopy_, *bytes, error)) {
        // Without the copy the damaged file stays as it is; the reader keeps what it can.
        warn(QStringLiteral("settings file %1 is damaged and no copy can be made (%2)")
                 .arg(path, error));
        // With the name cleared, the constructor makes its own attempt at a copy if QSettings
        // reports a format error too.
        corruptCopy_.clear();
        return;
    }
    if (!writeFile(path, check.cleaned, error)) {
        warn(QStringLiteral("settings file %1 is damaged and cannot be repaired (%2); a copy is "
                            "kept at %3")
                 .arg(path, error, corruptCopy_));
        return;
    }
    warn(QStringLiteral("settings file %1 was damaged: %2 unreadable line(s) dropped, %3 "
                        "setting(s) kept; the original is kept at %4")
             .arg(path)
             .arg(check.droppedLines)
             .arg(check.keyLines)
             .arg(corruptCopy_));
}

// Readers of the path see either the old content or the new, never a part: the bytes go to a
// temporary file, which is synced and then renamed over the target. On failure the target is
// unchanged, the temporary file is unlinked and `error` holds the system's message.
bool SettingsUserDefaults::writeFile(const QString& path, const QByteArray& bytes,
                                     QString& error) const {
    const QFileInfo info(path);
    // The temporary file lies in the target's own folder because rename() cannot cross file
    // systems. mkostemp() writes the final name into this buffer, which the later unlink and
    // rename rely on.
    QByteArray temp = QFile::encodeName(info.absolutePath() + QLatin1Char('/') +
                                        fileNameForKey(info.fileName())) +
                      kTemporaryMark + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The error number comes in as an argument because close() and unlink() may change errno.
    const auto fail = [&](int err) {
        error = QString::fromLocal8Bit(std::strerror(err));
        ::close(fd);
        ::unlink(temp.constData());
        return false;
    };
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than offered, so `done` advances by what was taken. With 10
        // bytes and a first write of 4, the next starts at offset 4 with 6 left.
        const long n =
            write_(fd, bytes.constData() + done, static_cast<unsigned long>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        // A write that takes nothing is reported as a full disk; without this the loop would never
        // end.
        if (n == 0)
            return fail(ENOSPC);
        done += n;
    }
    // The data must be on disk before the rename, or a power cut could leave the new name pointing
    // to an empty or partial file. Mode 0600 lets just the owner read the settings.
    if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0)
        return fail(errno);
    // Some file systems report a failed write as late as close(). fail() is not used here because
    // it would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        error = QString::fromLocal8Bit(std::strerror(err));
        return false;
    }
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(temp.constData());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dirFd = ::open(QFile::encodeName(info.absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failure to open or sync the folder is not reported: the new file is already in place under
    // its name.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Byte arrays are measured in bytes and texts in UTF-16 units. A value of exactly kLargeValueBytes
// still counts as small, and other types, lists included, stay in the INI file whatever their
// size.
bool SettingsUserDefaults::isLarge(const QVariant& value) const {
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().size() > kLargeValueBytes;
    if (value.typeId() == QMetaType::QString)
        return value.toString().size() > kLargeValueBytes;
    return false;
}

QString SettingsUserDefaults::largePath(const QString& key) const {
    return largeDir_ + QLatin1Char('/') + fileNameForKey(key);
}

// Fills large_ from the folder; a missing folder lists no files and leaves it empty. A file that
// cannot be decoded is renamed with the unreadable suffix and its raw bytes are offered under that
// key, so the next save of the original key does not overwrite them.
void SettingsUserDefaults::loadLargeValues() {
    const QDir dir(largeDir_);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        if (name.contains(QLatin1Char(kTemporaryMark))) {
            // Left by a save that never finished: the last good file is still there.
            QFile::remove(path);
            warn(QStringLiteral("removed the unfinished save %1").arg(path));
            continue;
        }
        // Reverses fileNameForKey(): the file "a%2Fb" holds the key "a/b".
        const QString key = QString::fromUtf8(QByteArray::fromPercentEncoding(name.toLatin1()));
        QString error;
        const auto bytes = readRegularFile(path, error);
        if (!bytes) {
            warn(QStringLiteral("stored value %1 cannot be read: %2").arg(path, error));
            continue;
        }
        if (auto decoded = settingsfile::decodeLargeValue(*bytes)) {
            large_.insert(key, *decoded);
            largeStamps_.insert(key, stampOf(path));
            continue;
        }
        if (key.endsWith(kUnreadableSuffix)) {
            large_.insert(key, *bytes);  // a value already set aside is kept as it is
            continue;
        }
        const QString aside = key + kUnreadableSuffix;
        const QString asidePath = largePath(aside);
        // The original key gets no entry in large_, so value() looks for it in the settings file
        // instead. A file already kept under the suffixed name is replaced.
        if (::rename(QFile::encodeName(path).constData(),
                     QFile::encodeName(asidePath).constData()) == 0) {
            large_.insert(aside, *bytes);
            warn(QStringLiteral("stored value \"%1\" is unreadable; it is kept as \"%2\"")
                     .arg(key, aside));
        } else {
            warn(QStringLiteral("stored value \"%1\" is unreadable and cannot be moved aside: %2")
                     .arg(key, QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
}

// Writes the current value of a key to its file. It returns true when nothing is left to save,
// which includes a key that has no large value any more.
bool SettingsUserDefaults::storeLarge(const QString& key) {
    const auto it = large_.constFind(key);
    if (it == large_.constEnd()) {
        pendingLarge_.remove(key);
        return true;
    }
    QDir().mkpath(largeDir_);
    QString error;
    const QString path = largePath(key);
    // A new value written after the store was emptied is not deleted with the old files.
    clearedFiles_.remove(fileNameForKey(key));
    if (!writeFile(path, settingsfile::encodeLargeValue(*it), error)) {
        // sync() goes through this set and tries again; until then large_ serves the new value
        // from memory.
        pendingLarge_.insert(key);
        warn(QStringLiteral("could not save \"%1\" to %2: %3; the last saved value is kept on "
                            "disk and the new one is saved again later")
                 .arg(key, path, error));
        return false;
    }
    pendingLarge_.remove(key);
    largeStamps_.insert(key, stampOf(path));
    const QString k = encodeKey(key);
    // A small value from earlier is dropped after the large file is safely written, so a failed
    // save leaves the old value on disk.
    if (settings_->contains(k))
        settings_->remove(k);
    return true;
}

void SettingsUserDefaults::dropStaleLargeFiles() {
    if (staleLarge_.isEmpty())
        return;
    // A value that shrank back into the settings file keeps its old file until the settings
    // file holding the new value is saved.
    settings_->sync();
    // Stamped after this store's own save, so changedElsewhere() does not take it for another
    // process's work.
    fileStamp_ = stampOf(filePath());
    // The keys stay in staleLarge_ on an error, so the next call tries again and the old files
    // survive until then.
    if (settings_->status() != QSettings::NoError)
        return;
    for (const QString& key : std::as_const(staleLarge_))
        QFile::remove(largePath(key));
    staleLarge_.clear();
}

SettingsUserDefaults::~SettingsUserDefaults() {
    // The last chance for values whose save failed: sync() tries them once more before the memory
    // copy is gone.
    if (settings_)
        sync();
}

QString SettingsUserDefaults::filePath() const {
    return settings_->fileName();
}

bool SettingsUserDefaults::contains(const QString& key) const {
    return large_.contains(key) || settings_->contains(encodeKey(key));
}

QVariant SettingsUserDefaults::value(const QString& key) const {
    auto it = large_.constFind(key);
    if (it != large_.constEnd())
        return *it;
    return settings_->value(encodeKey(key));
}

// Values move between the two places as their size crosses the limit. valueChanged is sent once
// per change, after the new value can be read back, and not at all when an equal value is already
// stored.
void SettingsUserDefaults::setValue(const QString& key, const QVariant& value) {
    const QString k = encodeKey(key);
    if (isLarge(value)) {
        // An equal value is written again when another process replaced its file meanwhile.
        auto it = large_.constFind(key);
        if (it != large_.constEnd() && *it == value &&
            stampOf(largePath(key)) == largeStamps_.value(key))
            return;
        large_.insert(key, value);
        // The key may have been small a moment ago with its old file waiting for deletion; left in
        // the set, the file written next would be deleted with it.
        staleLarge_.remove(key);
        // The result is not needed: a failed save puts the key in pendingLarge_, and the new value
        // counts as set either way.
        storeLarge(key);
        emit valueChanged(key);
        return;
    }
    const bool wasLarge = large_.remove(key) > 0;
    pendingLarge_.remove(key);
    // A value that was large is written even if the INI file holds an equal one, because its old
    // file must still be retired.
    if (!wasLarge && settings_->contains(k) && settings_->value(k) == value)
        return;
    // Texts are stored as typed values so a text holding "," never reads back as a list.
    settings_->setValue(k, value);
    if (wasLarge) {
        // Marked after setValue(), so the sync in dropStaleLargeFiles() carries the small value to
        // disk before the old file goes.
        staleLarge_.insert(key);
        dropStaleLargeFiles();
    }
    emit valueChanged(key);
}

void SettingsUserDefaults::remove(const QString& key) {
    const QString k = encodeKey(key);
    const bool wasLarge = large_.remove(key) > 0;
    pendingLarge_.remove(key);
    staleLarge_.remove(key);
    // Both places are checked because a key can be in each at once, for instance after a large
    // value could not be saved over a small one. Removing an unknown key sends no signal.
    const bool inFile = settings_->contains(k);
    if (!wasLarge && !inFile)
        return;
    if (inFile)
        settings_->remove(k);
    if (wasLarge) {
        QFile::remove(largePath(key));
        largeStamps_.remove(key);
    }
    emit valueChanged(key);
}

QStringList SettingsUserDefaults::keys() const {
    QStringList out;
    for (const QString& k : settings_->allKeys()) {
        // A key written by hand with "/" or "\" (read as a group) cannot be reached by value():
        // only keys that come back unchanged are listed.
        const QString key = decodeKey(k);
        // A hand-written "a/b" decodes to itself but encodes to "a%2Fb", so it is skipped. Keys
        // held in large_ are left out here and added once below.
        if (encodeKey(key) == k && !large_.contains(key))
            out << key;
    }
    for (auto it = large_.constBegin(); it != large_.constEnd(); ++it)
        out << it.key();
    return out;
}

void SettingsUserDefaults::removeAll() {
    // Listed before anything is cleared, since the signals below need the names. They are sent
    // after everything is empty, so a slot that reads another key finds that one gone too.
    const QStringList removed = keys();
    // Every file of the folder goes, also values set aside and leftovers of unfinished saves;
    // but only once the emptied settings file is on disk.
    const QDir dir(largeDir_);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        clearedFiles_.insert(name);
    large_.clear();
    largeStamps_.clear();
    pendingLarge_.clear();
    staleLarge_.clear();
    // This empties the settings in memory; sync() checks that it reached the disk before it
    // deletes the files noted above.
    settings_->clear();
    for (const QString& key : removed)
        emit valueChanged(key);
}

SettingsUserDefaults::FileStamp SettingsUserDefaults::stampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // The inode number tells a file replaced by rename from the old one even when size and time
    // agree. The time is in nanoseconds: 2 s and 5 ns give 2000000005. An absent file has the
    // default stamp.
    return {true, quint64(st.st_dev), quint64(st.st_ino),
            qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, qint64(st.st_size)};
}

void SettingsUserDefaults::sync() {
    // The loop runs over a copy because storeLarge() removes saved keys from pendingLarge_ and
    // inserts failed ones again.
    for (const QString& key : QStringList(pendingLarge_.begin(), pendingLarge_.end()))
        storeLarge(key);
    dropStaleLargeFiles();
    const FileStamp before = clearedFiles_.isEmpty() ? FileStamp{} : stampOf(filePath());
    settings_->sync();
    fileStamp_ = stampOf(filePath());
    if (settings_->status() == QSettings::AccessError)
        warn(QStringLiteral("settings file %1 could not be saved").arg(settings_->fileName()));
    if (clearedFiles_.isEmpty())
        return;
    // The reader's status keeps its first error, so the file itself tells whether the emptied
    // settings reached the disk: a saved file is a new file. An empty store may have had
    // nothing to write.
    const FileStamp after = stampOf(filePath());
    // The second half covers an empty store that never had a file: both stamps are then those of
    // an absent file, and there is nothing to wait for.
    const bool saved = !(after == before) || (settings_->allKeys().isEmpty() && !after.exists);
    if (!saved) {
        warn(QStringLiteral("settings file %1 could not be saved; its large values are kept until "
                            "it is")
                 .arg(filePath()));
        // clearedFiles_ is kept, so the next sync() tries again.
        return;
    }
    const QDir dir(largeDir_);
    for (const QString& name : std::as_const(clearedFiles_))
        QFile::remove(dir.filePath(name));
    clearedFiles_.clear();
}

std::unique_ptr<FileLock> SettingsUserDefaults::lockExclusively() {
    // The folder must exist before a lock file can be made in it. For "velnor.ini" the lock is
    // "velnor.values.lock", beside the values folder rather than in it, so the listings of large
    // values do not pick it up.
    QDir().mkpath(QFileInfo(largeDir_).absolutePath());
    return std::make_unique<FileLock>(largeDir_ + QStringLiteral(".lock"));
}

// Gives the key's value when its file on disk is not the one this store last read or wrote, and
// nullopt when nothing changed or the value is absent or unreadable. A large value is returned
// without updating large_ or its stamp, so it is reported again until one of them changes.
std::optional<QVariant> SettingsUserDefaults::changedElsewhere(const QString& key) {
    // Emptied here: what is still on disk goes at the next save.
    if (clearedFiles_.contains(fileNameForKey(key)))
        return std::nullopt;
    const QString path = largePath(key);
    const FileStamp large = stampOf(path);
    if (large.exists) {
        if (large == largeStamps_.value(key))
            return std::nullopt;
        QString error;
        const std::optional<QByteArray> bytes = readRegularFile(path, error);
        if (!bytes)
            return std::nullopt;
        return settingsfile::decodeLargeValue(*bytes);
    }
    // One stamp covers all small values. After a change of the file, the first call returns its
    // key's value even if that key is the same as before; later calls find the stamp up to date,
    // while value() already gives the new content.
    if (stampOf(filePath()) == fileStamp_)
        return std::nullopt;
    // Saves this store's changes and reads what the other process saved.
    settings_->sync();
    fileStamp_ = stampOf(filePath());
    const QVariant v = settings_->value(encodeKey(key));
    if (!v.isValid())
        return std::nullopt;
    return v;
}

// Keeps the signal rule of the file-backed store: setting an equal value is silent.
void MemoryUserDefaults::setValue(const QString& key, const QVariant& value) {
    auto it = values_.find(key);
    if (it != values_.end() && *it == value)
        return;
    values_.insert(key, value);
    emit valueChanged(key);
}

void MemoryUserDefaults::remove(const QString& key) {
    // remove() returns zero for a key that was not there, and then no signal is sent.
    if (values_.remove(key))
        emit valueChanged(key);
}

}  // namespace velnor::platform
