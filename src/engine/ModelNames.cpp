/*
 * Maps Apple model identifiers to marketing names from a table fixed at compile time. The table is
 * the single source: modelNameTable() exposes its rows as they stand, while lookupModelName()
 * answers from a hash built out of the same rows on its first call. A new model therefore needs
 * just a new row. Nothing here changes after that first call, so lookups share the hash without a
 * lock.
 */
#include "engine/ModelNames.h"

#include <QHash>

namespace velnor::engine {

namespace {

// Mac names give the family, the screen size for portables and the iMac, then the chip and the
// year; iPhone names carry no year; iPad names give size, chip or generation and year.
constexpr ModelName kModelNames[] = {
    {"Mac17,1", "MacBook Pro 14\" (M5, 2025)"},
    {"Mac17,2", "MacBook Pro 14\" (M5 Pro, 2026)"},
    {"Mac17,3", "MacBook Pro 16\" (M5 Pro, 2026)"},
    {"Mac17,4", "MacBook Pro 14\" (M5 Max, 2026)"},
    {"Mac17,5", "MacBook Pro 16\" (M5 Max, 2026)"},
    {"Mac17,6", "MacBook Air 13\" (M5, 2026)"},
    {"Mac17,7", "MacBook Air 15\" (M5, 2026)"},
    {"Mac17,8", "Mac mini (M5, 2025)"},
    {"Mac17,9", "Mac mini (M5 Pro, 2025)"},
    {"Mac17,10", "iMac 24\" (M5, 2025)"},
    {"Mac17,11", "Mac Studio (M5 Max, 2026)"},
    {"Mac17,12", "Mac Studio (M5 Ultra, 2026)"},
    {"Mac16,1", "MacBook Pro 14\" (M4, 2024)"},
    {"Mac16,2", "iMac 24\" (M4, 2024)"},
    {"Mac16,5", "MacBook Pro 16\" (M4 Max, 2024)"},
    {"Mac16,6", "MacBook Pro 16\" (M4 Pro, 2024)"},
    {"Mac16,7", "MacBook Pro 14\" (M4 Max, 2024)"},
    {"Mac16,8", "MacBook Pro 16\" (M4 Pro, 2024)"},
    {"Mac16,10", "Mac mini (M4, 2024)"},
    {"Mac16,12", "MacBook Air 13\" (M4, 2025)"},
    {"Mac16,11", "Mac mini (M4 Pro, 2024)"},
    {"Mac16,13", "MacBook Air 15\" (M4, 2025)"},
    {"Mac16,15", "Mac Studio (M4 Max, 2025)"},
    {"Mac15,3", "MacBook Pro 14\" (M3, 2023)"},
    {"Mac15,6", "MacBook Pro 14\" (M3 Pro, 2023)"},
    {"Mac15,7", "MacBook Pro 16\" (M3 Pro, 2023)"},
    {"Mac15,8", "MacBook Pro 14\" (M3 Max, 2023)"},
    {"Mac15,9", "MacBook Pro 16\" (M3 Max, 2023)"},
    {"Mac15,10", "MacBook Pro 14\" (M3 Max, 2023)"},
    {"Mac15,11", "MacBook Pro 16\" (M3 Max, 2023)"},
    {"Mac15,12", "MacBook Air 13\" (M3, 2024)"},
    {"Mac15,13", "MacBook Air 15\" (M3, 2024)"},
    {"Mac15,4", "iMac 24\" (M3, 2023)"},
    {"Mac15,5", "iMac 24\" (M3, 2023)"},
    {"Mac14,2", "MacBook Air 13\" (M2, 2022)"},
    {"Mac14,15", "MacBook Air 15\" (M2, 2023)"},
    {"Mac14,7", "MacBook Pro 13\" (M2, 2022)"},
    {"Mac14,5", "MacBook Pro 14\" (M2 Max, 2023)"},
    {"Mac14,6", "MacBook Pro 16\" (M2 Max, 2023)"},
    {"Mac14,9", "MacBook Pro 14\" (M2 Pro, 2023)"},
    {"Mac14,10", "MacBook Pro 16\" (M2 Pro, 2023)"},
    {"Mac14,3", "Mac mini (M2, 2023)"},
    {"Mac14,12", "Mac mini (M2 Pro, 2023)"},
    {"Mac14,13", "Mac Studio (M2 Max, 2023)"},
    {"Mac14,14", "Mac Studio (M2 Ultra, 2023)"},
    {"Mac14,8", "Mac Pro (M2 Ultra, 2023)"},
    {"MacBookPro18,1", "MacBook Pro 16\" (M1 Pro, 2021)"},
    {"MacBookPro18,2", "MacBook Pro 16\" (M1 Max, 2021)"},
    {"MacBookPro18,3", "MacBook Pro 14\" (M1 Pro, 2021)"},
    {"MacBookPro18,4", "MacBook Pro 14\" (M1 Max, 2021)"},
    {"MacBookPro17,1", "MacBook Pro 13\" (M1, 2020)"},
    {"MacBookAir10,1", "MacBook Air 13\" (M1, 2020)"},
    {"Macmini9,1", "Mac mini (M1, 2020)"},
    {"Mac13,1", "Mac Studio (M1 Max, 2022)"},
    {"Mac13,2", "Mac Studio (M1 Ultra, 2022)"},
    {"iMac21,1", "iMac 24\" (M1, 2021)"},
    {"iMac21,2", "iMac 24\" (M1, 2021)"},
    {"MacBookPro16,1", "MacBook Pro 16\" (Intel, 2019)"},
    {"MacBookPro16,2", "MacBook Pro 13\" (Intel, 2020)"},
    {"MacBookPro15,1", "MacBook Pro 15\" (Intel, 2018)"},
    {"MacPro7,1", "Mac Pro (Intel, 2019)"},
    {"iMacPro1,1", "iMac Pro (2017)"},
    {"iPhone17,1", "iPhone 16 Pro"},
    {"iPhone17,2", "iPhone 16 Pro Max"},
    {"iPhone17,3", "iPhone 16"},
    {"iPhone17,4", "iPhone 16 Plus"},
    {"iPhone16,1", "iPhone 15 Pro"},
    {"iPhone16,2", "iPhone 15 Pro Max"},
    {"iPhone15,4", "iPhone 15"},
    {"iPhone15,5", "iPhone 15 Plus"},
    {"iPhone15,2", "iPhone 14 Pro"},
    {"iPhone15,3", "iPhone 14 Pro Max"},
    {"iPhone14,7", "iPhone 14"},
    {"iPhone14,8", "iPhone 14 Plus"},
    {"iPhone14,4", "iPhone 13 mini"},
    {"iPhone14,5", "iPhone 13"},
    {"iPhone14,2", "iPhone 13 Pro"},
    {"iPhone14,3", "iPhone 13 Pro Max"},
    {"iPhone13,1", "iPhone 12 mini"},
    {"iPhone13,2", "iPhone 12"},
    {"iPhone13,3", "iPhone 12 Pro"},
    {"iPhone13,4", "iPhone 12 Pro Max"},
    {"iPhone12,8", "iPhone SE (2nd gen)"},
    {"iPhone14,6", "iPhone SE (3rd gen)"},
    {"iPad16,3", "iPad Pro 11\" (M4, 2024)"},
    {"iPad16,4", "iPad Pro 11\" (M4, 2024)"},
    {"iPad16,5", "iPad Pro 13\" (M4, 2024)"},
    {"iPad16,6", "iPad Pro 13\" (M4, 2024)"},
    {"iPad16,1", "iPad mini (A17 Pro, 2024)"},
    {"iPad16,2", "iPad mini (A17 Pro, 2024)"},
    {"iPad14,8", "iPad Air 11\" (M2, 2024)"},
    {"iPad14,9", "iPad Air 11\" (M2, 2024)"},
    {"iPad14,10", "iPad Air 13\" (M2, 2024)"},
    {"iPad14,11", "iPad Air 13\" (M2, 2024)"},
    {"iPad14,3", "iPad Pro 11\" (4th gen, M2, 2022)"},
    {"iPad14,4", "iPad Pro 11\" (4th gen, M2, 2022)"},
    {"iPad14,5", "iPad Pro 12.9\" (6th gen, M2, 2022)"},
    {"iPad14,6", "iPad Pro 12.9\" (6th gen, M2, 2022)"},
    {"iPad13,4", "iPad Pro 11\" (3rd gen, M1, 2021)"},
    {"iPad13,5", "iPad Pro 11\" (3rd gen, M1, 2021)"},
    {"iPad13,6", "iPad Pro 11\" (3rd gen, M1, 2021)"},
    {"iPad13,7", "iPad Pro 11\" (3rd gen, M1, 2021)"},
    {"iPad13,8", "iPad Pro 12.9\" (5th gen, M1, 2021)"},
    {"iPad13,9", "iPad Pro 12.9\" (5th gen, M1, 2021)"},
    {"iPad13,10", "iPad Pro 12.9\" (5th gen, M1, 2021)"},
    {"iPad13,11", "iPad Pro 12.9\" (5th gen, M1, 2021)"},
    {"iPad13,16", "iPad Air (5th gen, M1, 2022)"},
    {"iPad13,17", "iPad Air (5th gen, M1, 2022)"},
    {"iPad14,1", "iPad mini (6th gen, A15, 2021)"},
    {"iPad14,2", "iPad mini (6th gen, A15, 2021)"},
    {"iPad13,18", "iPad (10th gen, A14, 2022)"},
    {"iPad13,19", "iPad (10th gen, A14, 2022)"},
    {"iPad12,1", "iPad (9th gen, A13, 2021)"},
    {"iPad12,2", "iPad (9th gen, A13, 2021)"},
    {"iPad8,1", "iPad Pro 11\" (2018)"},
    {"iPad8,2", "iPad Pro 11\" (2018)"},
    {"iPad8,3", "iPad Pro 11\" (2018)"},
    {"iPad8,4", "iPad Pro 11\" (2018)"},
    {"iPad8,9", "iPad Pro 11\" (2020)"},
    {"iPad8,10", "iPad Pro 11\" (2020)"},
    {"iPad8,5", "iPad Pro 12.9\" (2018)"},
    {"iPad8,6", "iPad Pro 12.9\" (2018)"},
    {"iPad8,7", "iPad Pro 12.9\" (2018)"},
    {"iPad8,8", "iPad Pro 12.9\" (2018)"},
    {"iPad8,11", "iPad Pro 12.9\" (2020)"},
    {"iPad8,12", "iPad Pro 12.9\" (2020)"},
};

}  // namespace

// The span refers to the constant array itself, which lasts as long as the program, so callers may
// keep it without copying. Rows come in the order written, which is not sorted. Names are not
// unique: "iPad16,3" and "iPad16,4" both give the 11-inch iPad Pro with M4, so a name cannot be
// turned back into one identifier.
std::span<const ModelName> modelNameTable() {
    return kModelNames;
}

// Matches the whole identifier exactly, including case: "Mac14,2" is found, while "mac14,2" or
// "Mac14" is not. The number in an identifier says little about the product's own, as "iPhone15,2"
// gives "iPhone 14 Pro" and "iPhone15,4" gives "iPhone 15", so nothing is derived from it. An
// unknown or empty identifier gives an absent value, and any fallback is left to the caller.
std::optional<QString> lookupModelName(const QString& identifier) {
    // Built once, by the first call; C++ makes other threads that arrive meanwhile wait until the
    // initialiser has finished. Being const afterwards, the hash can be read from several threads
    // at once.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        // Makes room for every row up front, so the hash does not grow step by step while it is
        // filled.
        m.reserve(static_cast<qsizetype>(std::size(kModelNames)));
        // Inserting a key that is already present replaces its value, so if an identifier were
        // listed twice the later row would win here without any error, while modelNameTable()
        // would still show both.
        for (const ModelName& row : kModelNames)
            m.insert(QString::fromUtf8(row.identifier), QString::fromUtf8(row.name));
        return m;
    }();
    // A find rather than a value lookup, because a missing key would otherwise yield an empty
    // string that looks like a result.
    auto it = map.constFind(identifier);
    if (it == map.constEnd())
        return std::nullopt;
    // Dereferencing a QHash iterator gives the value, here the marketing name, not the key. The
    // returned QString shares its text with the hash until one side is modified, so the copy is
    // cheap.
    return *it;
}

}  // namespace velnor::engine
