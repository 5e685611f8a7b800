#pragma once

#include <QString>
#include <optional>

#include "platform/FolderSharing.h"
#include "remote/RemoteScreenRules.h"

// What the folder step of sign-in says, worked out without widgets.
namespace velnor::remote::folderstep {

QString title();
// What the folder is for and how to share it.
QString intro();

// The line under the chosen folder: whether a sync tool shares it.
struct SharingLine {
    QString symbol;
    QString text;
    monitorscreen::Tone tone = monitorscreen::Tone::secondary;  // the symbol's
    // The text's own colour: the tone's readable text colour for a warning that must not be
    // missed; otherwise primary beside a coloured symbol, secondary beside a plain one.
    bool textInTone = false;
    bool operator==(const SharingLine&) const = default;
};
// None: the answer has not come yet.
SharingLine sharingLine(const std::optional<platform::FolderSharing>& sharing);

}  // namespace velnor::remote::folderstep
