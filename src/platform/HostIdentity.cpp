#include "platform/HostIdentity.h"

#include "platform/HomeFolder.h"
#include "platform/RootFs.h"
#include "platform/TextParse.h"

namespace velnor::platform {

namespace {

QString trimmedText(std::string_view raw) {
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())).trimmed();
}

// An env-file value as systemd writes it: quotes around it, backslash escapes inside.
QString unescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        out.push_back(value[i]);
    }
    return trimmedText(out);
}

}  // namespace

QString hostDisplayName(const QString& root) {
    RootFs fs(root);
    if (auto text = fs.read("etc/machine-info", 64 * 1024)) {
        if (auto value = keyedValue(*text, "PRETTY_HOSTNAME")) {
            const QString pretty = unescapeValue(*value);
            if (!pretty.isEmpty())
                return pretty;
        }
    }
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) == 0)
        return trimmedText(name);
    return {};
}

std::optional<int> dmiChassisType(const QString& root) {
    RootFs fs(root);
    return dmiChassisType(fs);
}

std::optional<int> dmiChassisType(RootFs& fs) {
    const auto value = fs.readInt("sys/class/dmi/id/chassis_type");
    if (!value || *value < 1 || *value > 255)
        return std::nullopt;
    return static_cast<int>(*value);
}

QString fullUserName() {
    const auto entry = passwordEntry();
    if (!entry)
        return {};
    std::string_view gecos(entry->gecos.constData(), static_cast<size_t>(entry->gecos.size()));
    if (const auto comma = gecos.find(','); comma != std::string_view::npos)
        gecos = gecos.substr(0, comma);
    return trimmedText(gecos);
}

}  // namespace velnor::platform
