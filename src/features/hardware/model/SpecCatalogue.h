#pragma once

// The built-in catalogue of technical specifications: fixed English texts chosen by the
// machine's model name, identifier and processor brand. Pure functions; no state, no reads.

#include <QList>
#include <QString>
#include <QUuid>

namespace velnor::screens {

// One row of a specification card.
struct SpecItem {
    QString label;
    QString value;
    bool operator==(const SpecItem&) const = default;
};

// One card of the Tech Specs section. Every group built gets a new random id.
struct SpecGroup {
    QUuid id;
    QString category;
    QList<SpecItem> items;
};

// The Mac family codes.
namespace family {
inline constexpr char16_t kMacBookPro[] = u"mbp";
inline constexpr char16_t kMacBookAir[] = u"mba";
inline constexpr char16_t kMacMini[] = u"mini";
inline constexpr char16_t kMacStudio[] = u"studio";
inline constexpr char16_t kMacPro[] = u"pro";
inline constexpr char16_t kIMacPro[] = u"imacpro";
inline constexpr char16_t kIMac[] = u"imac";
}  // namespace family

// The groups for a machine. `lowerName` and `lowerBrand` arrive lower-cased, `identifier` as
// read. Never empty: a machine the catalogue does not classify gets the generic groups.
QList<SpecGroup> specGroups(const QString& lowerName, const QString& identifier,
                            const QString& lowerBrand, bool hasBattery);

// The Mac family code of a machine; empty when none applies.
QString macFamily(const QString& lowerName, const QString& identifier, const QString& lowerBrand,
                  bool hasBattery);

QList<SpecGroup> iPhoneSpecGroups(const QString& lowerName, const QString& identifier);
QList<SpecGroup> iPadSpecGroups(const QString& lowerName, const QString& identifier);

// Whether the catalogue knows the model: an iPhone, an iPad or a classified Mac. For any other
// machine the generic groups would state wireless and port facts nobody read, so the Tech Specs
// section shows the machine's own specifications instead.
bool catalogueKnowsModel(const QString& lowerName, const QString& identifier,
                         const QString& lowerBrand, bool hasBattery);

}  // namespace velnor::screens
