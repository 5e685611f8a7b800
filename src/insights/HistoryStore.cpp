// The stored form of the history: encode and decode.
#include <charconv>
#include <cmath>

#include "insights/HistoryService.h"
#include "platform/TextParse.h"

namespace velnor::insights {

namespace {

// Shortest text that reads back as the same double.
void appendNumber(QByteArray& out, double v) {
    // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters, so
    // 32 leave room. to_chars writes no terminator, which is why the next append takes its length
    // from res.ptr.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr - buf);
}

// Spelled out as ASCII ranges so that the answer does not depend on the locale, as isxdigit could.
bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The canonical 8-4-4-4-12 form only (either letter case): no braces, no other spellings.
std::optional<QUuid> parseUuid(std::string_view text) {
    // The length is settled first, so the loop below can index all 36 positions without further
    // bounds checks.
    if (text.size() != 36)
        return std::nullopt;
    for (size_t i = 0; i < 36; ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 13, 18 and 23, each one place
        // after the digits before it.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isHex(text[i]))
            return std::nullopt;
    }
    // QUuid::fromString also takes the braced form, hence the checks above. By now the text is
    // plain ASCII, so reading it as Latin-1 changes nothing.
    return QUuid::fromString(QLatin1String(text.data(), static_cast<qsizetype>(text.size())));
}

// A strict reader of the JSON text the history is stored as. Qt's own parser is far too slow
// for a thirty-day history (over 100 ms), so the few shapes needed here are read directly:
// an array of objects whose values are numbers, strings or null; values of unknown keys may be
// anything and are skipped.
class JsonReader {
public:
    // Keeps bare pointers into the caller's bytes, which must stay alive and unchanged while the
    // reader is used. A failed read may leave the position partway through a value, so the caller
    // has to give up rather than retry.
    JsonReader(const char* p, const char* end) : p_(p), end_(end) {}

    // On a mismatch only white space has been passed, so a caller can try another character next.
    // The loops rely on this: consume(',') fails at the closing bracket and leaves it for the
    // following consume.
    bool consume(char c) {
        skipSpace();
        if (p_ == end_ || *p_ != c)
            return false;
        ++p_;
        return true;
    }
    bool atEnd() {
        skipSpace();
        return p_ == end_;
    }

