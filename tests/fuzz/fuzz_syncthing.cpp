// The user's Syncthing settings file (config.xml): whatever it holds, the REST interface found in
// it is on this machine, and the folders found are absolute.

#include <QByteArray>
#include <QDir>
#include <cstdint>
#include <cstdlib>

#include "platform/Syncthing.h"

using namespace velnor::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto settings = syncthing::parseConfig(xml, QStringLiteral("/home/fuzz"));
    if (settings) {
        if (settings->api && settings->api->socketPath.isEmpty() &&
            !syncthing::isLoopbackHost(settings->api->host))
            std::abort();
        for (const SyncthingSettings::Folder& folder : settings->folders) {
            if (!QDir::isAbsolutePath(folder.path) || folder.id.isEmpty())
                std::abort();
            (void)syncthing::folderHolding(*settings, folder.path + QStringLiteral("/velnor"));
        }
    }
    // The same bytes as a GUI address.
    if (const auto address = syncthing::localAddress(QString::fromUtf8(xml.left(256)));
        address && address->socketPath.isEmpty() && !syncthing::isLoopbackHost(address->host))
        std::abort();
    return 0;
}
