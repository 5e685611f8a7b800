/*
 * Picks the home folder by testing HOME first and the password database second, and builds the
 * path helpers on that choice. The two-argument homeFolder() holds the rule; the one without
 * arguments feeds it the live sources. Nothing is cached, so a call sees the environment and file
 * system as they are then, and exportHomeFolder() writes the result back to HOME.
 */
#include "platform/HomeFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace velnor::platform {

namespace {

// An absolute path naming a folder, and not the root folder however it is spelled.
bool isHomeFolder(const QByteArray& path) {
    // An embedded NUL would end the path early in the C calls below, which would then test another
    // folder than the one returned.
    if (!path.startsWith('/') || path.contains('\0'))
        return false;
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    char resolved[PATH_MAX];
    // Resolving first catches "/.." or a link to "/", which comparing the text as written would
    // miss.
    return ::realpath(path.constData(), resolved) && QByteArray(resolved) != "/";
}

}  // namespace

QByteArray homeFolder(const std::optional<QByteArray>& home,
                      const std::function<std::optional<QByteArray>()>& passwordEntry) {
    if (home && isHomeFolder(*home))
        return *home;
    if (passwordEntry) {
        if (const auto entry = passwordEntry(); entry && isHomeFolder(*entry))
            return *entry;
    }
    return {};
}

QByteArray homeFolder() {
    const char* home = std::getenv("HOME");
    return homeFolder(home ? std::optional<QByteArray>(home) : std::nullopt, passwordHomeFolder);
}

QString homePath() {
    const QByteArray home = homeFolder();
    return home.isEmpty() ? QString() : QDir::cleanPath(QFile::decodeName(home));
}

QString tildePath(const QString& path) {
    const QString home = homePath();
    if (home.isEmpty())
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The added slash keeps siblings out: with home "/home/u", "/home/u/x" becomes "~/x" but
    // "/home/u2/x" stays.
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

std::optional<PasswordEntry> passwordEntry() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // ERANGE means the buffer was too small, so it doubles until it holds 1 MiB or more.
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
               ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found)
        return std::nullopt;
    // Copied here because the strings lie in `buffer`, which is gone after the return.
    return PasswordEntry{QByteArray(found->pw_dir ? found->pw_dir : ""),
                         QByteArray(found->pw_gecos ? found->pw_gecos : "")};
}

std::optional<QByteArray> passwordHomeFolder() {
    auto entry = passwordEntry();
    if (!entry || entry->home.isEmpty())
        return std::nullopt;
    return std::move(entry->home);
}

void exportHomeFolder() {
    const QByteArray home = homeFolder();
    const char* current = std::getenv("HOME");
    if (!home.isEmpty() && (!current || home != current))
        ::setenv("HOME", home.constData(), 1);
}

}  // namespace velnor::platform
