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
    const QString identifier =
        engine::DeviceInfoService::sysctlString(QStringLiteral("hw.model"), root)
            .value_or(devicerecord::kUnknownModel);
    return engine::DeviceInfoService::marketingName(identifier, QString(), root);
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
    return symbolFor(modelName(root), platform::dmiChassisType(root));
}

DeviceIdentity read(platform::UserDefaults& defaults, const QString& root) {
    const QString model = modelName(root);
    return DeviceIdentity{platform::persistentDeviceID(defaults), deviceName(root), model,
                          symbolFor(model, platform::dmiChassisType(root))};
}

}  // namespace velnor::remote::thisdevice
