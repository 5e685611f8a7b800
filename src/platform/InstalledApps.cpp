/*
 * Indexes application entries by id and by program, and matches running programs against them.
 * Both tables hold positions in entries_, not pointers, so they stay right when the index is
 * copied; pointers handed out must not outlive entries_.
 */
#include "platform/InstalledApps.h"

namespace velnor::platform {

InstalledAppIndex::InstalledAppIndex(std::vector<InstalledApp> entries)
    : entries_(std::move(entries)) {
    for (qsizetype i = 0; i < qsizetype(entries_.size()); ++i) {
        const auto& e = entries_[size_t(i)];
        // The first entry with an id wins, even a hidden one, so a later shown duplicate cannot be
        // found by id.
        if (!byId_.contains(e.id))
            byId_.insert(e.id, i);
        if (!e.noDisplay && !e.program.isEmpty() && !byProgram_.contains(e.program))
            byProgram_.insert(e.program, i);
    }
}

const InstalledApp* InstalledAppIndex::byId(const QString& id) const {
    auto it = byId_.constFind(id);
    return it == byId_.cend() ? nullptr : &entries_[size_t(*it)];
}

const InstalledApp* InstalledAppIndex::applicationFor(
    const std::optional<QString>& executablePath,
    const std::optional<QString>& sandboxAppID) const {
    if (executablePath) {
        static const QString deleted = QStringLiteral(" (deleted)");
        QString path = *executablePath;
        // Linux adds this suffix to a running program's path once its file is removed or replaced.
        if (path.endsWith(deleted))
            path.chop(deleted.size());
        auto it = byProgram_.constFind(path);
        if (it != byProgram_.cend())
            return &entries_[size_t(*it)];
    }
    if (sandboxAppID) {
        const InstalledApp* e = byId(*sandboxAppID);
        if (e && !e->noDisplay)
            return e;
    }
    return nullptr;
}

}  // namespace velnor::platform
