/*
 * Turns the files of each process below a proc folder into rows for a process table, and answers
 * questions on one process: program path, sandbox app, disk use, open sockets. The constructor
 * opens the folder handles, listProcesses() walks the pid folders, and free functions parse the
 * text. The member functions share buffer_ and path_ without a lock, so a text they hand out lasts
 * until the next read, and one object must not serve two threads at once. Processes come and go
 * meanwhile, so a file that cannot be opened is an ordinary outcome.
 */
#include "platform/linux/LinuxProcessSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/RootFs.h"
#include "platform/TextParse.h"

namespace velnor::platform {

namespace {

constexpr uint64_t kKernelThreadFlag = 0x00200000;  // PF_KTHREAD

// The whole name must be a number that fits: "self" fails on its first character, "12ab" because
// parsing stops early, and a number beyond int32_t on ec.
bool isPidName(const char* name, int32_t& pid) {
    if (*name < '1' || *name > '9')
        return false;
    const char* end = name + std::strlen(name);
    auto [ptr, ec] = std::from_chars(name, end, pid);
    return ec == std::errc() && ptr == end && pid > 0;
}

}  // namespace

// Without a complete line the flags were not read, so the answer is false; listProcesses() then
// still has the Kthread line of status to go by.
bool ProcStat::isKernelThread() const {
    return complete && (flags & kKernelThreadFlag) != 0;
}

std::optional<ProcStat> parseProcStat(std::string_view text) {
    // The command name may hold spaces and parentheses of its own, so it runs to the last ")".
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    // A ")" before the "(" would make the length below wrap around, so it is refused here.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    ProcStat stat;
    // A view into `text`: it lasts no longer than the caller's buffer. "7 (a) b) S" gives open 2
    // and close 7, so four characters from 3, "a) b".
    stat.name = text.substr(open + 1, close - open - 1);

    // Fields after the name, counted from the state (field 3 of proc(5)).
    std::string_view rest = text.substr(close + 1);
    // Token i is field i + 3, so 25 tokens reach field 27, the end of the code range; flags, field
    // 9, are token 6.
    std::string_view tokens[25];
    size_t count = 0;
    for (auto& token : tokens) {
        token = nextToken(rest);
        if (token.empty())
            break;
        ++count;
    }
    // The last field that must be there is token 21, hence 22 tokens. A shorter line still gives
    // its name.
    if (count < 22)
        return stat;
    const auto flags = parseU64(tokens[6]);
    const auto utime = parseU64(tokens[11]);
    const auto stime = parseU64(tokens[12]);
    const auto threads = parseInt(tokens[17]);
    const auto start = parseU64(tokens[19]);
    const auto rss = parseInt(tokens[21]);
    // All or nothing: the numbers are copied once every one has parsed, so a garbled field cannot
    // leave a mix of real values and zeros.
    if (!flags || !utime || !stime || !threads || !start || !rss)
        return stat;
    stat.flags = *flags;
    stat.utimeTicks = *utime;
    stat.stimeTicks = *stime;
    stat.threads = std::max<int64_t>(0, *threads);
    stat.startTime = *start;
    // Clamped while still signed; a negative count cast to unsigned would become a huge one.
    stat.rssPages = static_cast<uint64_t>(std::max<long long>(0, *rss));
    stat.complete = true;
    // The code range is optional: a line that ends earlier, or garbled values here, leave 0 and do
    // not undo `complete`.
    if (count == 25) {
        stat.codeStart = parseU64(tokens[23]).value_or(0);
        stat.codeEnd = parseU64(tokens[24]).value_or(0);
    }
    return stat;
}

// The first letter picks the few keys worth comparing. A key that is absent leaves its optional
// empty, which callers can tell from a real 0.
ProcStatus parseProcStatus(std::string_view text) {
    ProcStatus status;
    // Takes the first token after the key, so the unit is left out: "VmRSS: 1234 kB" gives 1234.
    auto value = [](std::string_view line, size_t keyLength) {
        std::string_view rest = line.substr(keyLength);
        return parseU64(nextToken(rest));
    };
    std::string_view rest = text, line;
    while (nextLine(rest, line)) {
        // Also keeps line[0] below from reading an empty line.
        if (line.size() < 5)
            continue;
        switch (line[0]) {
            case 'U':
                if (line.compare(0, 4, "Uid:") == 0) {
                    std::string_view ids = line.substr(4);
                    nextToken(ids);  // the real user; the effective one follows
                    if (auto euid = parseU64(nextToken(ids)); euid && *euid <= UINT32_MAX)
                        status.effectiveUid = static_cast<uint32_t>(*euid);
                }
                break;
            case 'V':
                if (line.compare(0, 6, "VmRSS:") == 0)
                    status.vmRssKiB = value(line, 6);
                else if (line.compare(0, 7, "VmSwap:") == 0)
                    status.vmSwapKiB = value(line, 7);
                break;
            case 'R':
                if (line.compare(0, 8, "RssAnon:") == 0)
                    status.rssAnonKiB = value(line, 8);
                else if (line.compare(0, 9, "RssShmem:") == 0)
                    status.rssShmemKiB = value(line, 9);
                break;
            case 'K':
                // An absent or unreadable value is an empty optional, which does not equal 1, so
                // the process counts as an ordinary one.
                if (line.compare(0, 8, "Kthread:") == 0)
                    status.kernelThread = value(line, 8) == 1u;
                break;
            default:
                break;
        }
    }
    return status;
}

// A root that cannot be opened, or has no proc folder, raises no error: procFd_ stays -1, procDir_
// stays null and listings come back empty.
LinuxProcessSource::LinuxProcessSource(const QString& root, std::optional<uint32_t> currentUser,
                                       ProcessorCount::AffinityReader affinity)
    : uid_(currentUser.value_or(static_cast<uint32_t>(::getuid()))),
      processorCount_(root, std::move(affinity)) {
    // readPidFile() grows the buffer by doubling, which would stay at 0 from an empty one, so it
    // needs a size before the first read.
    buffer_.resize(16 * 1024);
    const QByteArray rootPath = (root.isEmpty() ? QStringLiteral("/") : root).toLocal8Bit();
    const int rootFd = ::open(rootPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd >= 0) {
        procFd_ = ::openat(rootFd, "proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(rootFd);
    }
    if (procFd_ >= 0) {
        // The listing walks its own handle so that rewinding it never disturbs procFd_.
        const int listFd = ::openat(procFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listFd >= 0) {
            // On success the stream owns listFd and closedir() closes it; the descriptor is closed
            // by hand only when that fails.
            procDir_ = ::fdopendir(listFd);
            if (!procDir_)
                ::close(listFd);
        }
    }

    // Read here too, so that processorCount() has an answer before the first listing.
    processors_ = processorCount_.read();

    const long page = ::sysconf(_SC_PAGESIZE);
    // sysconf() answers -1 on failure, and then the member defaults stand. The tick rate below is
    // also a divisor, so it must not become 0.
    if (page > 0)
        pageSize_ = static_cast<uint64_t>(page);
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (ticks > 0)
        ticksPerSecond_ = static_cast<uint64_t>(ticks);
}

LinuxProcessSource::~LinuxProcessSource() {
    if (procDir_)
        ::closedir(procDir_);
    if (procFd_ >= 0)
        ::close(procFd_);
}

// Builds "1234/stat" in path_, or just "1234" for an empty `file`, which names the process folder
// itself. Each call overwrites the last result.
const char* LinuxProcessSource::pidPath(int32_t pid, std::string_view file) {
    char* end = path_ + sizeof path_ - 1;
    auto [ptr, ec] = std::to_chars(path_, end, pid);
    // `end` leaves one byte for the terminator, and the 1 added here is the slash. A name that
    // does not fit gives an empty path, which the system calls refuse with ENOENT.
    if (ec != std::errc() || static_cast<size_t>(end - ptr) < file.size() + 1) {
        path_[0] = '\0';
        return path_;
    }
    if (!file.empty()) {
        *ptr++ = '/';
        std::memcpy(ptr, file.data(), file.size());
        ptr += file.size();
    }
    *ptr = '\0';
    return path_;
}

std::optional<std::string_view> LinuxProcessSource::readPidFile(int32_t pid,
                                                                std::string_view file) {
    // Never blocks: a FIFO or a stalled mount under the process folder must not hold a worker.
    const int fd =
        ::openat(procFd_, pidPath(pid, file), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    size_t used = 0;
    bool ok = true;
    for (;;) {
        // Doubles from 16 KiB up to 1 MiB and keeps the size for later reads. A longer file is cut
        // there and still returned.
        if (used == buffer_.size()) {
            if (buffer_.size() >= (1u << 20))
                break;  // far beyond any of these files
            buffer_.resize(buffer_.size() * 2);
        }
        const ssize_t n = ::read(fd, buffer_.data() + used, buffer_.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // What was read before the error is dropped, so a caller never parses half a file as
            // if it were whole.
            ok = false;
            break;
        }
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
        // These proc files come out in one piece: a short read that ends a line is the whole
        // file, which saves the extra read that would only return 0.
        if (used < buffer_.size() && buffer_[used - 1] == '\n')
            break;
    }
    // close() may set errno itself; this keeps the value of a failed read for the caller.
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    if (!ok)
        return std::nullopt;
    return std::string_view(buffer_.data(), used);
}

bool LinuxProcessSource::mayInspect(const ProcessEntry& entry) const {
    // io and fd of another user's process answer EACCES; root may read them all.
    return uid_ == 0 || entry.uid == uid_;
}

std::vector<ProcessEntry> LinuxProcessSource::listProcesses() {
    std::vector<ProcessEntry> list;
    // Read once per listing, so one pass divides every share by the same count.
    processors_ = processorCount_.read();
    if (!procDir_)
        return list;
    ::rewinddir(procDir_);
    // The last count plus some room usually spares the list from moving its entries while it
    // grows.
    list.reserve(lastCount_ + 64);
    while (const dirent* item = ::readdir(procDir_)) {
        int32_t pid = 0;
        if (!isPidName(item->d_name, pid))
            continue;

        auto statText = readPidFile(pid, "stat");
        if (!statText)
            continue;  // exited since the listing
        auto stat = parseProcStat(*statText);
        // A process whose flags could not be read passes here and is tested again on its status
        // text.
        if (!stat || stat->isKernelThread())
            continue;
        ProcessEntry entry;
        entry.pid = pid;
        entry.name =
            QString::fromUtf8(stat->name.data(), static_cast<qsizetype>(stat->name.size()));
        entry.startTime = stat->startTime;
        entry.codeStart = stat->codeStart;
        entry.codeEnd = stat->codeEnd;
        // The numbers in this copy stay good, but its name still points into buffer_, which the
        // status read overwrites; entry.name already holds its own text.
        const ProcStat fields = *stat;  // the views die with the next read

        auto statusText = readPidFile(pid, "status");
        if (!statusText)
            continue;  // exited between the two reads
        const ProcStatus status = parseProcStatus(*statusText);
        if (status.kernelThread)
            continue;
        // Without a readable owner the process belongs to nobody we know.
        entry.uid = status.effectiveUid.value_or(UINT32_MAX);

        // An incomplete stat line still gives a row, but without task figures, rather than with
        // zeros that look measured.
        if (fields.complete) {
            ProcessTaskInfo task;
            const uint64_t ticks = fields.utimeTicks + fields.stimeTicks;
            // Whole seconds and the rest are converted apart, because ticks times a billion would
            // overflow 64 bits from about 18 billion ticks. At 100 ticks a second, 12345 ticks
            // give 123 s plus 45 ticks, 123,450,000,000 ns.
            task.cpuNanos = ticks / ticksPerSecond_ * 1'000'000'000 +
                            ticks % ticksPerSecond_ * 1'000'000'000 / ticksPerSecond_;
            task.threadCount = fields.threads;
            task.residentBytes =
                status.vmRssKiB ? *status.vmRssKiB * 1024 : fields.rssPages * pageSize_;
            // Without RssAnon there is no footprint; missing shared or swap figures count as 0.
            // With 2000, 100 and 300 KiB the sum is 2400 KiB, or 2,457,600 bytes.
            if (status.rssAnonKiB)
                task.footprintBytes = (*status.rssAnonKiB + status.rssShmemKiB.value_or(0) +
                                       status.vmSwapKiB.value_or(0)) *
                                      1024;
            entry.task = task;
        }
        list.push_back(std::move(entry));
    }
    lastCount_ = list.size();
    return list;
}

std::optional<QString> LinuxProcessSource::executablePath(int32_t pid) {
    if (procFd_ < 0)
        return std::nullopt;
    char target[4096];
    const ssize_t n = ::readlinkat(procFd_, pidPath(pid, "exe"), target, sizeof target);
    // readlinkat() cuts a long target silently and adds no terminator, so a full buffer may hold
    // half a path and counts as a failure.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target)
        return std::nullopt;
    return QString::fromUtf8(target, n);
}

std::optional<QString> LinuxProcessSource::sandboxAppID(int32_t pid) {
    if (procFd_ < 0)
        return std::nullopt;
    const auto text = readPidFile(pid, "cgroup");
    // The view is parsed at once and the result owns its text, so the next read cannot spoil it.
    return text ? sandboxAppIDFromCgroup(*text) : std::nullopt;
}

namespace {

bool allOf(std::string_view s, bool (*pred)(char)) {
    for (char c : s)
        if (!pred(c))
            return false;
    // An empty text fails, so a unit name that ends in "-" does not pass for one with a number.
    return !s.empty();
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f');
}

// "NAME-xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" -> "NAME"; other text unchanged.
std::string_view withoutUuidSuffix(std::string_view s) {
    constexpr size_t kUuid = 36;
    // There must be at least one character before the dash, so the shortest match is 38 characters
    // long.
    if (s.size() <= kUuid + 1 || s[s.size() - kUuid - 1] != '-')
        return s;
    const std::string_view uuid = s.substr(s.size() - kUuid);
    for (size_t i = 0; i < kUuid; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? uuid[i] != '-' : !isHex(uuid[i]))
            return s;
    }
    return s.substr(0, s.size() - kUuid - 1);
}

// The caller must pass a name that ends in ".scope", as the suffix is cut unchecked.
// "app-flatpak-org.example.App-1234.scope" gives "org.example.App", and "snap.foo.bar.1234.scope"
// gives "foo_bar".
std::optional<QString> appIdOfScope(std::string_view unit) {
    unit.remove_suffix(sizeof(".scope") - 1);
    constexpr std::string_view flatpak = "app-flatpak-";
    if (unit.starts_with(flatpak)) {
        unit.remove_prefix(flatpak.size());
        // The last dash, since the app ID may hold dashes: "org.example.My-App-1234" must give
        // "org.example.My-App".
        const size_t dash = unit.rfind('-');
        if (dash == std::string_view::npos || dash == 0 || !allOf(unit.substr(dash + 1), isDigit))
            return std::nullopt;
        return QString::fromUtf8(unit.substr(0, dash));
    }
    constexpr std::string_view snap = "snap.";
    if (unit.starts_with(snap)) {
        unit.remove_prefix(snap.size());
        const size_t dot = unit.find('.');
        if (dot == std::string_view::npos || dot == 0)
            return std::nullopt;
        const std::string_view name = unit.substr(0, dot);
        std::string_view app = unit.substr(dot + 1);
        app = withoutUuidSuffix(app.substr(0, app.find('.')));
        if (app.empty())
            return std::nullopt;
        return QString::fromUtf8(name) + QLatin1Char('_') + QString::fromUtf8(app);
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> sandboxAppIDFromCgroup(std::string_view text) {
    std::optional<std::string_view> path;
    std::string_view line;
    while (nextLine(text, line)) {
        // hierarchy:controllers:path
        const size_t first = line.find(':');
        if (first == std::string_view::npos)
            continue;
        // Just the first two colons separate fields; later ones belong to the path.
        const size_t second = line.find(':', first + 1);
        if (second == std::string_view::npos)
            continue;
        const std::string_view id = line.substr(0, first);
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view p = line.substr(second + 1);
        if (id == "0" && controllers.empty()) {
            path = p;
            break;  // the unified hierarchy stands
        }
        if (controllers == "name=systemd")
            path = p;
    }
    if (!path || !path->starts_with('/'))
        return std::nullopt;
    std::string_view rest = *path;
    std::optional<std::string_view> scope;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        // Overwritten at each match, so the deepest scope wins and an outer one is not tried
        // again. The size test asks for a name before ".scope".
        if (part.size() > 6 && part.ends_with(".scope"))
            scope = part;
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return scope ? appIdOfScope(*scope) : std::nullopt;
}

std::optional<ProcessDiskUsage> LinuxProcessSource::diskUsage(const ProcessEntry& entry) {
    // Another user's process reads as zero use, not as a failure.
    if (!mayInspect(entry))
        return ProcessDiskUsage{};
    auto text = readPidFile(entry.pid, "io");
    if (!text) {
        // A process that is still there but will not show its counters (not dumpable, or a
        // kernel without I/O accounting) reads as zero; one that has gone reads as a failure.
        const bool exists = ::faccessat(procFd_, pidPath(entry.pid, ""), F_OK, 0) == 0;
        if (exists)
            return ProcessDiskUsage{};
        return std::nullopt;
    }
    // Both counters are needed; one alone would pass off a missing figure as 0.
    const auto read = keyedU64(*text, "read_bytes");
    const auto written = keyedU64(*text, "write_bytes");
    if (!read || !written)
        return std::nullopt;
    return ProcessDiskUsage{*read, *written};
}

int64_t LinuxProcessSource::countOpenSockets(const ProcessEntry& entry) {
    if (procFd_ < 0 || !mayInspect(entry))
        return 0;
    const int fd = ::openat(procFd_, pidPath(entry.pid, "fd"), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // The stream takes over fd, which stays usable for readlinkat() below until closedir() closes
    // it.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    static constexpr std::string_view kSocket = "socket:[";
    int64_t sockets = 0;
    // Only the start of the link text is compared, so it does no harm when a longer target is cut.
    char target[64];
    while (const dirent* item = ::readdir(dir)) {
        if (item->d_name[0] == '.')
            continue;
        const ssize_t n = ::readlinkat(fd, item->d_name, target, sizeof target);
        // The length is tested first, as a failed or short read leaves stale bytes in `target`.
        // The cast keeps the comparison signed; otherwise -1 would pass as a huge length.
        if (n >= static_cast<ssize_t>(kSocket.size()) &&
            std::string_view(target, kSocket.size()) == kSocket)
            ++sockets;
    }
    ::closedir(dir);
    return sockets;
}

std::unique_ptr<ProcessSource> makeProcessSource(const QString& root) {
    return std::make_unique<LinuxProcessSource>(root);
}

}  // namespace velnor::platform
