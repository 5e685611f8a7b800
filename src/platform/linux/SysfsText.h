#pragma once

// Texts that the kernel and the firmware publish under /sys, taken only when they are sound:
// valid UTF-8, no control characters, of a sensible length, and (for firmware fields) not one of
// the placeholders vendors leave in fields they never filled in.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace velnor::platform {

class RootFs;

// The first line of `raw` (up to a NUL or a line break), trimmed. Absent when it is empty, longer
// than `maxBytes`, not valid UTF-8 or holds a control character.
std::optional<QString> sysfsText(std::string_view raw, size_t maxBytes = 256);

// sysfsText of a file below the root; a file longer than `maxBytes` is absent as a whole.
std::optional<QString> readSysfsText(RootFs& fs, std::string_view path, size_t maxBytes = 256);

// Texts vendors leave in firmware fields they did not fill in ("To be filled by O.E.M.",
// "Default string", "System Product Name", all zeros, ...), compared without regard to case.
bool isFirmwarePlaceholder(const QString& text);

// A DMI field of sys/class/dmi/id ("product_name", "bios_version"); a placeholder is absent.
std::optional<QString> readDmiText(RootFs& fs, std::string_view field);

// The first line of a small file (below `maxBytes`), trimmed; absent when unreadable or longer.
std::optional<std::string> readFirstLine(RootFs& fs, std::string_view path, size_t maxBytes = 4096);

// A whole, non-negative number from the first line of a small file; absent when malformed.
std::optional<uint64_t> readCount(RootFs& fs, std::string_view path);

// The last component of a path ("../../bus/pci/drivers/igc" gives "igc").
std::string lastComponent(std::string_view path);

}  // namespace velnor::platform
