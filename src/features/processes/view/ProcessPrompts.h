#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace velnor::ui {
class ConfirmationSheet;
}

namespace velnor::screens {

// The two confirmations of the Processes screen; tests answer them. Each asks without a nested
// event loop and hands its answer to `answer`, which never runs once the screen is gone.
struct ProcessPrompts {
    enum class QuitChoice { quit, forceQuit, cancel };
    using QuitAnswer = std::function<void(QuitChoice)>;
    using ForceQuitAllAnswer = std::function<void(bool)>;

    // "Quit", "Force Quit" or "Cancel" (also when dismissed).
    std::function<void(QWidget* parent, const QString& title, const QString& message,
                       QuitAnswer answer)>
        confirmQuit;
    // True for "Force Quit All"; false for "Cancel" or a dismissal.
    std::function<void(QWidget* parent, const QString& title, const QString& message,
                       ForceQuitAllAnswer answer)>
        confirmForceQuitAll;

    // The kit's confirmation sheets (below) over the screen's window.
    static ProcessPrompts system();

    // The sheets themselves, open: the title, the message (names in it as plain text) and the
    // buttons "Quit" and "Force Quit" (both destructive) and "Cancel", or "Force Quit All" and
    // "Cancel"; Escape cancels and Return presses nothing.
    static ui::ConfirmationSheet* quitSheet(QWidget* parent, const QString& title,
                                            const QString& message, QuitAnswer answer);
    static ui::ConfirmationSheet* forceQuitAllSheet(QWidget* parent, const QString& title,
                                                    const QString& message,
                                                    ForceQuitAllAnswer answer);
};

}  // namespace velnor::screens
