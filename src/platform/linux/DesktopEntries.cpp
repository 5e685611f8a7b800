// The installed applications: desktop entries of the XDG data folders, flatpak and snapd.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "platform/Clock.h"
#include "platform/HomeFolder.h"
#include "platform/InstalledApps.h"

namespace velnor::platform {

namespace {

// readEntry() asks for one byte more than this, so a file of exactly 65536 bytes is accepted and a
// longer one is recognised without reading it whole.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

// The keys of one entry that the index needs. A key the file does not have leaves its string empty
// or its flag false.
struct EntryFields {
    QString type, exec, tryExec, icon;
    bool hidden = false, noDisplay = false;
};

// The value with the escapes of desktop-entry strings (\s \n \t \r \\) undone.
QString unescapeValue(QStringView v) {
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (v[i] != QLatin1Char('\\') || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        // This is the first of two unescaping passes for Exec. Inside quotes, a file's \\$ becomes
        // \$ here and $ in splitExec(); \" is no escape of this pass, so it stays whole and
        // splitExec() turns it into a plain quote character.
        const QChar c = v[++i];
        if (c == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (c == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (c == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (c == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            out += QLatin1Char('\\'), out += c;  // left for the Exec rules
    }
    return out;
}

// Reads the [Desktop Entry] group; absent when the file is unreadable, too large or has none.
std::optional<EntryFields> readEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.read(kMaxEntryBytes + 1);
    if (data.size() > kMaxEntryBytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(data);
    EntryFields f;
    bool inGroup = false, sawGroup = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of files with CRLF line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Another group, such as "[Desktop Action new]", switches reading off again, so its
            // own Exec or Icon cannot replace those of the application.
            inGroup = line == QLatin1String("[Desktop Entry]");
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without "=" or with nothing before it are skipped rather than failing the whole
        // file.
        if (eq <= 0)
            continue;
        // Keys are compared whole, so a localized "Icon[de]" does not match "Icon". When a key is
        // repeated, the last value stays.
        const QStringView key = line.left(eq).trimmed();
        const QString value = unescapeValue(line.mid(eq + 1).trimmed());
        if (key == QLatin1String("Type"))
            f.type = value;
        else if (key == QLatin1String("Exec"))
            f.exec = value;
        else if (key == QLatin1String("TryExec"))
            f.tryExec = value;
        else if (key == QLatin1String("Icon"))
            f.icon = value;
        else if (key == QLatin1String("Hidden"))
            f.hidden = value == QLatin1String("true");
        else if (key == QLatin1String("NoDisplay"))
            f.noDisplay = value == QLatin1String("true");
    }
    if (!sawGroup)
        return std::nullopt;
    return f;
}

// The letters that may follow "%" in Exec. splitExec() drops these pairs and keeps a "%" with any
// other letter unchanged.
bool isFieldCode(QChar c) {
    return QStringView(u"fFuUdDnNickvm").contains(c);
}

// True for "LANG=C", false for "=C": a setting needs a name before the sign.
bool isEnvAssignment(const QString& word) {
    const qsizetype eq = word.indexOf(QLatin1Char('='));
    return eq > 0;
}

// Programs that run other programs: they never stand for one application.
bool isLauncher(const QString& path) {
    const QString base = QFileInfo(path).fileName();
    // Never destroyed, as the other tables here: the index is built on the worker pool, which
    // may still be reading them while the program ends.
    static const auto& names = *new const QSet<QString>{"sh",  "bash",    "dash", "zsh",   "perl",
                                                        "env", "flatpak", "snap", "python"};
    // The prefix test also covers versioned interpreters such as "python3.11".
    return names.contains(base) || base.startsWith(QLatin1String("python"));
}

// The words of an Exec value: quoting undone, field codes dropped, "%%" kept as "%".
QStringList splitExec(const QString& exec) {
    // Example: "/opt/My App/run" --url=%u %%x, with the path in quotes, gives the three words
    // /opt/My App/run, --url= and %x.
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Inside quotes, blanks and "%" are ordinary characters, and a backslash makes the next
        // character literal. A quote that is never closed takes the rest of the line into its
        // word.
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                word += exec[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            continue;
        }
        // Set before the character is looked at, because a quote or a field code starts a word
        // without adding text to it.
        inWord = true;
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            // A lone "%" as the last character does not get here; it is kept as text by the branch
            // below.
            const QChar code = exec[++i];
            if (code == QLatin1Char('%'))
                word += code;
            else if (!isFieldCode(code))
                word += c, word += code;
        } else {
            word += c;
        }
    }
    // A field code at the end, as in "app %U", has started a word but left it empty, so it adds
    // nothing.
    if (inWord && !word.isEmpty())
        words << word;
    return words;
}

// The word of an Exec line that names the program, past an env wrapper's options and settings.
QString programWord(const QStringList& words) {
    // For "env LANG=C -u FOO /usr/bin/app", the index goes from 1 to 2 past the setting, then to 4
    // past "-u" and its value, and the result is "/usr/bin/app".
    qsizetype i = 0;
    if (i < words.size() && QFileInfo(words[i]).fileName() == QLatin1String("env")) {
        ++i;
        while (i < words.size() &&
               (words[i].startsWith(QLatin1Char('-')) || isEnvAssignment(words[i]))) {
            // Options whose value is the next word.
            static const auto& withValue =
                *new const QSet<QString>{"-u", "--unset", "-C", "--chdir", "-S", "--split-string"};
            i += withValue.contains(words[i]) ? 2 : 1;
        }
    }
    // The index can pass the end when an option lacks its value ("env -u" leaves it at 3 with 2
    // words), hence the bounds check; the result is then empty.
    return i < words.size() ? words[i] : QString();
}

// The canonical path of `word` (looked up on `path` when it has no slash); empty when none.
QString resolveProgram(const QString& word, const QStringList& path) {
    if (word.isEmpty())
        return {};
    QString found;
    if (word.contains(QLatin1Char('/'))) {
        // canonicalFilePath() resolves symlinks and is empty when the file does not exist, which
        // ends in the empty result below.
        found = QFileInfo(word).canonicalFilePath();
    } else {
        for (const QString& dir : path) {
            if (dir.isEmpty())
                continue;
            const QFileInfo info(dir + QLatin1Char('/') + word);
            // The first executable match in PATH order wins, as in a shell; directories of that
            // name are passed over.
            if (info.isFile() && info.isExecutable()) {
                found = info.canonicalFilePath();
                break;
            }
        }
    }
    // Both names are tested because a symlink can hide a launcher on either side: an application's
    // command may be a link to "snap", and "sh" is often a link to another shell.
    if (found.isEmpty() || isLauncher(word) || isLauncher(found))
        return {};
    return found;
}

}  // namespace

AppSearchPaths AppSearchPaths::fromEnvironment() {
    // Without a home folder, the folders below it are left out.
    const QString home = homePath();
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() && !home.isEmpty())
        dataHome = home + QStringLiteral("/.local/share");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");

