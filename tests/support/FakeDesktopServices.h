#pragma once

#include <QStringList>
#include <QUrl>
#include <functional>
#include <utility>
#include <vector>

#include "platform/DesktopServices.h"

namespace velnor::test {

// Records reveals; each ends with `result` when the test calls finishAll().
class FakeFileRevealer final : public platform::FileRevealer {
public:
    void reveal(const QString& path, std::function<void(platform::RevealResult)> done) override {
        revealed.push_back(path);
        pending_.push_back(std::move(done));
    }
    void finishAll() {
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& done : pending)
            if (done)
                done(result);
    }

    QStringList revealed;
    platform::RevealResult result = platform::RevealResult::shownInFileManager;

private:
    std::vector<std::function<void(platform::RevealResult)>> pending_;
};

// Records the pages that would have opened; refuses what the real opener refuses.
class FakeUrlOpener final : public platform::UrlOpener {
public:
    bool openUrl(const QUrl& url) override {
        if (!isOpenable(url)) {
            ++refused;
            return false;
        }
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
    int refused = 0;
};

// An in-memory clipboard.
class FakeClipboard final : public platform::Clipboard {
public:
    bool setText(const QString& text) override {
        contents = text;
        ++copies;
        return true;
    }
    QString text() const override { return contents; }
    QString contents;
    int copies = 0;
};

}  // namespace velnor::test
