// The settings file check and the large-value files. A checked file must read back sound: the
// kept lines pass the check again with the same settings.

#include <cstdlib>

#include "platform/SettingsFile.h"

using namespace velnor::platform::settingsfile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const IniCheck check = checkIni(bytes);
    if (check.damaged()) {
        const IniCheck again = checkIni(check.cleaned);
        if (again.damaged() || again.keyLines != check.keyLines)
            std::abort();
    }
    if (auto value = decodeLargeValue(bytes)) {
        // What was read is written back in the current format and reads back the same.
        if (decodeLargeValue(encodeLargeValue(*value)) != value)
            std::abort();
    }
    return 0;
}
