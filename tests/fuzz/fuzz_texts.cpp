// The pure text readers of /proc and /sys: the input's first byte picks the reader, the rest is
// the text. Results are checked for the bounds the callers rely on.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/TextParse.h"
#include "platform/UsbDevices.h"
#include "platform/linux/LinuxNetwork.h"
#include "platform/linux/LinuxProcessSource.h"
#include "platform/linux/MountTable.h"

using namespace velnor::platform;

// The first byte modulo 12 picks the case: 14 runs case 2, and 11 falls to default. Renumbering
// the cases would send existing corpus inputs to other readers. Cases 6 and 8 check their results;
// the others only have to return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 12) {
        case 0:
            (void)parseProcStat(text);
            break;
        case 1:
            (void)parseProcStatus(text);
            break;
        case 2:
            (void)parseNetDev(text);
            break;
        case 3: {
            // A NUL byte divides the two route tables. Without one, split is npos: the whole text
            // becomes v4, and the test below keeps npos + 1 from wrapping to 0 and making it v6 as
            // well.
            const size_t split = text.find('\0');
            const std::string_view v4 = text.substr(0, split);
            const std::string_view v6 =
                split == std::string_view::npos ? std::string_view{} : text.substr(split + 1);
            (void)defaultRouteInterfaces(v4, v6);
            break;
        }
        case 4:
            (void)parseMountInfo(text);
            break;
        case 5:
            (void)decodeMountEscapes(text);
            (void)decodeUdevEscapes(text);
            break;
        case 6: {
            const std::vector<int> cpus = parseCpuList(text);
            // The list must be strictly ascending: is_sorted lets equal neighbours through and
            // adjacent_find catches them. Once sorted, the first and last entries bound all the
            // others.
            if (cpus.size() > size_t(kMaxCpus) || !std::is_sorted(cpus.begin(), cpus.end()) ||
                std::adjacent_find(cpus.begin(), cpus.end()) != cpus.end() ||
                (!cpus.empty() && (cpus.front() < 0 || cpus.back() >= kMaxCpus)))
                std::abort();
            break;
        }
        case 7:
            (void)parseMilliamps(text);
            break;
        case 8:
            // No result is acceptable, but a returned ID must fit in 32 bits.
            if (auto id = usbLocationID(text); id && *id > 0xFFFFFFFFull)
                std::abort();
            break;
        case 9:
            (void)keyedU64(text, "MemTotal");
            (void)keyedValue(text, "PRETTY_NAME");
            break;
        case 10:
            (void)parseInt(text);
            (void)parseU64(text);
            (void)parseDouble(text);
            break;
        default: {
            // Both calls shorten the view they are given, and the loops end only because of that;
            // a call that stopped advancing would show up as a hang.
            std::string_view rest = text, line;
            while (nextLine(rest, line))
                while (!nextToken(line).empty()) {
                }
            break;
        }
    }
    return 0;
}
