#pragma once

// The on-disk forms of the user-defaults store: the INI settings file and the files of large
// values beside it. Pure functions over bytes, so the start-up check and the value decoding can
// be tested and fuzzed without a store around them.

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>
#include <optional>

namespace velnor::platform::settingsfile {

// The result of checking a settings file line by line.
struct IniCheck {
    // The lines that stand on their own: blank lines, comments, section headers and key lines
    // whose quotes close on the same line. Only set when something was dropped.
    QByteArray cleaned;
    int droppedLines = 0;  // lines that would make the INI reader lose what follows them
    int keyLines = 0;      // key lines kept
    bool damaged() const { return droppedLines > 0; }
};

// Checks INI text the way it is written: one setting per line, a quoted value closing on its
// own line. A line the reader would run on from (an unbalanced quote, a continuation cut at the
// end of the file), a section header without its "]", a line that is neither a key nor a
// comment, or one holding control bytes is dropped, so the reader never loses the lines after it.
IniCheck checkIni(QByteArrayView text);

// Large values: one tag byte ('S' text, 'B' data), the length of the payload as 8 bytes
// little-endian, then the payload. Files of the first format ('s' or 'b' then the payload) are
// still read.
QByteArray encodeLargeValue(const QVariant& value);
// The value, or nullopt when the bytes are empty, of an unknown tag, or cut short.
std::optional<QVariant> decodeLargeValue(QByteArrayView bytes);

}  // namespace velnor::platform::settingsfile
