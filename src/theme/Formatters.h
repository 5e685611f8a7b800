#pragma once

#include <QString>
#include <QtGlobal>

namespace velnor::platform {
class UserDefaults;
}
namespace velnor::engine {
enum class ThermalLevel;
}

namespace velnor::theme {

// The units byte counts and rates are written in: powers of 1000 (the default) or of 1024.
enum class ByteUnits { decimal, binary };
// The user's choice, "preferBinaryUnits" in the settings (off: decimal).
ByteUnits byteUnits(const platform::UserDefaults& defaults);

// A count and the word for what is counted, in the singular for one and the plural otherwise:
// "1 file", "0 files", "2 files". `number` is the count as the caller writes it (grouped or plain);
// without it, plain decimal digits.
QString countedText(const QString& number, qint64 count, QStringView one, QStringView many);
QString countedText(qint64 count, QStringView one, QStringView many);

// A fraction as a percentage in the user's locale, with exactly `fractionDigits` fraction digits
// (0.5 -> "50%"); "—" for a value that is not a finite number.
QString formatPercent(double fraction, int fractionDigits = 0);

// Powers of 1024: "1023 bytes", "1.5 KiB", "10 KiB", ... up to "TiB"; negative counts read 0.
QString formatBytesBinary(qint64 count);

// Powers of 1000 in the manner of the desktop's file-size texts: "Zero KB", "1 byte", "999 bytes",
// "1 KB", "1.5 MB", "1.23 GB" (no fraction digits for KB, one for MB, two from GB up, trailing
// zeros dropped).
QString formatByteCountDecimal(qint64 count);

// A byte count in powers of 1024 (formatBytesBinary) or of 1000 (formatByteCountDecimal).
QString formatBytes(qint64 count, ByteUnits units);
QString formatBytes(quint64 count, ByteUnits units);
// The machine's memory total as every screen shows it: formatBytes, or "—" when unknown (0).
QString formatMemoryTotal(quint64 bytes, ByteUnits units);

// A rate (negative or not a number counts as 0, the fraction dropped) as formatBytes writes it,
// then "/s".
QString formatRate(double bytesPerSecond, ByteUnits units);

// "59m", "1h", "1h 1m", "25h"; "—" for a negative count.
QString formatMinutes(qint64 minutes);

// "59m", "1h 0m", "1d 1h 1m"; negative or not-a-number seconds count as 0.
QString formatUptime(double seconds);

// The thermal state's word: "Normal", "Fair", "Serious", "Critical" (engine::thermalStateWord,
// the word peers receive too).
QString thermalWord(engine::ThermalLevel level);

}  // namespace velnor::theme
