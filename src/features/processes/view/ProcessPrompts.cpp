/*
 * Asks the two quit questions with the kit's sheets and offers them as replaceable functions.
 * system() fills a ProcessPrompts whose functions open a sheet and drop the returned pointer, so
 * the reply reaches the caller through `answer` alone. The quit sheet turns a button index into a
 * QuitChoice, while the force-quit sheet passes its bool callback straight to the kit.
 */
#include "features/processes/view/ProcessPrompts.h"

#include "kit/ConfirmationSheet.h"

namespace velnor::screens {

namespace {

using Role = ui::SheetAction::Role;

}  // namespace

ui::ConfirmationSheet* ProcessPrompts::quitSheet(QWidget* parent, const QString& title,
                                                 const QString& message, QuitAnswer answer) {
    return ui::askConfirmation(parent, title, message,
                               {{QStringLiteral("Quit"), Role::destructive},
                                {QStringLiteral("Force Quit"), Role::destructive},
                                {QStringLiteral("Cancel"), Role::cancel}},
                               [answer = std::move(answer)](int index) {
                                   // Calling an empty std::function throws, so a missing answer
                                   // ends here.
                                   if (!answer)
                                       return;
                                   // The index follows the button list above: 0 is Quit, 1 is
                                   // Force Quit, and everything else, Cancel's 2 included, counts
                                   // as cancel. Reordering the buttons means changing this mapping
                                   // too.
                                   answer(index == 0   ? QuitChoice::quit
                                          : index == 1 ? QuitChoice::forceQuit
                                                       : QuitChoice::cancel);
                               });
}

ui::ConfirmationSheet* ProcessPrompts::forceQuitAllSheet(QWidget* parent, const QString& title,
                                                         const QString& message,
                                                         ForceQuitAllAnswer answer) {
    return ui::askDestructive(parent, title, message, QStringLiteral("Force Quit All"),
                              std::move(answer));
}

ProcessPrompts ProcessPrompts::system() {
    ProcessPrompts prompts;
    prompts.confirmQuit = [](QWidget* parent, const QString& title, const QString& message,
                             QuitAnswer answer) {
        quitSheet(parent, title, message, std::move(answer));
    };
    prompts.confirmForceQuitAll = [](QWidget* parent, const QString& title, const QString& message,
                                     ForceQuitAllAnswer answer) {
        forceQuitAllSheet(parent, title, message, std::move(answer));
    };
    return prompts;
}

}  // namespace velnor::screens
