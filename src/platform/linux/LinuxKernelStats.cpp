// Kernel statistics from <root>/proc: stat, loadavg, meminfo, pressure/memory, and the zram
// devices under <root>/sys/block. Every file stays open, is read whole into one reused buffer and
// parsed in place with the C locale; a missing or malformed field is reported as absent, never
// guessed.

#include <sys/sysinfo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include "platform/KernelStats.h"
#include "platform/RootFs.h"
#include "platform/TextParse.h"
#include "platform/linux/KeptFile.h"

namespace velnor::platform {

namespace {

// Counted in memoryCounters() calls, not in seconds.
constexpr int kZramRescanEvery = 60;

// substr shortens its count to what is there, so a text shorter than the prefix just compares
// unequal.
bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The counters after the name of a "cpu" line. At least user, nice, system and idle must be
// there; the later fields came with newer kernels and read 0 when missing.
bool parseCpuTimes(std::string_view rest, CpuTimes& out) {
    // The order is that of the kernel's columns; moving an entry would put counters into the wrong
    // fields. The guest columns that follow are not read, and the kernel already includes them in
    // user and nice.
    uint64_t* const fields[] = {&out.user,   &out.nice, &out.system,  &out.idle,
                                &out.iowait, &out.irq,  &out.softirq, &out.steal};
    out = {};
    size_t count = 0;
    for (uint64_t* field : fields) {
        const std::string_view token = nextToken(rest);
        if (token.empty())
            break;
        // A malformed number fails the line even after four good ones. "10 0 5 100" succeeds with
        // the other four at 0, while "10 0 5" fails for having only three.
        const auto value = parseU64(token);
        if (!value)
            return false;
        *field = *value;
        ++count;
    }
    return count >= 4;
}

// "Key:   1234 kB" values of /proc/meminfo in bytes; absent when malformed or too large.
std::optional<uint64_t> meminfoBytes(std::string_view value) {
    const std::string_view number = nextToken(value);
    const std::string_view unit = nextToken(value);
    const auto n = parseU64(number);
    if (!n)
        return std::nullopt;
    // A number without a unit is taken as it stands.
    if (unit.empty())
        return n;
    // The limit is checked before multiplying, so the product cannot wrap: "16384 kB" gives
    // 16,777,216.
    if (unit != "kB" || *n > std::numeric_limits<uint64_t>::max() / 1024)
        return std::nullopt;
    return *n * 1024;
}

// One mutex guards the shared buffer and the kept files. The methods parse text inside that
// buffer, so the lock has to be held until parsing ends, not only during the read.
class LinuxKernelStats final : public KernelStats {
public:
    // Members are initialised in the order they are declared, and fs_ must stay declared before
    // the files whose paths it builds.
    explicit LinuxKernelStats(const QString& root)
        : fs_(root),
          liveMachine_(root == QStringLiteral("/")),
          stat_(fs_.absolute("proc/stat")),
          loadavg_(fs_.absolute("proc/loadavg")),
          meminfo_(fs_.absolute("proc/meminfo")),
          pressure_(fs_.absolute("proc/pressure/memory")) {
        buffer_.reserve(16 * 1024);
    }

