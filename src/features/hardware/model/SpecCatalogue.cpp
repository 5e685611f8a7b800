/*
 * Looks up fixed specification texts for a model, given a lower-case name, a lower-case processor
 * brand, the identifier in its own case and whether there is a battery. specGroups is the way in:
 * phones and tablets go to their own builders; for the rest macFamily settles a family code,
 * chipOf reads the chip generation, and the builder of that family returns its cards in a fixed
 * order. catalogueKnowsModel asks the same questions without building cards, so a caller can test
 * first and use other data instead. No state is shared between calls.
 */
#include "features/hardware/model/SpecCatalogue.h"

#include <initializer_list>
#include <utility>

namespace velnor::screens {

namespace {

using Rows = std::initializer_list<std::pair<QString, QString>>;

// Makes a card whose rows keep the order they are written in. The id is a new random one, so two
// calls with the same rows give cards that differ in id alone.
SpecGroup group(const QString& category, Rows rows) {
    // The braces fill the fields by position: id, category, then an empty item list. Reordering
    // the fields of SpecGroup would break this line.
    SpecGroup g{QUuid::createUuid(), category, {}};
    g.items.reserve(qsizetype(rows.size()));
    for (const auto& [label, value] : rows)
        g.items.append({label, value});
    return g;
}

// Case-sensitive, and a prefix test, not equality: an identifier that goes on after one of the
// prefixes matches as well. An empty text matches no prefix that has characters.
bool startsWithAny(const QString& text, std::initializer_list<const char16_t*> prefixes) {
    for (const char16_t* prefix : prefixes)
        if (text.startsWith(QStringView(prefix)))
            return true;
    return false;
}

// Model identifiers of Apple-silicon Macs and their families, matched exactly.
QString tableFamily(const QString& identifier) {
    // Holds pointers to UTF-16 literals, which lets the table be a compile-time constant; a
    // QString is made just for the entry that matches.
    struct Entry {
        const char16_t* identifier;
        const char16_t* family;
    };
    // The comparison has to be exact because identifiers are prefixes of one another: "Mac16,1" is
    // a MacBook Pro here, while "Mac16,10" is a MacBook Air and "Mac16,11" a Mac mini. A prefix
    // test would give all three the family of the first.
    static constexpr Entry kTable[] = {
        {u"Mac14,2", family::kMacBookAir},  {u"Mac14,15", family::kMacBookAir},
        {u"Mac14,7", family::kMacBookPro},  {u"Mac14,5", family::kMacBookPro},
        {u"Mac14,6", family::kMacBookPro},  {u"Mac14,9", family::kMacBookPro},
        {u"Mac14,10", family::kMacBookPro}, {u"Mac14,3", family::kMacMini},
        {u"Mac14,12", family::kMacMini},    {u"Mac14,13", family::kMacStudio},
        {u"Mac14,14", family::kMacStudio},  {u"Mac14,8", family::kMacPro},
        {u"Mac15,3", family::kMacBookPro},  {u"Mac15,6", family::kMacBookPro},
        {u"Mac15,7", family::kMacBookPro},  {u"Mac15,8", family::kMacBookPro},
        {u"Mac15,9", family::kMacBookPro},  {u"Mac15,11", family::kMacBookPro},
        {u"Mac15,10", family::kMacBookAir}, {u"Mac15,12", family::kMacBookAir},
        {u"Mac15,13", family::kMacBookAir}, {u"Mac15,4", family::kIMac},
        {u"Mac15,5", family::kIMac},        {u"Mac16,1", family::kMacBookPro},
        {u"Mac16,2", family::kMacBookPro},  {u"Mac16,5", family::kMacBookPro},
        {u"Mac16,6", family::kMacBookPro},  {u"Mac16,7", family::kMacBookPro},
        {u"Mac16,8", family::kMacBookPro},  {u"Mac16,10", family::kMacBookAir},
        {u"Mac16,12", family::kMacBookAir}, {u"Mac16,11", family::kMacMini},
        {u"Mac16,15", family::kMacMini},    {u"Mac16,13", family::kIMac},
    };
    // A plain scan in which the first equal entry wins. An identifier that isn't listed yields an
    // empty string, which macFamily takes as the signal to try its next rule.
    for (const Entry& e : kTable)
        if (identifier == QStringView(e.identifier))
            return QString::fromUtf16(e.family);
    return {};
}

// The chip generation as far as the name, the brand and the identifier tell it.
struct Chip {
    // The flags are not exclusive. A name with "m2" together with an identifier starting with
    // "Mac15" sets both m2 and m3, so code that needs a single generation must choose the order of
    // its tests. With no hint at all, each flag stays false.
    bool m4 = false;
    bool m3 = false;
    bool m2 = false;
    // Set from the name or brand alone; unlike the three generations above, no identifier prefix
    // stands for it.
    bool m1 = false;
    // Also set from text alone. An identifier starting with "Mac16" sets m4 but cannot tell the
    // tier, so without "m4 pro" or "m4 max" in the text the builders use their lower-tier values.
    bool m4TopTier = false;
    // True when m1 is set and no later generation is, which keeps a mixed set of hints from being
    // treated as the oldest chip.
    bool m1Only = false;
};

// Name and brand must already be in lower case, since the search is case-sensitive and looks for
// lower-case words. The brand "apple m4 pro" sets m4 and m4TopTier; an empty name and brand with
// the identifier "Mac14,2" set m2 alone.
Chip chipOf(const QString& name, const QString& brand, const QString& identifier) {
    auto either = [&](QStringView needle) {
        return name.contains(needle) || brand.contains(needle);
    };
    Chip c;
    c.m4 = either(u"m4") || identifier.startsWith(u"Mac16");
    c.m3 = either(u"m3") || identifier.startsWith(u"Mac15");
    c.m2 = either(u"m2") || identifier.startsWith(u"Mac14");
    c.m1 = either(u"m1");
    c.m4TopTier = either(u"m4 pro") || either(u"m4 max");
    // Has to follow the four assignments it reads.
    c.m1Only = c.m1 && !c.m2 && !c.m3 && !c.m4;
    return c;
}

// The shared wireless card of the Mac builders that know a chip. The top tier is tested first,
// then the M1-only case, and the rest, including a chip with no flag set, gets Wi-Fi 6E.
SpecGroup wirelessGroup(const Chip& chip) {
    const QString wifi = chip.m4TopTier ? QStringLiteral("Wi-Fi 7 (802.11be)")
                         : chip.m1Only  ? QStringLiteral("Wi-Fi 6 (802.11ax)")
                                        : QStringLiteral("Wi-Fi 6E (802.11ax)");
    // Bluetooth is derived by comparing the Wi-Fi text chosen above. Whoever rewords "Wi-Fi 6
    // (802.11ax)" must change it in both places, or the M1 case would move to Bluetooth 5.3
    // without any compiler error.
    const QString bluetooth = wifi == u"Wi-Fi 6 (802.11ax)" ? QStringLiteral("Bluetooth 5.0")
                                                            : QStringLiteral("Bluetooth 5.3");
    return group(QStringLiteral("Wireless"),
                 {{QStringLiteral("Wi-Fi"), wifi}, {QStringLiteral("Bluetooth"), bluetooth}});
}

// The screen size is known from the name alone, as "14" or "16" anywhere in it. Identifier and
// battery don't reach this function, so a name without either number is handled by the defaults of
// the cards below.
QList<SpecGroup> macBookProGroups(const QString& name, const Chip& chip) {
    const bool has14 = name.contains(u"14");
    const bool has16 = name.contains(u"16");
    const bool top = chip.m4TopTier;
    QList<SpecGroup> groups;
    // With no size in the name the display card is left out, since each of its size-dependent rows
    // would be a guess. The other cards are still made.
    if (has14 || has16) {
        groups.append(group(
            QStringLiteral("Display"),
            {{QStringLiteral("Size"),
              has14 ? QStringLiteral("14.2 inch") : QStringLiteral("16.2 inch")},
             {QStringLiteral("Type"), QStringLiteral("Liquid Retina XDR")},
             {QStringLiteral("Resolution"), has14 ? QStringLiteral("3024 × 1964 (254 ppi)")
                                                  : QStringLiteral("3456 × 2234 (254 ppi)")},
             {QStringLiteral("Refresh Rate"), QStringLiteral("ProMotion adaptive, up to 120Hz")},
             {QStringLiteral("Brightness"),
              QStringLiteral("1000 nits sustained · 1600 nits peak (HDR)")}}));
    }
    // The chip tier changes the label of the first row here, not just its value, so code that
    // looks for a row by label has to expect either Thunderbolt version.
    groups.append(group(
        QStringLiteral("Ports"),
        {{top ? QStringLiteral("Thunderbolt 5 (USB-C)") : QStringLiteral("Thunderbolt 4 (USB-C)"),
          QStringLiteral("3 ports")},
         {QStringLiteral("HDMI"),
          top ? QStringLiteral("HDMI 2.1 (up to 8K 60Hz)") : QStringLiteral("HDMI 2.1")},
         {QStringLiteral("SD Card"), QStringLiteral("SDXC (UHS-II)")},
         {QStringLiteral("MagSafe"), QStringLiteral("MagSafe 3")},
         {QStringLiteral("Headphone"), QStringLiteral("3.5mm high-impedance jack")}}));
    groups.append(wirelessGroup(chip));
    groups.append(group(
        QStringLiteral("Audio"),
        {{QStringLiteral("Speakers"),
          QStringLiteral("6-speaker system with force-cancelling woofers")},
         {QStringLiteral("Microphone"), QStringLiteral("3-mic array with directional beamforming")},
         {QStringLiteral("Spatial Audio"), QStringLiteral("Supported with Dolby Atmos")}}));
    groups.append(
        group(QStringLiteral("Camera"),
              {{QStringLiteral("Resolution"), QStringLiteral("12MP")},
               {QStringLiteral("Features"), QStringLiteral("Center Stage · Desk View")}}));
    // The 16-inch test comes first and hides the tier: "16" gives 99.6 Wh whatever the chip.
    // Otherwise the top tier gives 72 Wh and the rest 70 Wh, which is also the result for a name
    // without a size.
    groups.append(group(QStringLiteral("Battery"),
                        {{QStringLiteral("Capacity"), has16 ? QStringLiteral("99.6 Wh")
                                                      : top ? QStringLiteral("72 Wh")
                                                            : QStringLiteral("70 Wh")},
                         {QStringLiteral("Video Playback"), QStringLiteral("Up to 24 hours")}}));
    // Size depends on the screen alone, while weight falls back on the tier for anything that
    // isn't 16-inch: 1.62 kg for the top tier, else 1.55 kg.
    groups.append(
        group(QStringLiteral("Dimensions"),
              {{QStringLiteral("Size"), has16 ? QStringLiteral("35.57 × 24.81 × 1.68 cm")
                                              : QStringLiteral("31.26 × 22.12 × 1.55 cm")},
               {QStringLiteral("Weight"), has16 ? QStringLiteral("2.14 kg")
                                          : top ? QStringLiteral("1.62 kg")
                                                : QStringLiteral("1.55 kg")}}));
    return groups;
}

// Here a name without "15" counts as the 13-inch model, so the display card is present in each
// case. Body, screen and battery figures follow the size; brightness, camera and external displays
// follow the chip.
QList<SpecGroup> macBookAirGroups(const QString& name, const Chip& chip) {
    const bool has15 = name.contains(u"15");
    // The braces build the list in reading order, so moving a card here moves it in the result.
    // Each group call runs anew and gives its card a fresh id.
    return {
        group(
            QStringLiteral("Display"),
            {{QStringLiteral("Size"),
              has15 ? QStringLiteral("15.3 inch") : QStringLiteral("13.6 inch")},
             {QStringLiteral("Type"), QStringLiteral("Liquid Retina")},
             {QStringLiteral("Resolution"), has15 ? QStringLiteral("2880 × 1864 (224 ppi)")
                                                  : QStringLiteral("2560 × 1664 (224 ppi)")},
             {QStringLiteral("Refresh Rate"), QStringLiteral("60Hz")},
             {QStringLiteral("Brightness"), chip.m4 ? QStringLiteral("500 nits SDR · 1000 nits HDR")
                                                    : QStringLiteral("500 nits")},
             {QStringLiteral("Wide Color"), QStringLiteral("P3")}}),
        group(QStringLiteral("Ports"),
              {{QStringLiteral("Thunderbolt 4 (USB-C)"), QStringLiteral("2 ports")},
               {QStringLiteral("MagSafe"), QStringLiteral("MagSafe 3 (fast charge)")},
               {QStringLiteral("Headphone"), QStringLiteral("3.5mm high-impedance jack")}}),
        group(QStringLiteral("Display Support"),
              {{QStringLiteral("External"),
                chip.m3 || chip.m4
                    ? QStringLiteral("Up to 2 external displays (lid closed) · 6K @ 60Hz")
                    : QStringLiteral("1 external display · 6K @ 60Hz")}}),
        wirelessGroup(chip),
        group(QStringLiteral("Audio"),
              {{QStringLiteral("Speakers"),
                has15 ? QStringLiteral("Six-speaker sound system with force-cancelling woofers")
                      : QStringLiteral("Four-speaker sound system")},
               {QStringLiteral("Microphone"),
                QStringLiteral("Three-mic array with directional beamforming")},
               {QStringLiteral("Spatial Audio"),
                QStringLiteral("Supported with Dolby Atmos playback")}}),
        group(QStringLiteral("Camera"),
              {{QStringLiteral("Resolution"),
                chip.m4 ? QStringLiteral("12MP Center Stage with Desk View")
                        : QStringLiteral("1080p FaceTime HD")},
               {QStringLiteral("Features"),
                chip.m4 ? QStringLiteral("Center Stage · Desk View · Portrait")
                        : QStringLiteral("Center Stage")}}),
        group(
            QStringLiteral("Battery"),
            {{QStringLiteral("Capacity"),
              has15 ? QStringLiteral("66.5 Wh") : QStringLiteral("52.6 Wh")},
             {QStringLiteral("Video Playback"), QStringLiteral("Up to 18 hours")},
             {QStringLiteral("Web Browsing"), QStringLiteral("Up to 15 hours over Wi-Fi")},
             {QStringLiteral("Fast Charge"), QStringLiteral("50% in ~30 min with 70W+ adapter")}}),
        group(QStringLiteral("Keyboard & Trackpad"),
              {{QStringLiteral("Keyboard"),
                QStringLiteral("Magic Keyboard · Touch ID · backlit · Function row")},
               {QStringLiteral("Trackpad"), QStringLiteral("Force Touch trackpad")}}),
        group(QStringLiteral("Dimensions"),
              {{QStringLiteral("Size"), has15 ? QStringLiteral("34.04 × 23.76 × 1.13 cm")
                                              : QStringLiteral("30.41 × 21.5 × 1.13 cm")},
               {QStringLiteral("Weight"),
                has15 ? QStringLiteral("1.51 kg") : QStringLiteral("1.24 kg")}}),
    };
}

// One flag, m4, separates the two designs in ports, displays, size and weight. The higher tier
// matters to the wireless card alone, which is why the HDMI and display texts name the M4 Pro in
// words and do not switch on it.
QList<SpecGroup> macMiniGroups(const Chip& chip) {
    const bool m4 = chip.m4;
    // A feature the machine lacks keeps its row with "—" as the value, so both designs have the
    // same rows in the same order.
    return {
        group(QStringLiteral("Ports"),
              {{QStringLiteral("Thunderbolt 4 (USB-C)"),
                m4 ? QStringLiteral("3 ports (rear) · 2× USB-C (front)")
                   : QStringLiteral("3 ports (rear)")},
               {QStringLiteral("USB-A"),
                m4 ? QStringLiteral("—") : QStringLiteral("2× USB 3.2 Gen 2")},
               {QStringLiteral("HDMI"), QStringLiteral("HDMI 2.1 (up to 8K @ 60Hz on M4 Pro)")},
               {QStringLiteral("Ethernet"), QStringLiteral("Gigabit (configurable to 10 Gigabit)")},
               {QStringLiteral("Headphone"), QStringLiteral("3.5mm jack (front on M4)")}}),
        group(QStringLiteral("Display Support"),
              {{QStringLiteral("External"),
                m4 ? QStringLiteral("Up to 3 displays (2 × 6K + 1 × 5K, or 8K @ 60Hz on M4 Pro)")
                   : QStringLiteral("Up to 2 displays (6K + 4K via HDMI)")}}),
        wirelessGroup(chip),
        group(QStringLiteral("Audio"),
              {{QStringLiteral("Speakers"), QStringLiteral("Built-in mono speaker")},
               {QStringLiteral("Microphone"), QStringLiteral("—")}}),
        group(QStringLiteral("Dimensions"),
              {{QStringLiteral("Size"), m4 ? QStringLiteral("12.7 × 12.7 × 5 cm")
                                           : QStringLiteral("19.7 × 19.7 × 3.58 cm")},
               {QStringLiteral("Weight"),
                m4 ? QStringLiteral("0.67–0.73 kg") : QStringLiteral("1.18–1.28 kg")}}),
    };
}

// The chip decides the Thunderbolt label and the wireless card; the remaining texts are the same
// for each generation, and where the figures vary, as with the weight, a range is written out.
QList<SpecGroup> macStudioGroups(const Chip& chip) {
    return {
        group(QStringLiteral("Ports"),
              {{chip.m4 ? QStringLiteral("Thunderbolt 5 (USB-C)")
                        : QStringLiteral("Thunderbolt 4 (USB-C)"),
                QStringLiteral("6 ports (front: 2 · rear: 4)")},
               {QStringLiteral("USB-A"), QStringLiteral("2× USB-A (rear)")},
               {QStringLiteral("HDMI"), QStringLiteral("HDMI 2.1")},
               {QStringLiteral("SD Card"), QStringLiteral("SDXC card slot (front, UHS-II)")},
               {QStringLiteral("Ethernet"), QStringLiteral("10 Gigabit Ethernet")},
               {QStringLiteral("Headphone"), QStringLiteral("3.5mm jack (front)")}}),
        group(QStringLiteral("Display Support"),
              {{QStringLiteral("External"),
                QStringLiteral("Up to 5 displays (4 × 6K Pro Display XDR + 1 × 4K HDMI)")}}),
        wirelessGroup(chip),
        group(QStringLiteral("Audio"),
              {{QStringLiteral("Speakers"), QStringLiteral("Built-in speaker")},
               {QStringLiteral("Microphone"), QStringLiteral("—")}}),
        group(QStringLiteral("Dimensions"),
              {{QStringLiteral("Size"), QStringLiteral("19.7 × 19.7 × 9.5 cm")},
               {QStringLiteral("Weight"), QStringLiteral("2.7–3.6 kg (depending on chip)")}}),
    };
}

// The chip is needed for the wireless card alone. Nothing passed in tells a tower from a rack
// model, so the dimensions card lists both, with size and weight together in one value.
QList<SpecGroup> macProGroups(const Chip& chip) {
    return {
        group(QStringLiteral("Ports"),
              {{QStringLiteral("Thunderbolt 4 (USB-C)"),
                QStringLiteral("8 ports (rear: 6 · top/front: 2)")},
               {QStringLiteral("USB-A"), QStringLiteral("2× USB-A")},
               {QStringLiteral("HDMI"), QStringLiteral("2× HDMI 2.1")},
               {QStringLiteral("Ethernet"), QStringLiteral("2× 10 Gigabit Ethernet")},
               {QStringLiteral("PCIe"), QStringLiteral("6 PCIe Gen 4 expansion slots")},
               {QStringLiteral("Headphone"), QStringLiteral("3.5mm headphone jack")}}),
        group(QStringLiteral("Display Support"),
              {{QStringLiteral("External"),
                QStringLiteral("Up to 8 Pro Display XDR-class displays")}}),
        wirelessGroup(chip),
        group(QStringLiteral("Dimensions"),
              {{QStringLiteral("Tower"), QStringLiteral("52.9 × 21.8 × 45 cm · 16.86 kg")},
               {QStringLiteral("Rack"), QStringLiteral("8.6 × 48.3 × 65.4 cm · 18.41 kg")}}),
    };
}

// The name isn't passed because there is one screen size to describe. The m4 flag picks the camera
// rows, and the chip goes on to the wireless card; details that differ between versions, such as
// the number of ports, are explained inside the value.
QList<SpecGroup> iMacGroups(const Chip& chip) {
    return {
        group(QStringLiteral("Display"),
              {{QStringLiteral("Size"), QStringLiteral("24 inch")},
               {QStringLiteral("Type"), QStringLiteral("Retina 4.5K")},
               {QStringLiteral("Resolution"), QStringLiteral("4480 × 2520 (218 ppi)")},
               {QStringLiteral("Refresh Rate"), QStringLiteral("60Hz")},
               {QStringLiteral("Brightness"), QStringLiteral("500 nits")},
               {QStringLiteral("Wide Color"), QStringLiteral("P3")}}),
        group(QStringLiteral("Ports"),
              {{QStringLiteral("Thunderbolt 4 (USB-C)"), QStringLiteral("2 ports")},
               {QStringLiteral("USB-3"), QStringLiteral("2 ports (4-port models only)")},
               {QStringLiteral("Ethernet"),
                QStringLiteral("Gigabit on the power adapter (configurable)")},
               {QStringLiteral("Headphone"), QStringLiteral("3.5mm jack (rear)")}}),
        wirelessGroup(chip),
        group(QStringLiteral("Audio"),
              {{QStringLiteral("Speakers"),
                QStringLiteral("Six-speaker sound system with force-cancelling woofers")},
               {QStringLiteral("Microphone"), QStringLiteral("Studio-quality three-mic array")},
               {QStringLiteral("Spatial Audio"),
                QStringLiteral("Supported with Dolby Atmos playback")}}),
        group(QStringLiteral("Camera"),
              {{QStringLiteral("Resolution"), chip.m4 ? QStringLiteral("12MP Center Stage")
                                                      : QStringLiteral("1080p FaceTime HD")},
               {QStringLiteral("Features"), chip.m4 ? QStringLiteral("Center Stage · Desk View")
                                                    : QStringLiteral("Center Stage")}}),
        group(QStringLiteral("Colors"),
              {{QStringLiteral("Finishes"),
                QStringLiteral("Green, Yellow, Orange, Pink, Purple, Blue, Silver")}}),
        group(QStringLiteral("Dimensions"),
              {{QStringLiteral("Size"), QStringLiteral("46.1 × 54.7 × 14.7 cm")},
               {QStringLiteral("Weight"), QStringLiteral("4.43–4.48 kg")}}),
    };
}

// Takes no chip and writes its own wireless card on purpose: wirelessGroup would answer Wi-Fi 6E
// for a chip with no flag set, whereas this model is listed with Wi-Fi 5 and Bluetooth 4.2.
QList<SpecGroup> iMacProGroups() {
    return {
        group(QStringLiteral("Display"),
              {{QStringLiteral("Size"), QStringLiteral("27 inch")},
               {QStringLiteral("Type"), QStringLiteral("Retina 5K")},
               {QStringLiteral("Resolution"), QStringLiteral("5120 × 2880 (218 ppi)")},
               {QStringLiteral("Refresh Rate"), QStringLiteral("60Hz")},
               {QStringLiteral("Brightness"), QStringLiteral("500 nits")},
               {QStringLiteral("Wide Color"), QStringLiteral("P3")}}),
        group(QStringLiteral("Ports"),
              {{QStringLiteral("Thunderbolt 3 (USB-C)"), QStringLiteral("4 ports")},
               {QStringLiteral("USB-A"), QStringLiteral("4× USB 3")},
               {QStringLiteral("Ethernet"), QStringLiteral("10 Gigabit")},
               {QStringLiteral("SD Card"), QStringLiteral("SDXC (UHS-II)")},
               {QStringLiteral("Headphone"), QStringLiteral("3.5mm jack")}}),
        group(QStringLiteral("Wireless"),
              {{QStringLiteral("Wi-Fi"), QStringLiteral("Wi-Fi 5 (802.11ac)")},
               {QStringLiteral("Bluetooth"), QStringLiteral("Bluetooth 4.2")}}),
        group(QStringLiteral("Audio"),
              {{QStringLiteral("Speakers"), QStringLiteral("Four-speaker stereo")},
               {QStringLiteral("Microphone"), QStringLiteral("Four-mic array")}}),
    };
}

// The last resort of specGroups when macFamily finds no family. A caller that asks
// catalogueKnowsModel first, as techSpecGroups does, doesn't get here; a direct call to specGroups
// with an unknown model does.
QList<SpecGroup> genericGroups(const Chip& chip) {
    return {
        group(QStringLiteral("Ports"),
              {{QStringLiteral("Thunderbolt"),
                QStringLiteral("USB-C, Thunderbolt 3+ (varies by model)")}}),
        wirelessGroup(chip),
    };
}

// Either hint is enough. The spellings differ because the identifier comes in its own case and the
// name in lower case; swapping the two arguments would still compile but match neither.
bool isIPhone(const QString& name, const QString& identifier) {
    return identifier.startsWith(u"iPhone") || name.contains(u"iphone");
}

// Shared, like isIPhone, by specGroups and catalogueKnowsModel, so both decide the same way which
// models count as tablets.
bool isIPad(const QString& name, const QString& identifier) {
    return identifier.startsWith(u"iPad") || name.contains(u"ipad");
}

}  // namespace

// Finds the family in four steps, from the surest hint to the weakest: words in the name, an exact
// identifier, an identifier prefix, and last a guess from battery and brand. The first hit ends
// the search, so a name that states the family overrules the identifier. Name and brand must be in
// lower case; empty arguments are fine and simply match nothing.
QString macFamily(const QString& name, const QString& identifier, const QString& brand,
                  bool hasBattery) {
    if (name.contains(u"macbook pro"))
        return QString::fromUtf16(family::kMacBookPro);
    if (name.contains(u"macbook air"))
        return QString::fromUtf16(family::kMacBookAir);
    if (name.contains(u"mac mini"))
        return QString::fromUtf16(family::kMacMini);
    if (name.contains(u"mac studio"))
        return QString::fromUtf16(family::kMacStudio);
    // "imac pro" holds "mac pro": it is tested first.
    if (name.contains(u"imac pro"))
        return QString::fromUtf16(family::kIMacPro);
    if (name.contains(u"mac pro"))
        return QString::fromUtf16(family::kMacPro);
    // The shorter word is contained in "imac pro" as well, so this test has to stay below that
    // one.
    if (name.contains(u"imac"))
        return QString::fromUtf16(family::kIMac);
    // The exact table must run before the guess at the end, which accepts any identifier starting
    // with "Mac". "Mac14,8" with the brand "apple m2 ultra" is a Mac Pro by the table; the guess
    // would call it a Mac Studio.
    if (QString fromTable = tableFamily(identifier); !fromTable.isEmpty())
        return fromTable;
    // For identifiers that carry the family in their own text. The order counts where one prefix
    // contains another: "iMacPro1,1" also begins with "iMac", so the longer one stands first.
    static constexpr std::pair<const char16_t*, const char16_t*> kPrefixes[] = {
        {u"MacBookPro", family::kMacBookPro}, {u"MacBookAir", family::kMacBookAir},
        {u"Macmini", family::kMacMini},       {u"MacPro", family::kMacPro},
        {u"iMacPro", family::kIMacPro},       {u"iMac", family::kIMac},
    };
    for (const auto& [prefix, code] : kPrefixes)
        if (identifier.startsWith(QStringView(prefix)))
            return QString::fromUtf16(code);
    // For identifiers or brands that show a Mac but not which. A battery means a portable: "apple
    // m3 max" becomes a MacBook Pro and plain "apple m3" a MacBook Air. The word "max" or "pro" is
    // looked for in the brand, not in the name.
    if (identifier.startsWith(u"Mac") || brand.contains(u"apple m")) {
        if (hasBattery)
            return QString::fromUtf16(brand.contains(u"max") || brand.contains(u"pro")
                                          ? family::kMacBookPro
                                          : family::kMacBookAir);
        // Without a battery the split is different: "ultra" and "max" lead to the Mac Studio,
        // while "pro" joins the plain chips under Mac mini.
        return QString::fromUtf16(brand.contains(u"ultra") || brand.contains(u"max")
                                      ? family::kMacStudio
                                      : family::kMacMini);
    }
    // Empty means that this isn't a known Mac. catalogueKnowsModel turns it into false, and
    // techSpecGroups then shows the machine's own specifications.
    return {};
}

// Phones and tablets are sorted out first, since their builders read name and identifier directly
// and need neither chip nor family. The order of the tests matches catalogueKnowsModel.
QList<SpecGroup> specGroups(const QString& name, const QString& identifier, const QString& brand,
                            bool hasBattery) {
    if (isIPhone(name, identifier))
        return iPhoneSpecGroups(name, identifier);
    if (isIPad(name, identifier))
        return iPadSpecGroups(name, identifier);
    // Mind the argument order: chipOf takes the brand before the identifier, macFamily the
    // identifier before the brand. All are strings, so a mix-up compiles and just gives wrong
    // matches.
    const Chip chip = chipOf(name, brand, identifier);
    const QString code = macFamily(name, identifier, brand, hasBattery);
    if (code == QStringView(family::kMacBookPro))
        return macBookProGroups(name, chip);
    if (code == QStringView(family::kMacBookAir))
        return macBookAirGroups(name, chip);
    if (code == QStringView(family::kMacMini))
        return macMiniGroups(chip);
    if (code == QStringView(family::kMacStudio))
        return macStudioGroups(chip);
    if (code == QStringView(family::kMacPro))
        return macProGroups(chip);
    if (code == QStringView(family::kIMacPro))
        return iMacProGroups();
    if (code == QStringView(family::kIMac))
        return iMacGroups(chip);
    // Each code macFamily can return has a branch above, so this is reached with an empty code. A
    // new family needs a branch as well, or its models would count as known and yet get the
    // generic cards.
    return genericGroups(chip);
}

// Works out a handful of overlapping flags from the name and identifier, then chooses each value
// by them. The name must be in lower case. An unrecognised phone still gets the full set of cards,
// filled with the values of the plain models.
QList<SpecGroup> iPhoneSpecGroups(const QString& name, const QString& identifier) {
    // "max" alone is enough for pro, so both "iphone 15 pro" and "iphone 15 pro max" set it.
    const bool pro = name.contains(u"pro") || name.contains(u"max");
    // Independent of pro: "plus" is large without being pro. The battery card tests large first,
    // so "iphone 15 pro max" gets 33 hours, "iphone 15 pro" 27 and "iphone 15" 22.
    const bool large = name.contains(u"max") || name.contains(u"plus");
    // The number in the identifier runs one ahead of the one in the name: "iPhone17" stands for
    // the 16 generation, and two lines below "iPhone16" stands for the 15 Pro.
    const bool gen16 = name.contains(u"16") || identifier.startsWith(u"iPhone17");
    const bool gen15 = name.contains(u"15");
    // Can be true through the identifier while pro is false, when the name says nothing. That is
    // why several choices below test pro15 next to flagship or pro.
    const bool pro15 = (name.contains(u"15") && pro) || identifier.startsWith(u"iPhone16");
    const bool pro14 = name.contains(u"14") && pro;
    // Covers the Pro models of each generation and all of the 16 generation, so "iphone 16" is a
    // flagship although pro is false.
    const bool flagship = pro || gen16;

    // Kept in a variable because rows are still appended to it. What depends on a flag as a whole
    // row, and not just as a value, is added afterwards.
    SpecGroup display = group(
        QStringLiteral("Display"),
        {{QStringLiteral("Type"), flagship || pro15 ? QStringLiteral("Super Retina XDR OLED")
                                                    : QStringLiteral("Super Retina XDR")},
         {QStringLiteral("Refresh Rate"),
          flagship ? QStringLiteral("ProMotion adaptive, up to 120Hz") : QStringLiteral("60Hz")},
         {QStringLiteral("Brightness"),
          flagship ? QStringLiteral("1000 nits typical · 1600 nits HDR · 2000 nits outdoor")
                   : QStringLiteral("800 nits typical · 1200 nits HDR")}});
    if (flagship)
        display.items.append({QStringLiteral("Always-On"), QStringLiteral("Supported")});
    if (gen16 || pro15)
        display.items.append({QStringLiteral("Dynamic Island"), QStringLiteral("Supported")});

    // Built in steps so that the optional telephoto row falls between the ultra-wide and video
    // rows; moving the appends would change the order of the rows.
    SpecGroup camera =
        group(QStringLiteral("Camera"),
              {{QStringLiteral("Main"), flagship ? QStringLiteral("48MP Fusion, ƒ/1.78")
                                                 : QStringLiteral("48MP Fusion, ƒ/1.6")},
               {QStringLiteral("Ultra Wide"), flagship ? QStringLiteral("48MP, ƒ/2.2 with macro")
                                                       : QStringLiteral("12MP, ƒ/2.4")}});
    // large picks the lens: "iphone 15 pro max" gets the 5× text and "iphone 15 pro" the 3× text.
    // Phones that aren't flagships get no telephoto row at all, not a "—".
    if (flagship)
        camera.items.append(
            {QStringLiteral("Telephoto"), large ? QStringLiteral("12MP 5× zoom (120mm), ƒ/2.8")
                                                : QStringLiteral("12MP 3× zoom (77mm), ƒ/2.8")});
    camera.items.append(
        {QStringLiteral("Video"), flagship ? QStringLiteral("4K Dolby Vision up to 60fps · ProRes")
                                           : QStringLiteral("4K Dolby Vision up to 60fps")});
    camera.items.append(
        {QStringLiteral("Front"), QStringLiteral("12MP TrueDepth, ƒ/1.9 · Face ID")});

    // Names with "13", "14" or "15" qualify, as do flagships and pro15. The others keep the row
    // and show "—".
    const bool magSafe = flagship || gen15 || pro15 || name.contains(u"14") || name.contains(u"13");
    // Newest first, and the first match wins: "iphone 16" gives Wi-Fi 7, "iphone 14 pro" Wi-Fi 6E
    // through pro14, and "iphone 14" Wi-Fi 6. The Bluetooth row further down compares this text,
    // so a new wording must be changed there too.
    const QString wifi = gen16 ? QStringLiteral("Wi-Fi 7 (802.11be) · 2×2 MIMO")
                         : gen15 || pro15 || pro14 ? QStringLiteral("Wi-Fi 6E (802.11ax)")
                                                   : QStringLiteral("Wi-Fi 6 (802.11ax)");
    // The two cards built above are copied into the list here, so anything appended to them later
    // would be lost.
    return {
        display,
        camera,
        group(QStringLiteral("Connector"),
              {{QStringLiteral("Port"), flagship ? QStringLiteral("USB-C (USB 3 · up to 10 Gb/s)")
                                        : gen15 || pro15 ? QStringLiteral("USB-C (USB 2)")
                                                         : QStringLiteral("Lightning")},
               {QStringLiteral("MagSafe"),
                magSafe ? QStringLiteral("Up to 25W (Qi2 wireless)") : QStringLiteral("—")}}),
        group(QStringLiteral("Wireless"),
              {{QStringLiteral("Wi-Fi"), wifi},
               {QStringLiteral("Bluetooth"), wifi == u"Wi-Fi 6 (802.11ax)"
                                                 ? QStringLiteral("Bluetooth 5.0")
                                                 : QStringLiteral("Bluetooth 5.3")},
               {QStringLiteral("Cellular"), pro || pro15
                                                ? QStringLiteral("5G (sub-6 GHz / mmWave US)")
                                                : QStringLiteral("5G (sub-6 GHz)")},
               {QStringLiteral("Ultra Wideband"), flagship || pro15
                                                      ? QStringLiteral("Second-gen U2 chip")
                                                      : QStringLiteral("First-gen U1 chip")}}),
        group(QStringLiteral("Audio"),
              {{QStringLiteral("Speakers"), QStringLiteral("Stereo, spatial audio playback")},
               {QStringLiteral("Microphone"), QStringLiteral("Studio-quality 3-mic array")},
               {QStringLiteral("Spatial Audio"), QStringLiteral("Supported with Dolby Atmos")}}),
        group(
            QStringLiteral("Battery"),
            {{QStringLiteral("Video Playback"), large ? QStringLiteral("Up to 33 hours")
                                                : pro ? QStringLiteral("Up to 27 hours")
                                                      : QStringLiteral("Up to 22 hours")},
             {QStringLiteral("Fast Charge"), QStringLiteral("50% in ~30 min with 20W+ adapter")}}),
        group(QStringLiteral("Sensors"),
              {{QStringLiteral("Identity"), QStringLiteral("Face ID (TrueDepth)")},
               {QStringLiteral("Other"),
                QStringLiteral("LiDAR, barometer, accelerometer, gyro, ambient light")}}),
    };
}

// Sorts the tablet into one of five kinds and then takes nearly all values from that kind. The
// name must be in lower case and the identifier in its own case.
QList<SpecGroup> iPadSpecGroups(const QString& name, const QString& identifier) {
    // base is both the plain model and the fallback for a tablet that no test below recognises.
    enum class Kind { proM4, pro, air, mini, base };
    Kind kind = Kind::base;
    // The Pro kinds can be recognised by identifier alone; the Air and mini tests read just the
    // name. A tablet without a telling name and with an identifier outside this list therefore
    // ends as base.
    if (name.contains(u"ipad pro") ||
        startsWithAny(identifier, {u"iPad16,3", u"iPad16,4", u"iPad16,5", u"iPad16,6", u"iPad14,3",
                                   u"iPad14,4", u"iPad14,5", u"iPad14,6"})) {
        // Splits the identifiers accepted above: "iPad16,3" to "iPad16,6" are the M4 models, and
        // the "iPad14" ones are older unless the name says "m4".
        const bool m4 =
            startsWithAny(identifier, {u"iPad16,3", u"iPad16,4", u"iPad16,5", u"iPad16,6"}) ||
            name.contains(u"m4");
        kind = m4 ? Kind::proM4 : Kind::pro;
    } else if (name.contains(u"ipad air")) {
        kind = Kind::air;
    } else if (name.contains(u"ipad mini")) {
        kind = Kind::mini;
    }
    // For the features both Pro kinds share, such as the refresh rate, the cameras, the speakers
    // and the way to unlock.
    const bool anyPro = kind == Kind::proM4 || kind == Kind::pro;
    const bool has13 = name.contains(u"13");
    // Chooses one of five texts by kind, in the order in which the kinds are declared. The
    // arguments all have the same type, so a swapped pair compiles unnoticed. kind is captured by
    // value at this point, so it must be settled before this line; a later change would not be
    // seen.
    auto pick = [kind](const char16_t* proM4, const char16_t* pro, const char16_t* air,
                       const char16_t* mini, const char16_t* base) {
        switch (kind) {
            case Kind::proM4:
                return QString::fromUtf16(proM4);
            case Kind::pro:
                return QString::fromUtf16(pro);
            case Kind::air:
                return QString::fromUtf16(air);
            case Kind::mini:
                return QString::fromUtf16(mini);
            // Leaves the switch for the return below it, which also gives the function a result
            // should kind hold no listed value.
            case Kind::base:
                break;
        }
        return QString::fromUtf16(base);
    };

    QString size;
    // Sizes come from the name, with the smaller screen as the default for the three kinds that
    // have two. The mini and base kinds have one fixed size and ignore the name.
    switch (kind) {
        case Kind::proM4:
            size = has13 ? QStringLiteral("13 inch") : QStringLiteral("11 inch");
            break;
        case Kind::pro:
            // The two tests are joined before the choice is made, so either "12.9" or "13" in the
            // name gives 12.9 inch. "ipad pro 11" has neither and gives 11 inch.
            size = name.contains(u"12.9") || has13 ? QStringLiteral("12.9 inch")
                                                   : QStringLiteral("11 inch");
            break;
        case Kind::air:
            size = has13 ? QStringLiteral("13 inch") : QStringLiteral("11 inch");
            break;
        case Kind::mini:
            size = QStringLiteral("8.3 inch");
            break;
        case Kind::base:
            size = QStringLiteral("10.9 inch");
            break;
    }
    SpecGroup display =
        group(QStringLiteral("Display"),
              {{QStringLiteral("Size"), size},
               {QStringLiteral("Type"),
                pick(u"Ultra Retina XDR (tandem OLED)", u"Liquid Retina XDR (mini-LED)",
                     u"Liquid Retina", u"Liquid Retina", u"Liquid Retina")}});
    // The resolution row exists for the M4 Pro alone and belongs between type and refresh rate.
    // This is why the rows after it are appended too and not written into the card above.
    if (kind == Kind::proM4)
        display.items.append(
            {QStringLiteral("Resolution"), has13 ? QStringLiteral("2752 × 2064 (264 ppi)")
                                                 : QStringLiteral("2420 × 1668 (264 ppi)")});
    display.items.append(
        {QStringLiteral("Refresh Rate"),
         anyPro ? QStringLiteral("ProMotion adaptive, up to 120Hz") : QStringLiteral("60Hz")});
    display.items.append(
        {QStringLiteral("Brightness"),
         pick(u"1000 nits typical · 1600 nits HDR peak", u"1000 nits sustained · 1600 nits HDR",
              u"500 nits", u"500 nits", u"500 nits")});

    // The Air and mini qualify through the chip in their name: "ipad air m2" gets Wi-Fi 6E, while
    // "ipad air" without a chip gets Wi-Fi 6. Since the name is tested and not kind, both words
    // have to be present in it.
    const bool wifi6E = kind == Kind::proM4 ||
                        (name.contains(u"ipad air") && name.contains(u"m2")) ||
                        (name.contains(u"ipad mini") && name.contains(u"a17"));
    // The display card is complete at this point and is copied in as the first one. The other
    // cards have a fixed set of rows for all five kinds, and just their values vary.
    return {
        display,
        group(
            QStringLiteral("Camera"),
            {{QStringLiteral("Rear"), anyPro ? QStringLiteral("12MP Wide · LiDAR · True Tone flash")
                                             : QStringLiteral("12MP Wide")},
             {QStringLiteral("Front"), anyPro
                                           ? QStringLiteral("12MP Ultra Wide TrueDepth · Face ID")
                                           : QStringLiteral("12MP Ultra Wide · Center Stage")},
             {QStringLiteral("Video"), QStringLiteral("4K up to 60fps · 1080p HDR")}}),
        group(QStringLiteral("Connector"),
              {{QStringLiteral("Port"),
                pick(u"Thunderbolt / USB 4 (up to 40 Gb/s)", u"Thunderbolt / USB 4",
                     u"USB-C (USB 3.1 Gen 2 · up to 10 Gb/s)", u"USB-C (USB 3.1)", u"USB-C")},
               {QStringLiteral("Apple Pencil"),
                pick(u"Pro · USB-C · Hover", u"2nd gen · USB-C", u"Pro · 2nd gen", u"Pro · USB-C",
                     u"USB-C · 1st gen w/ adapter")}}),
        group(QStringLiteral("Wireless"),
              {{QStringLiteral("Wi-Fi"), wifi6E ? QStringLiteral("Wi-Fi 6E (802.11ax)")
                                                : QStringLiteral("Wi-Fi 6 (802.11ax)")},
               {QStringLiteral("Bluetooth"), QStringLiteral("Bluetooth 5.3")},
               {QStringLiteral("Cellular"), QStringLiteral("5G sub-6 GHz (cellular models)")}}),
        group(QStringLiteral("Audio"),
              {{QStringLiteral("Speakers"), anyPro ? QStringLiteral("Four-speaker landscape audio")
                                                   : QStringLiteral("Stereo (landscape)")},
               {QStringLiteral("Microphone"), QStringLiteral("Studio-quality mic array")},
               {QStringLiteral("Spatial Audio"), QStringLiteral("Supported with Dolby Atmos")}}),
        group(QStringLiteral("Battery"),
              {{QStringLiteral("Web/Video"),
                QStringLiteral("Up to 10 hours Wi-Fi · 9 hours cellular")}}),
        group(QStringLiteral("Sensors"),
              {{QStringLiteral("Identity"), anyPro ? QStringLiteral("Face ID (TrueDepth)")
                                                   : QStringLiteral("Touch ID (top button)")},
               {QStringLiteral("Other"),
                QStringLiteral("LiDAR (Pro), accelerometer, gyro, barometer, ambient light")}}),
    };
}

// Answers whether specGroups would find specific cards for these arguments, using the same helpers
// so that the two can't drift apart. Name and brand must be in lower case here too. It builds no
// cards, and with nothing but empty strings it returns false, whatever hasBattery says.
bool catalogueKnowsModel(const QString& name, const QString& identifier, const QString& brand,
                         bool hasBattery) {
    return isIPhone(name, identifier) || isIPad(name, identifier) ||
           !macFamily(name, identifier, brand, hasBattery).isEmpty();
}

}  // namespace velnor::screens
