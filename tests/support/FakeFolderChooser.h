#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/FolderChooser.h"

namespace velnor::test {

// Holds each folder prompt until the test answers it, as the user would.
class FakeFolderChooser final : public platform::FolderChooser {
public:
    struct Prompt {
        QPointer<QWidget> view;
        QString title;
        QString startFolder;
        std::function<void(std::optional<QString>)> done;
    };

    void chooseFolder(QWidget* view, const QString& title, const QString& startFolder,
                      std::function<void(std::optional<QString>)> done) override {
        prompts.push_back(Prompt{view, title, startFolder, std::move(done)});
    }

    // Answers the oldest open prompt: a folder, or nothing for a cancel. An answer for a view
    // that is gone is dropped, like the real dialog's.
    void accept(const QString& folder) { answer(folder); }
    void cancel() { answer(std::nullopt); }

    std::vector<Prompt> prompts;  // still open, oldest first

private:
    void answer(std::optional<QString> folder) {
        if (prompts.empty())
            return;
        Prompt prompt = std::move(prompts.front());
        prompts.erase(prompts.begin());
        if (prompt.view && prompt.done)
            prompt.done(std::move(folder));
    }
};

}  // namespace velnor::test