    // Clears the result first, so nothing from an earlier call survives a failure. The total and
    // the list stand apart: a bad total line leaves the list usable, and a bad processor line
    // leaves the total. True means at least one of them was read.
    bool readProcessorTicks(ProcessorTicks& out) override {
        std::lock_guard lock(mutex_);
        out.total.reset();
        out.perProcessor.clear();
        out.perProcessorRead = false;
        const auto text = stat_.read(buffer_);
        if (!text)
            return false;
        std::string_view rest = *text, line;
        bool perProcessorOk = true, sawProcessorLines = false;
        while (nextLine(rest, line)) {
            if (!startsWith(line, "cpu"))
                break;  // the processor lines come first, together
            sawProcessorLines = true;
            // The file always goes on after the processor lines: one without its line break
            // was cut short and its last counter cannot be trusted.
            if (rest.empty() && text->back() != '\n') {
                // Only a cut line with a processor number, such as "cpu3 12", spoils the list. A
                // cut total line merely leaves the total absent.
                if (line.size() > 3 && !isSpace(line[3]))
                    perProcessorOk = false;
                break;
            }
            std::string_view body = line.substr(3);
            // A blank right after "cpu" marks the total line. For "cpu12 10 0 5 100" the id is
            // "12", and taking it leaves body at the counters.
            const std::string_view idText =
                body.empty() || isSpace(body.front()) ? std::string_view{} : nextToken(body);
            CpuTimes times;
            const bool ok = parseCpuTimes(body, times);
            if (idText.empty()) {
                if (ok)
                    out.total = times;
                continue;
            }
            const auto id = parseInt(idText);
            // Parsing goes on after a bad line, but one is enough to reject the whole list.
            if (!ok || !id || *id < 0 || *id > std::numeric_limits<int>::max()) {
                perProcessorOk = false;
                continue;
            }
            out.perProcessor.push_back({static_cast<int>(*id), times});
        }
        // A partial list would look as if the missing processors were offline, so it is dropped
        // entirely.
        if (!perProcessorOk)
            out.perProcessor.clear();
        out.perProcessorRead = perProcessorOk && sawProcessorLines;
        return out.total.has_value() || out.perProcessorRead;
    }

    // Takes the first three numbers of the line and leaves the process figures after them unread.
    // One missing, negative or non-finite value makes all three absent.
    std::optional<LoadAverages> loadAverages() override {
        std::lock_guard lock(mutex_);
        const auto text = loadavg_.read(buffer_, 4096);
        if (!text)
            return std::nullopt;
        std::string_view rest = *text;
        const auto one = parseDouble(nextToken(rest));
        const auto five = parseDouble(nextToken(rest));
        const auto fifteen = parseDouble(nextToken(rest));
        for (const auto& value : {one, five, fifteen})
            if (!value || !std::isfinite(*value) || *value < 0)
                return std::nullopt;
        return LoadAverages{*one, *five, *fifteen};
    }

    std::optional<MemoryCounters> memoryCounters() override {
        std::lock_guard lock(mutex_);
        const auto text = meminfo_.read(buffer_, 64 * 1024);
        if (!text)
            return std::nullopt;
        MemoryCounters counters;
        // Pairs a key with the member it fills, so one loop serves all the counters. Keys are
        // compared whole, so "SwapCached" cannot pass for another swap key.
        struct Field {
            std::string_view key;
            std::optional<uint64_t> MemoryCounters::*member;
        };
        static constexpr Field fields[] = {
            {"MemTotal", &MemoryCounters::total},
            {"MemAvailable", &MemoryCounters::available},
            {"SUnreclaim", &MemoryCounters::slabUnreclaimable},
            {"KernelStack", &MemoryCounters::kernelStack},
            {"PageTables", &MemoryCounters::pageTables},
            {"Zswap", &MemoryCounters::zswap},
            {"SwapTotal", &MemoryCounters::swapTotal},
            {"SwapFree", &MemoryCounters::swapFree},
        };
        std::string_view rest = *text, line;
        while (nextLine(rest, line)) {
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                continue;
            const std::string_view key = line.substr(0, colon);
            for (const Field& field : fields) {
                if (key == field.key) {
                    // The first occurrence counts; a repeated key is ignored.
                    if (!(counters.*field.member))
                        counters.*field.member = meminfoBytes(line.substr(colon + 1));
                    break;
                }
            }
        }
        // This reads into the same buffer, so it must stay after the loop: the meminfo text is
        // overwritten here.
        counters.zramUsed = zramUsedLocked();
        return counters;
    }

