/*
 * Gathers names and the chassis type from small system files, the running kernel and the password
 * entry. Both hostDisplayName() overloads try the pretty name first and differ only in their
 * fallback. Text results pass through trimmedText(), so a value of nothing but white space counts
 * as empty and lets the next source be tried.
 */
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

QString prettyHostName(RootFs& fs) {
    if (auto text = fs.read("etc/machine-info", 64 * 1024)) {
        if (auto value = keyedValue(*text, "PRETTY_HOSTNAME"))
            return unescapeValue(*value);
    }
    return {};
}

}  // namespace

QString hostDisplayName(RootFs& fs) {
    if (const QString pretty = prettyHostName(fs); !pretty.isEmpty())
        return pretty;
    if (auto text = fs.read("proc/sys/kernel/hostname", 256)) {
        std::string_view name = *text;
        if (const size_t nl = name.find('\n'); nl != std::string_view::npos)
            name = name.substr(0, nl);
        return trimmedText(name);
    }
    return {};
}

QString hostDisplayName(const QString& root) {
    RootFs fs(root);
    if (const QString pretty = prettyHostName(fs); !pretty.isEmpty())
        return pretty;
    // Zero-filled, with the last byte held back from the call, so the text ends in a NUL even when
    // the name fills the other 255.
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
    // Checked before the cast, so the value always fits an int.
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
