// Stored custom palettes and hex colours.

#include "theme/Color.h"
#include "theme/ThemeService.h"

using namespace velnor::theme;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Bytes that are not valid UTF-8 become replacement characters here, so both readers get
    // well-formed text from any input.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)decodeCustomThemesChecked(text);
    (void)parseHexColor(text);
    return 0;
}
