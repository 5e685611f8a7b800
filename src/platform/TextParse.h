#pragma once

// Locale-independent parsing of /proc and /sys text. Nothing here looks at the user's locale:
// numbers are read with std::from_chars, so a decimal comma in the environment changes nothing.

#include <bitset>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velnor::platform {

inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

inline std::optional<long long> parseInt(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    long long value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

inline std::optional<uint64_t> parseU64(std::string_view s) {
    s = trim(s);
    uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

inline std::optional<double> parseDouble(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

// Splits off the next token separated by white space; returns an empty view at the end.
inline std::string_view nextToken(std::string_view& s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    size_t n = 0;
    while (n < s.size() && !isSpace(s[n]))
        ++n;
    std::string_view token = s.substr(0, n);
    s.remove_prefix(n);
    return token;
}

// Splits off the next line (without its '\n'); returns false when nothing is left.
inline bool nextLine(std::string_view& s, std::string_view& line) {
    if (s.empty())
        return false;
    const size_t nl = s.find('\n');
    if (nl == std::string_view::npos) {
        line = s;
        s = {};
    } else {
        line = s.substr(0, nl);
        s.remove_prefix(nl + 1);
    }
    return true;
}

// In "Key:   value unit" files (/proc/meminfo, /proc/[pid]/status): the value of `key` as an
// unsigned number, ignoring a trailing unit. nullopt when the key is missing or malformed.
inline std::optional<uint64_t> keyedU64(std::string_view text, std::string_view key) {
    std::string_view rest = text, line;
    while (nextLine(rest, line)) {
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
            line[key.size()] == ':') {
            std::string_view value = line.substr(key.size() + 1);
            return parseU64(nextToken(value));
        }
    }
    return std::nullopt;
}

// In "KEY=value" files (uevent, os-release): the value of `key`, quotes removed.
inline std::optional<std::string_view> keyedValue(std::string_view text, std::string_view key) {
    std::string_view rest = text, line;
    while (nextLine(rest, line)) {
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
            line[key.size()] == '=') {
            std::string_view value = trim(line.substr(key.size() + 1));
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return std::nullopt;
}

// In "key : value" files (/proc/cpuinfo): the value of the first line with this key, trimmed.
inline std::optional<std::string_view> cpuInfoField(std::string_view text, std::string_view key) {
    std::string_view rest = text, line;
    while (nextLine(rest, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        if (trim(line.substr(0, colon)) != key)
            continue;
        return trim(line.substr(colon + 1));
    }
    return std::nullopt;
}

// The value of one hexadecimal digit, or -1 for any other character.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Processor numbers at or above this are never read from a processor list.
inline constexpr int kMaxCpus = 4096;

// A processor list in the kernel's format ("0-3,8,10-11"): the processors named, ascending and
// each once. A part that is malformed, descending or names a processor at or above kMaxCpus is
// skipped, and `rejected` (when given) is set.
inline std::vector<int> parseCpuList(std::string_view text, bool* rejected = nullptr) {
    std::bitset<kMaxCpus> listed;
    bool bad = false;
    text = trim(text);
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        const size_t dash = part.find('-');
        const auto first = parseU64(part.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : parseU64(part.substr(dash + 1));
        if (!first || !last || *last < *first || *last >= static_cast<uint64_t>(kMaxCpus)) {
            bad = true;
            continue;
        }
        for (uint64_t cpu = *first; cpu <= *last; ++cpu)
            listed.set(static_cast<size_t>(cpu));
    }
    std::vector<int> cpus;
    cpus.reserve(listed.count());
    for (int cpu = 0; cpu < kMaxCpus; ++cpu)
        if (listed.test(static_cast<size_t>(cpu)))
            cpus.push_back(cpu);
    if (rejected)
        *rejected = bad;
    return cpus;
}

// Difference of two counters that may step backwards (iowait does, counters reset): never negative.
inline uint64_t counterDelta(uint64_t now, uint64_t before) {
    return now >= before ? now - before : 0;
}

}  // namespace velnor::platform
