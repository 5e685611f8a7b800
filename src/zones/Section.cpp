/*
 * Ties each section to its fixed texts through one table: the raw value, the title and the symbol
 * name. The enum value is the table index, so a new case needs its entry at the same position and
 * a larger array. Lookups by value index the table directly, while fromRawValue() searches it by
 * text.
 */
#include "zones/Section.h"

#include <QHash>
#include <array>

namespace velnor::ui {

namespace {

struct SectionText {
    const char* raw;
    const char* title;
    const char* image;
};

// Indexed by Section::Value.
constexpr std::array<SectionText, 14> kTexts{{
    {"dashboard", "Dashboard", "square.grid.2x2.fill"},
    {"cpu", "CPU", "cpu"},
    {"memory", "Memory", "memorychip"},
    {"disk", "Disk", "internaldrive"},
    {"network", "Network", "wifi"},
    {"battery", "Battery", "battery.75"},
    {"gpu", "GPU", "display"},
    {"neuralEngine", "Neural Engine", "brain.head.profile"},
    {"energy", "Energy", "bolt.fill"},
    {"processes", "Processes", "list.bullet.rectangle"},
    {"deviceInfo", "Device Info", "info.circle"},
    {"insights", "Insights", "sparkles"},
    {"remoteDevice", "Remote Monitor", "dot.radiowaves.left.and.right"},
    {"settings", "Settings", "gearshape.fill"},
}};

}  // namespace

const QList<Section>& Section::allCases() {
    // Built on the first call and shared by later ones; callers get a reference that stays valid
    // until static objects are destroyed at exit.
    static const QList<Section> cases = [] {
        QList<Section> list;
        for (int i = 0; i < int(kTexts.size()); ++i)
            list.append(Section(static_cast<Value>(i)));
        return list;
    }();
    return cases;
}

std::optional<Section> Section::fromRawValue(const QString& text) {
    for (int i = 0; i < int(kTexts.size()); ++i)
        if (text == QLatin1String(kTexts[i].raw))
            return Section(static_cast<Value>(i));
    // Unknown text, the empty string included, gives no section, so the caller has to choose a
    // fallback.
    return std::nullopt;
}

QString Section::rawValue() const {
    return QString::fromLatin1(kTexts[value_].raw);
}

QString Section::title() const {
    return QString::fromLatin1(kTexts[value_].title);
}

QString Section::systemImage() const {
    return QString::fromLatin1(kTexts[value_].image);
}

size_t qHash(Section section, size_t seed) {
    return qHash(section.rawValue(), seed);
}

}  // namespace velnor::ui