    // Prefers MemTotal of the tree being read and returns 0 when no source gives a size. The inner
    // block releases the lock before sysinfo(), which touches no shared state.
    uint64_t physicalMemoryBytes() override {
        {
            std::lock_guard lock(mutex_);
            if (const auto text = meminfo_.read(buffer_, 64 * 1024)) {
                std::string_view rest = *text, line;
                while (nextLine(rest, line)) {
                    if (startsWith(line, "MemTotal:")) {
                        // Nine is the length of "MemTotal:". A malformed value ends the search and
                        // leads on to the fallback.
                        if (const auto bytes = meminfoBytes(line.substr(9)))
                            return *bytes;
                        break;
                    }
                }
            }
        }
        // The kernel's own figure, but only for the machine we run on, never for a copied tree.
        struct sysinfo info {};
        // totalram counts units of mem_unit bytes, so both are needed; the widening comes before
        // the multiplication to keep a 32-bit product from wrapping.
        if (liveMachine_ && ::sysinfo(&info) == 0)
            return static_cast<uint64_t>(info.totalram) * info.mem_unit;
        return 0;
    }

    // Reads the avg10 share from the lines "some" and "full". Either line may be missing; only
    // when neither gives a value is the whole result absent.
    std::optional<PressureStall> memoryPressure() override {
        std::lock_guard lock(mutex_);
        const auto text = pressure_.read(buffer_, 4096);
        if (!text)
            return std::nullopt;
        PressureStall stall;
        std::string_view rest = *text, line;
        while (nextLine(rest, line)) {
            std::string_view fields = line;
            const std::string_view kind = nextToken(fields);
            // Points at the field for this line, and stays null for any other kind of line, which
            // is then skipped.
            std::optional<double>* target = kind == "some"   ? &stall.someAvg10
                                            : kind == "full" ? &stall.fullAvg10
                                                             : nullptr;
            if (!target)
                continue;
            for (std::string_view token = nextToken(fields); !token.empty();
                 token = nextToken(fields)) {
                if (startsWith(token, "avg10=")) {
                    const auto value = parseDouble(token.substr(6));
                    // A malformed value leaves the field absent, and the later averages of the
                    // line are not tried in its place.
                    if (value && std::isfinite(*value))
                        *target = value;
                    break;
                }
            }
        }
        if (!stall.someAvg10 && !stall.fullAvg10)
            return std::nullopt;
        return stall;
    }

private:
    // The caller must hold mutex_, since this uses the shared buffer and changes the device list
    // and the countdown.
    uint64_t zramUsedLocked() {
        // The countdown starts at 0, so the first call scans; the next scans come at calls 61 and
        // 121. A device added in between is counted from the following scan on.
        if (zramRescanIn_ <= 0) {
            std::vector<std::string> names;
            for (std::string& name : fs_.listDir("sys/block"))
                if (startsWith(name, "zram"))
                    names.push_back(std::move(name));
            std::sort(names.begin(), names.end());
            zramDevices_.clear();
            for (const std::string& name : names)
                zramDevices_.emplace_back(fs_.absolute("sys/block/" + name + "/mm_stat"));
            zramRescanIn_ = kZramRescanEvery;
        }
        --zramRescanIn_;
        uint64_t used = 0;
        for (KeptFile& file : zramDevices_) {
            const auto text = file.read(buffer_, 4096);
            // A device that gives no text, for instance after its removal, adds nothing and stays
            // in the list until the next scan.
            if (!text)
                continue;
            // orig_data_size compr_data_size mem_used_total ...
            std::string_view rest = *text;
            // Two numbers are skipped to reach the third, the memory the device really takes:
            // "4096 74 12288" adds 12,288.
            nextToken(rest);
            nextToken(rest);
            if (const auto value = parseU64(nextToken(rest)))
                used += *value;
        }
        return used;
    }

    RootFs fs_;
    const bool liveMachine_;
    std::mutex mutex_;
    std::string buffer_;
    KeptFile stat_, loadavg_, meminfo_, pressure_;
    std::vector<KeptFile> zramDevices_;
    int zramRescanIn_ = 0;
};

}  // namespace

// The sysinfo() fallback is enabled only when the root is written exactly "/".
std::shared_ptr<KernelStats> makeKernelStats(const QString& root) {
    return std::make_shared<LinuxKernelStats>(root);
}

}  // namespace velnor::platform