    // The order is the precedence: buildInstalledAppIndex() lets the first folder holding an id
    // win, so the user's data folder comes before the system's, and the flatpak and snapd folders
    // follow.
    QStringList bases;
    if (!dataHome.isEmpty())
        bases += dataHome;
    // Empty parts are skipped, since an empty base would turn into "/applications".
    bases += dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (!home.isEmpty())
        bases += home + QStringLiteral("/.local/share/flatpak/exports/share");
    bases += QStringLiteral("/var/lib/flatpak/exports/share");

    AppSearchPaths p;
    for (const QString& base : bases) {
        // Cleaning makes "/usr/share/" and "/usr/share" give the same folder, so the duplicate
        // test catches both spellings. A flatpak folder already listed in XDG_DATA_DIRS keeps its
        // earlier place.
        const QString dir = QDir::cleanPath(base + QStringLiteral("/applications"));
        if (!p.applicationDirs.contains(dir))
            p.applicationDirs << dir;
    }
    // This is already the folder of the entries, so it is added without the "/applications"
    // suffix.
    const QString snap = QStringLiteral("/var/lib/snapd/desktop/applications");
    if (!p.applicationDirs.contains(snap))
        p.applicationDirs << snap;
    p.path = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return p;
}

// Walks the folders in order and makes one entry per id. It touches the file system for each entry
// and for its program lookup, which is why DesktopEntryApps runs it on a worker.
InstalledAppIndex buildInstalledAppIndex(const AppSearchPaths& paths) {
    std::vector<InstalledApp> entries;
    QSet<QString> claimed;
    for (const QString& dir : paths.applicationDirs) {
        const QString root = QDir::cleanPath(dir);
        // Symlinked folders are not followed, so a loop cannot trap the walk.
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The id is the path below the root with "-" for "/": kde/viewer.desktop becomes
            // "kde-viewer". The root is cleaned above so that exactly one slash follows it and
            // size() + 1 cuts at the right place.
            QString id = file.mid(root.size() + 1);
            id.chop(int(sizeof(".desktop") - 1));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            // A file named just ".desktop" leaves an empty id.
            if (id.isEmpty() || claimed.contains(id))
                continue;
            claimed.insert(id);  // the first folder holding an id wins, even a hidden entry
            // The id is claimed before the file is read, so an unreadable entry or one of another
            // type also masks the entries of that id in later folders.
            const auto fields = readEntry(file);
            if (!fields || fields->hidden || fields->type != QLatin1String("Application"))
                continue;
            InstalledApp app;
            app.id = id;
            app.icon = fields->icon;
            // Entries marked NoDisplay stay in the index with the flag set; only Hidden ones are
            // left out.
            app.noDisplay = fields->noDisplay;
            // TryExec names a program without arguments, so it is used as it is; only Exec has to
            // be split and searched for the program word.
            const QString word =
                fields->tryExec.isEmpty() ? programWord(splitExec(fields->exec)) : fields->tryExec;
            // May be empty, for a launcher or a program that is not installed. The entry is still
            // added, with its id and icon.
            app.program = resolveProgram(word, paths.path);
            entries.push_back(std::move(app));
        }
    }
    return InstalledAppIndex(std::move(entries));
}

DesktopEntryApps::DesktopEntryApps(AppSearchPaths paths, Worker& worker, QObject* parent)
    : InstalledApps(parent) {
    // The job holds only the paths and the shared result, not this object, so the build does not
    // touch members. The result lives as long as either lambda does.
    auto result = std::make_shared<InstalledAppIndex>();
    worker.run([paths = std::move(paths), result] { *result = buildInstalledAppIndex(paths); },
               this,
               [this, result] {
                   // The index and the flag are set before the signal, so a slot connected to
                   // ready() already sees the finished index.
                   index_ = std::move(*result);
                   ready_ = true;
                   emit ready();
               });
}

}  // namespace velnor::platform
