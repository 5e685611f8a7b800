#pragma once

// The user's home folder, chosen by one rule for every part of the app: the settings and data
// folders, the storage walk, the sync folder's "~" and the search paths of installed apps.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace velnor::platform {

// HOME when it is an absolute path naming an existing folder (links followed) other than "/";
// otherwise the password database's home folder of the real user under the same test; empty
// when neither passes. As written there: links are not resolved.
QByteArray homeFolder();

// The same rule over given sources: `home` is HOME's value (nullopt when unset) and
// `passwordEntry` reads the password database's home folder.
QByteArray homeFolder(const std::optional<QByteArray>& home,
                      const std::function<std::optional<QByteArray>()>& passwordEntry);

// The home folder as text, cleaned like a QDir path; empty when there is none.
QString homePath();
// `path` as the user knows it: the home folder and what lies in it written from "~"; any other
// path (or any path when there is no home folder) as it is.
QString tildePath(const QString& path);

// The fields of the real user's entry in the password database that the app reads.
struct PasswordEntry {
    QByteArray home;   // pw_dir
    QByteArray gecos;  // pw_gecos: the full name, then other fields after ","
};
// Nullopt when the database has no entry for the user.
std::optional<PasswordEntry> passwordEntry();

// The real user's home folder in the password database; nullopt when it has none.
std::optional<QByteArray> passwordHomeFolder();

// Sets HOME to the home folder when HOME does not already name it, so the folders Qt derives
// from HOME (settings, data, downloads) and child processes follow the same rule. Call once at
// start, before anything reads HOME.
void exportHomeFolder();

}  // namespace velnor::platform