    // Reads one object with its keys in any order. Each required field sets its bit in `seen`, and
    // the object counts only if all six bits are set at the end. A repeated key overwrites the
    // earlier value, so the last one wins.
    std::optional<HistoryService::Sample> sample() {
        if (!consume('{'))
            return std::nullopt;
        HistoryService::Sample s;
        // One bit per required key; kAll is their sum, 1+2+4+8+16+32 = 63. A new required key
        // needs the next power of two and a new kAll. userActiveSeconds has no bit because it may
        // be absent.
        enum : unsigned {
            kId = 1,
            kDate = 2,
            kCpu = 4,
            kMemory = 8,
            kDown = 16,
            kUp = 32,
            kAll = 63
        };
        unsigned seen = 0;
        // An empty object skips the loop with `seen` still 0 and is turned down by the kAll check.
        if (!consume('}')) {
            do {
                // A comma before the closing brace also ends here: the loop runs again and finds
                // '}' where a key must start.
                if (!string(key_) || !consume(':'))
                    return std::nullopt;
                // The five plain number fields share one path: the key picks the destination and
                // its bit, and a single number() call fills it. A null target sends the key on to
                // the special cases below.
                double* target = nullptr;
                unsigned bit = 0;
                if (key_ == "date") {
                    target = &s.date, bit = kDate;
                } else if (key_ == "cpu") {
                    target = &s.cpu, bit = kCpu;
                } else if (key_ == "memory") {
                    target = &s.memory, bit = kMemory;
                } else if (key_ == "downloadBPS") {
                    target = &s.downloadBPS, bit = kDown;
                } else if (key_ == "uploadBPS") {
                    target = &s.uploadBPS, bit = kUp;
                }
                if (target) {
                    if (!number(*target))
                        return std::nullopt;
                    // The bit is set after the value has been read, so a key with a malformed
                    // value cannot count as present.
                    seen |= bit;
                } else if (key_ == "id") {
                    if (!string(text_))
                        return std::nullopt;
                    const auto id = parseUuid(text_);
                    if (!id)
                        return std::nullopt;
                    s.id = *id;
                    seen |= kId;
                } else if (key_ == "userActiveSeconds") {
                    // A null and a missing key both end as an empty optional. Null is tried first
                    // because literal() moves past the word only when it matches.
                    if (literal("null")) {
                        s.userActiveSeconds.reset();
                    } else {
                        double v = 0;
                        if (!number(v))
                            return std::nullopt;
                        s.userActiveSeconds = v;
                    }
                } else if (!skipValue(0)) {
                    return std::nullopt;
                }
            } while (consume(','));
            if (!consume('}'))
                return std::nullopt;
        }
        if (seen != kAll)
            return std::nullopt;
        return s;
    }

private:
    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    // Matches the word alone, not what follows it. With "nullx" the call succeeds and the caller
    // then fails on the x, where it expects a comma or a closing bracket.
    bool literal(std::string_view word) {
        skipSpace();
        // Comparing the remaining length first keeps the string_view from reaching past the end of
        // the input.
        if (static_cast<size_t>(end_ - p_) < word.size() ||
            std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // A JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, finite as a double.
    bool number(double& out) {
        // The grammar is walked by hand with q before converting, because from_chars also takes
        // spellings that JSON forbids, such as "inf" and "nan". p_ moves past the number only on
        // success.
        skipSpace();
        const char* start = p_;
        const char* q = p_;
        if (q != end_ && *q == '-')
            ++q;
        if (q == end_ || !digit(*q))
            return false;
        // A leading zero ends the integer part. For "01" the number read is 0, and the caller then
        // fails on the 1 left behind.
        if (*q == '0') {
            ++q;
        } else {
            while (q != end_ && digit(*q))
                ++q;
        }
        if (q != end_ && *q == '.') {
            ++q;
            if (q == end_ || !digit(*q))
                return false;
            while (q != end_ && digit(*q))
                ++q;
        }
        if (q != end_ && (*q == 'e' || *q == 'E')) {
            ++q;
            if (q != end_ && (*q == '+' || *q == '-'))
                ++q;
            if (q == end_ || !digit(*q))
                return false;
            while (q != end_ && digit(*q))
                ++q;
        }
        // The conversion must use exactly the scanned text. A value too large for a double, such
        // as 1e999, comes back as an error code and is refused.
        const auto res = std::from_chars(start, q, out);
        if (res.ec != std::errc() || res.ptr != q || !std::isfinite(out))
            return false;
        p_ = q;
        return true;
    }

    bool hex4(unsigned& out) {
        if (end_ - p_ < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int v = platform::hexDigitValue(*p_++);
            if (v < 0)
                return false;
            out = out * 16 + static_cast<unsigned>(v);
        }
        return true;
    }

    // Picks one to four bytes by the size of the code point. U+00E9 takes two: 0xC0|3 = 0xC3, then
    // 0x80|0x29 = 0xA9. string() has already ruled out lone surrogates, and a joined pair cannot
    // exceed 0x10FFFF.
    static void appendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // A JSON string, unescaped into `out` as UTF-8.
    bool string(std::string& out) {
        skipSpace();
        if (p_ == end_ || *p_ != '"')
            return false;
        ++p_;
        // The buffer is reused between calls, so it is emptied while its capacity can serve the
        // next key or value.
        out.clear();
        while (p_ != end_) {
            const char c = *p_++;
            if (c == '"')
                return true;
            // The cast matters where char is signed: bytes of multi-byte UTF-8 would be negative
            // there and be refused as control characters. They are copied through unchanged
            // instead.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (p_ == end_)
                return false;
            switch (*p_++) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned cp = 0;
                    if (!hex4(cp))
                        return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned low = 0;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                            return false;
                        p_ += 2;
                        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                            return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return false;
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default:
                    return false;
            }
        }
        // The input ended before the closing quote.
        return false;
    }

    // Any JSON value, checked and passed over.
    bool skipValue(int depth) {
        // Bounds the recursion so that deeply nested input cannot exhaust the stack. The outermost
        // value has depth 0, so 65 nested arrays pass and a 66th fails.
        if (depth > 64)
            return false;
        skipSpace();
        if (p_ == end_)
            return false;
        switch (*p_) {
            case '"':
                // text_ serves as scratch space for skipped strings and nested keys; what it held
                // before is lost.
                return string(text_);
            case '{':
                ++p_;
                if (consume('}'))
                    return true;
                do {
                    if (!string(text_) || !consume(':') || !skipValue(depth + 1))
                        return false;
                } while (consume(','));
                return consume('}');
            case '[':
                ++p_;
                if (consume(']'))
                    return true;
                do {
                    if (!skipValue(depth + 1))
                        return false;
                } while (consume(','));
                return consume(']');
            case 't':
                return literal("true");
            case 'f':
                return literal("false");
            case 'n':
                return literal("null");
            // Whatever matches no other case must be a number; number() refuses any other
            // character.
            default: {
                double ignored = 0;
                return number(ignored);
            }
        }
    }

    const char* p_;
    const char* end_;
    std::string key_;
    std::string text_;
};

}  // namespace

// Writes compact JSON that decode() reads back. One value that is not finite fails the whole call,
// since JSON has no spelling for infinity or NaN and number() would refuse it. An empty list gives
// "[]".
std::optional<QByteArray> HistoryService::encode(const std::vector<Sample>& samples) {
    QByteArray out;
    // About 200 bytes a sample plus the two brackets. This is an estimate to limit reallocation,
    // and the array still grows if it falls short.
    out.reserve(static_cast<qsizetype>(samples.size()) * 200 + 2);
    out.append('[');
    bool first = true;
    for (const Sample& s : samples) {
        // An absent userActiveSeconds stands in as 0.0 so that it passes the finite check; below,
        // its key is simply left out.
        const double values[] = {s.date,        s.cpu,       s.memory,
                                 s.downloadBPS, s.uploadBPS, s.userActiveSeconds.value_or(0.0)};
        for (double v : values)
            if (!std::isfinite(v))
                return std::nullopt;
        if (!first)
            out.append(',');
        first = false;
        out.append("{\"id\":\"");
        out.append(s.id.toByteArray(QUuid::WithoutBraces).toUpper());
        out.append("\",\"date\":");
        appendNumber(out, s.date);
        out.append(",\"cpu\":");
        appendNumber(out, s.cpu);
        out.append(",\"memory\":");
        appendNumber(out, s.memory);
        out.append(",\"downloadBPS\":");
        appendNumber(out, s.downloadBPS);
        out.append(",\"uploadBPS\":");
        appendNumber(out, s.uploadBPS);
        if (s.userActiveSeconds) {
            out.append(",\"userActiveSeconds\":");
            appendNumber(out, *s.userActiveSeconds);
        }
        out.append('}');
    }
    out.append(']');
    return out;
}

// All or nothing: one malformed sample, a missing bracket or extra text after the array discards
// everything. Empty input gives nullopt, while "[]" gives an empty list, so a caller can tell the
// two apart.
std::optional<std::vector<HistoryService::Sample>> HistoryService::decode(const QByteArray& data) {
    JsonReader in(data.constData(), data.constData() + data.size());
    std::vector<Sample> out;
    if (!in.consume('['))
        return std::nullopt;
    if (!in.consume(']')) {
        // A capacity guess from the byte count: 1900 bytes reserve room for 11 samples. A wrong
        // guess affects allocation, not the result.
        out.reserve(static_cast<size_t>(data.size() / 190 + 1));
        do {
            auto sample = in.sample();
            if (!sample)
                return std::nullopt;
            out.push_back(*sample);
        } while (in.consume(','));
        if (!in.consume(']'))
            return std::nullopt;
    }
    // Trailing white space is accepted; any other text after the array is not.
    if (!in.atEnd())
        return std::nullopt;
    return out;
}

}  // namespace velnor::insights
