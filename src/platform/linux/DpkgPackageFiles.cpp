#include <QDir>
#include <string>
#include <string_view>

#include "platform/PackageFiles.h"
#include "platform/RootFs.h"

namespace velnor::platform {

namespace {

constexpr std::string_view kListFolder = "var/lib/dpkg/info";
constexpr std::string_view kListSuffix = ".list";
// The largest list of a Debian system is a few megabytes; anything larger is not one.
constexpr size_t kLargestList = size_t(64) << 20;

// One path per line, each line exactly a path.
bool namesLine(std::string_view list, std::string_view line) {
    for (size_t at = list.find(line); at != std::string_view::npos; at = list.find(line, at + 1)) {
        const size_t end = at + line.size();
        if ((at == 0 || list[at - 1] == '\n') && (end == list.size() || list[end] == '\n'))
            return true;
    }
    return false;
}

}  // namespace

bool isPackageManaged(const QString& path, const QString& root) {
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(QLatin1String("/usr/")))
        return false;
    const std::string line = clean.toStdString();
    RootFs fs(root);
    for (const std::string& name : fs.listDir(kListFolder)) {
        if (name.size() <= kListSuffix.size() || !name.ends_with(kListSuffix))
            continue;
        const std::optional<std::string_view> list =
            fs.read(std::string(kListFolder) + '/' + name, kLargestList);
        if (list && namesLine(*list, line))
            return true;
    }
    return false;
}

}  // namespace velnor::platform
