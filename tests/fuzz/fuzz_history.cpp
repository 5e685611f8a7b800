// The stored history: decoded, and what decodes is encoded again.

#include "insights/HistoryService.h"

using velnor::insights::HistoryService;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto samples =
        HistoryService::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!samples)
        return 0;
    (void)HistoryService::encode(*samples);
    return 0;
}
