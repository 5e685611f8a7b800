#include "platform/SettingsFile.h"

#include <QString>
#include <QStringDecoder>
#include <cstring>

namespace velnor::platform::settingsfile {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isControl(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7f;
}

// One line of the file as the INI reader sees it: a backslash before the line break carries it
// on to the next line; a ';' outside quotes starts a comment.
struct Line {
    qsizetype begin = 0;        // first byte after leading blanks
    qsizetype end = 0;          // end of the line, before its line break
    qsizetype next = 0;         // where the next line starts
    qsizetype meaningful = 0;   // end of the part before a comment
    qsizetype equals = -1;      // first '=' outside quotes in the meaningful part
    bool openQuote = false;     // a quote still open at the end of the line
    bool controlBytes = false;  // raw control bytes (NUL, escape...) in the line
    bool cutAtEnd = false;      // a continuation with nothing after it
};

Line scanLine(QByteArrayView text, qsizetype pos) {
    Line line;
    const qsizetype size = text.size();
    while (pos < size && isBlank(text[pos]))
        ++pos;
    line.begin = pos;
    line.meaningful = -1;
    bool inQuotes = false;
    qsizetype i = pos;
    while (i < size) {
        const char c = text[i];
        if (c == '\n' || c == '\r')
            break;
        if (c == '\\') {
            if (i + 1 >= size) {
                line.cutAtEnd = true;
                ++i;
                break;
            }
            const char escaped = text[i + 1];
            i += 2;
            if (escaped == '\n' || escaped == '\r') {
                if (i < size && (text[i] == '\n' || text[i] == '\r') && text[i] != escaped)
                    ++i;
                if (i >= size)
                    line.cutAtEnd = true;
            } else if (isControl(static_cast<unsigned char>(escaped))) {
                line.controlBytes = true;
            }
            continue;
        }
        if (isControl(static_cast<unsigned char>(c)))
            line.controlBytes = true;
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && line.meaningful < 0) {
            if (c == ';' && i > line.begin)
                line.meaningful = i;
            else if (c == '=' && line.equals < 0)
                line.equals = i;
        }
        ++i;
    }
    line.end = i;
    if (line.meaningful < 0)
        line.meaningful = line.end;
    line.openQuote = inQuotes;
    if (i < size) {
        const char c = text[i];
        ++i;
        if (i < size && (text[i] == '\n' || text[i] == '\r') && text[i] != c)
            ++i;
    }
    line.next = i;
    return line;
}

enum class Kind { Blank, Comment, Section, Key, Bad };

Kind classify(QByteArrayView text, const Line& line) {
    if (line.begin == line.end)
        return Kind::Blank;
    if (line.controlBytes || line.openQuote || line.cutAtEnd)
        return Kind::Bad;
    // A byte-order mark is read as one only at the start of the file; elsewhere it is junk
    // that would turn into a mark should the lines before it be dropped.
    if (text.sliced(line.begin).startsWith("\xEF\xBB\xBF"))
        return Kind::Bad;
    const char first = text[line.begin];
    if (first == ';')
        return Kind::Comment;
    const QByteArrayView meaningful = text.sliced(line.begin, line.meaningful - line.begin);
    if (first == '[')
        return meaningful.indexOf(']') > 0 ? Kind::Section : Kind::Bad;
    if (line.equals < 0)
        return Kind::Bad;
    QByteArrayView key = text.sliced(line.begin, line.equals - line.begin);
    while (!key.isEmpty() && isBlank(key.back()))
        key.chop(1);
    return key.isEmpty() ? Kind::Bad : Kind::Key;
}

void putLE64(char* out, quint64 v) {
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// UTF-8 text with a leading U+FEFF kept: it belongs to the stored value.
QString utf8Text(QByteArrayView bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

quint64 getLE64(const char* in) {
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<quint64>(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

}  // namespace

IniCheck checkIni(QByteArrayView text) {
    IniCheck result;
    qsizetype pos = 0;
    if (text.startsWith("\xEF\xBB\xBF"))
        pos = 3;
    // The kept lines are gathered only once a line has been dropped; until then nothing is copied.
    qsizetype cleanUpTo = pos;
    while (pos < text.size()) {
        const Line line = scanLine(text, pos);
        switch (classify(text, line)) {
            case Kind::Bad:
                if (result.droppedLines == 0)
                    result.cleaned = text.sliced(0, cleanUpTo).toByteArray();
                ++result.droppedLines;
                break;
            case Kind::Key:
                ++result.keyLines;
                [[fallthrough]];
            default:
                // Kept with its own line break: a line ending in an escaped break must join
                // the next line exactly as it did in the file.
                if (result.droppedLines > 0)
                    result.cleaned.append(text.sliced(line.begin, line.next - line.begin));
                break;
        }
        pos = line.next;
        cleanUpTo = pos;
    }
    if (result.droppedLines == 0)
        result.cleaned.clear();
    return result;
}

QByteArray encodeLargeValue(const QVariant& value) {
    const bool text = value.typeId() == QMetaType::QString;
    const QByteArray payload = text ? value.toString().toUtf8() : value.toByteArray();
    QByteArray out(9, Qt::Uninitialized);
    out[0] = text ? 'S' : 'B';
    putLE64(out.data() + 1, static_cast<quint64>(payload.size()));
    out.append(payload);
    return out;
}

std::optional<QVariant> decodeLargeValue(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    const char tag = bytes.front();
    if (tag == 's')
        return QVariant(utf8Text(bytes.sliced(1)));
    if (tag == 'b')
        return QVariant(bytes.sliced(1).toByteArray());
    if (tag != 'S' && tag != 'B')
        return std::nullopt;
    if (bytes.size() < 9)
        return std::nullopt;
    const quint64 length = getLE64(bytes.data() + 1);
    if (length != static_cast<quint64>(bytes.size() - 9))
        return std::nullopt;
    const QByteArrayView payload = bytes.sliced(9);
    if (tag == 'S')
        return QVariant(utf8Text(payload));
    return QVariant(payload.toByteArray());
}

}  // namespace velnor::platform::settingsfile
