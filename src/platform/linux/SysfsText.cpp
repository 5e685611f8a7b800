/*
 * Reads short sysfs files and returns cleaned values, or nothing when the content is unusable.
 * Text passes through readSysfsText(), which bounds the read, and sysfsText(), which cuts, checks
 * and decodes it; readDmiText() also drops firmware filler. readFirstLine() and readCount() take a
 * separate path that does no character or UTF-8 checks.
 */
#include "platform/linux/SysfsText.h"

#include <QStringDecoder>
#include <algorithm>

#include "platform/RootFs.h"
#include "platform/TextParse.h"

namespace velnor::platform {

std::optional<QString> sysfsText(std::string_view raw, size_t maxBytes) {
    if (const size_t nul = raw.find('\0'); nul != std::string_view::npos)
        raw = raw.substr(0, nul);
    if (const size_t nl = raw.find('\n'); nl != std::string_view::npos)
        raw = raw.substr(0, nl);
    raw = trim(raw);
    // The limit applies to bytes left after cutting and trimming, not to characters. Blank text is
    // reported as nothing.
    if (raw.empty() || raw.size() > maxBytes)
        return std::nullopt;
    for (const char c : raw) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test below,
        // refusing every non-ASCII letter. The cast lets them through to the decoder.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return std::nullopt;
    }
    // Stateless makes a sequence cut off at the end an error instead of being held for a next
    // call.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder returns a lazy result, and converting it to QString does the work. With auto
    // here, hasError() would be asked before anything was decoded.
    QString text = decode(QByteArrayView(raw.data(), static_cast<qsizetype>(raw.size())));
    if (decode.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> readSysfsText(RootFs& fs, std::string_view path, size_t maxBytes) {
    // One byte more than allowed tells an over-long file from one of the largest size.
    auto raw = fs.read(path, maxBytes + 2);
    // With maxBytes 64, 64 bytes and a newline make 65 and pass, while 66 are refused. 65 bytes
    // without a newline pass here but fail in sysfsText().
    if (!raw || raw->size() > maxBytes + 1)
        return std::nullopt;
    return sysfsText(*raw, maxBytes);
}

bool isFirmwarePlaceholder(const QString& text) {
    static const QString kPlaceholders[] = {
        QStringLiteral("To be filled by O.E.M."),
        QStringLiteral("To be filled by OEM"),
        QStringLiteral("Default string"),
        QStringLiteral("Default"),
        QStringLiteral("System Product Name"),
        QStringLiteral("System manufacturer"),
        QStringLiteral("System Version"),
        QStringLiteral("System Serial Number"),
        QStringLiteral("Base Board Product Name"),
        QStringLiteral("Base Board Version"),
        QStringLiteral("Base Board Serial Number"),
        QStringLiteral("Chassis Manufacture"),
        QStringLiteral("Type1ProductConfigId"),
        QStringLiteral("Not Applicable"),
        QStringLiteral("Not Specified"),
        QStringLiteral("Not Available"),
        QStringLiteral("N/A"),
        QStringLiteral("None"),
        QStringLiteral("OEM"),
        QStringLiteral("O.E.M."),
        QStringLiteral("Unknown"),
        QStringLiteral("Invalid"),
        QStringLiteral("0123456789"),
        QStringLiteral("123456789"),
    };
    // The whole text must match, ignoring case; a longer name that merely contains one of these is
    // kept.
    for (const QString& p : kPlaceholders)
        if (text.compare(p, Qt::CaseInsensitive) == 0)
            return true;
    // Zeros alone, perhaps with separators ("0", "00000000", "0000-0000").
    bool zero = false;
    // "0000-0000" gives true, "00A0" stops at the 'A' with false, and "--" or empty text gives
    // false because no zero was seen.
    for (const QChar c : text) {
        if (c == u'0')
            zero = true;
        else if (c != u' ' && c != u'-' && c != u'.' && c != u':' && c != u'_')
            return false;
    }
    return zero;
}

std::optional<QString> readDmiText(RootFs& fs, std::string_view field) {
    auto text = readSysfsText(fs, "sys/class/dmi/id/" + std::string(field));
    if (!text || isFirmwarePlaceholder(*text))
        return std::nullopt;
    return text;
}

std::optional<std::string> readFirstLine(RootFs& fs, std::string_view path, size_t maxBytes) {
    auto raw = fs.read(path, maxBytes);
    // A full buffer may be a cut-off file, so exactly maxBytes is refused too, even when the first
    // line is short. An empty first line, unlike in sysfsText(), comes back as an empty string.
    if (!raw || raw->size() >= maxBytes)
        return std::nullopt;
    std::string_view line = *raw;
    if (const size_t nl = line.find('\n'); nl != std::string_view::npos)
        line = line.substr(0, nl);
    return std::string(trim(line));
}

std::optional<uint64_t> readCount(RootFs& fs, std::string_view path) {
    const auto line = readFirstLine(fs, path, 64);
    return line ? parseU64(*line) : std::nullopt;
}

std::string lastComponent(std::string_view path) {
    // Trailing slashes go first, so "a/b//" gives "b" rather than an empty name; "/" alone gives
    // an empty string.
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace velnor::platform
