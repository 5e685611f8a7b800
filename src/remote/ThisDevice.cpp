#include "remote/ThisDevice.h"

#include "engine/DeviceInfoService.h"
#include "platform/DeviceIdentity.h"
#include "platform/HostIdentity.h"

namespace velnor::remote::thisdevice {

QString deviceName(const QString& root) {
    const QString name = platform::hostDisplayName(root);
    return name.isEmpty() ? QStringLiteral("My Computer") : name;
}

QString modelName(const QString& root) {
    if (const auto identifier =
            engine::DeviceInfoService::sysctlString(QStringLiteral("hw.model"), root))
        return engine::DeviceInfoService::marketingName(*identifier, QString(), root);
    // A machine without a product name is named by its main board and the board's maker. A
    // host name names the machine, not its model: it is the device's name already.
    if (const auto board = engine::DeviceInfoService::boardTitle(root))
        return *board;
    return devicerecord::kUnknownModel;
}

QString symbolFor(const QString& marketingName, std::optional<int> chassisType) {
    QString normalised = marketingName.toLower();
    normalised.remove(u' ');
    struct Row {
        const char16_t* contains;
        const char* symbol;
    };
    static constexpr Row kRows[] = {
        {u"macbookpro", "macbook"}, {u"macbookair", "macbook"},  {u"macbook", "macbook"},
        {u"macmini", "macmini"},    {u"macstudio", "macstudio"}, {u"imac", "desktopcomputer"},
        {u"macpro", "macpro.gen3"},
    };
    for (const Row& row : kRows) {
        if (normalised.contains(QStringView(row.contains)))
            return QString::fromLatin1(row.symbol);
    }
    // Not a Mac: say what this machine is.
    return engine::DeviceInfo::isPortableChassis(chassisType) ? QStringLiteral("laptopcomputer")
                                                              : QStringLiteral("desktopcomputer");
}

QString deviceSymbol(const QString& root) {
    // A board name says nothing of the machine's shape: only a product name is looked at, else
    // the chassis.
    const bool hasProduct =
        engine::DeviceInfoService::sysctlString(QStringLiteral("hw.model"), root).has_value();
    return symbolFor(hasProduct ? modelName(root) : QString(), platform::dmiChassisType(root));
}

DeviceIdentity read(platform::UserDefaults& defaults, const QString& root) {
    return DeviceIdentity{platform::persistentDeviceID(defaults), deviceName(root), modelName(root),
                          deviceSymbol(root)};
}

}  // namespace velnor::remote::thisdevice
