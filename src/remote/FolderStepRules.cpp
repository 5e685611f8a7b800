/*
 * Supplies the texts of the folder step and picks the symbol, sentence and tone that describe how
 * the chosen folder is shared. The choice is a chain of early returns, from "no answer yet"
 * through failed questions to the number of other devices. Each check relies on the ones before
 * it, so their order matters. Nothing is stored between calls.
 */
#include "remote/FolderStepRules.h"

#include <QCoreApplication>

namespace velnor::remote::folderstep {

using monitorscreen::Tone;

QString title() {
    // The English text is also the key for finding its translation within "SyncFolderStep". After
    // a rewording here, the English shows until the translations are updated to match.
    return QCoreApplication::translate("SyncFolderStep", "Choose the Folder Your Devices Share");
}

QString intro() {
    return QCoreApplication::translate(
        "SyncFolderStep",
        "Velnor on each of your computers keeps its figures in this folder and reads the other "
        "computers' figures from it. Share one folder between your computers with a sync tool "
        "such as Syncthing, choose that same folder here on every computer, then sign in on "
        "each.");
}

SharingLine sharingLine(const std::optional<platform::FolderSharing>& sharing) {
    if (!sharing)
        return {QStringLiteral("clock"),
                QCoreApplication::translate("SyncFolderStep",
                                            "Looking for a sync tool that shares this folder…"),
                Tone::secondary};
    using Asked = platform::FolderSharing::Asked;
    // The one case that also colours the text.
    if (sharing->asked == Asked::notRunning)
        return {QStringLiteral("exclamationmark.triangle.fill"),
                QCoreApplication::translate(
                    "SyncFolderStep",
                    "Syncthing is not running, so figures will not travel between your "
                    "computers. Start Syncthing on this computer."),
                Tone::orange, true};
    // Must come before the check for Tool::none: a question that timed out proves nothing about
    // the folder, and the firm "No sync tool shares this folder" would be unfounded.
    if (sharing->asked == Asked::cannotTell)
        return {QStringLiteral("info.circle"),
                sharing->tool == platform::FolderSharing::Tool::syncthing
                    ? QCoreApplication::translate("SyncFolderStep",
                                                  "Syncthing did not answer in time, so Velnor "
                                                  "cannot tell whether figures will travel.")
                    : QCoreApplication::translate(
                          "SyncFolderStep",
                          "Velnor cannot tell whether a sync tool shares this folder: the "
                          "answer did not come in time."),
                Tone::secondary};
    // From here on the answer is definite. Once this case is gone, the remaining sentences can
    // name Syncthing.
    if (sharing->tool == platform::FolderSharing::Tool::none)
        return {QStringLiteral("exclamationmark.triangle.fill"),
                QCoreApplication::translate(
                    "SyncFolderStep",
                    "No sync tool shares this folder. Other computers will see this one only "
                    "once a sync tool shares the folder."),
                Tone::orange};
    // Sharing is known but the count is not, so the sentence leaves it out. This return also
    // guards the dereference below.
    if (!sharing->otherDevices)
        return {QStringLiteral("checkmark.circle.fill"),
                QCoreApplication::translate("SyncFolderStep", "Syncthing shares this folder."),
                Tone::green};
    const int others = *sharing->otherDevices;
    // A known 0 is a warning, unlike an unknown count: the folder is set up, but nothing can
    // travel yet.
    if (others == 0)
        return {QStringLiteral("exclamationmark.triangle.fill"),
                QCoreApplication::translate(
                    "SyncFolderStep",
                    "This is a Syncthing folder, but it is not shared with another device yet. "
                    "Share it in Syncthing with your other computers."),
                Tone::orange};
    // One device has its own sentence for the singular; with 3, %1 becomes "3 other devices".
    return {QStringLiteral("checkmark.circle.fill"),
            others == 1
                ? QCoreApplication::translate(
                      "SyncFolderStep", "This is a Syncthing folder, shared with 1 other device.")
                : QCoreApplication::translate(
                      "SyncFolderStep", "This is a Syncthing folder, shared with %1 other devices.")
                      .arg(others),
            Tone::green};
}

}  // namespace velnor::remote::folderstep
