#pragma once

#include <QString>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace velnor::screens {

// The two confirmations of the Processes screen; tests answer them.
struct ProcessPrompts {
    enum class QuitChoice { quit, forceQuit, cancel };

    // "Quit", "Force Quit" or "Cancel" (also when dismissed).
    std::function<QuitChoice(QWidget* parent, const QString& title, const QString& message)>
        confirmQuit;
    // True for "Force Quit All"; false for "Cancel" or a dismissal.
    std::function<bool(QWidget* parent, const QString& title, const QString& message)>
        confirmForceQuitAll;

    // Message boxes (below), run modally.
    static ProcessPrompts system();

    // The boxes themselves: the title as the main text (window titles are not shown everywhere),
    // the message as the informative text, both plain text; Cancel is the default and Escape.
    static std::unique_ptr<QMessageBox> quitBox(QWidget* parent, const QString& title,
                                                const QString& message);
    static std::unique_ptr<QMessageBox> forceQuitAllBox(QWidget* parent, const QString& title,
                                                        const QString& message);
};

}  // namespace velnor::screens
