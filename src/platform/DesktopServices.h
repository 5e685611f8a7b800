#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace velnor::platform {

// How a reveal ended.
enum class RevealResult {
    shownInFileManager,  // the file manager selected the item
    openedParentFolder,  // no file manager answered; its folder was opened instead
    failed,              // nothing could be shown (the folder is gone too, or nothing opens it)
};

// Shows a file or folder in the user's file manager, selected in its folder. Never opens the
// file itself. Asynchronous: `done`, when given, runs on the calling thread once it is known
// how the reveal ended (never before reveal() returns).
class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    virtual void reveal(const QString& path, std::function<void(RevealResult)> done = {}) = 0;
};

// Opens web pages in the user's browser. Only https addresses are opened; anything else is
// refused and nothing happens.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the address was refused or the desktop could not open it.
    virtual bool openUrl(const QUrl& url) = 0;

    // An absolute https address with a host.
    static bool isOpenable(const QUrl& url) {
        return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
    }
};

// The desktop clipboard, as plain text.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // False when there is no clipboard to put it on.
    virtual bool setText(const QString& text) = 0;
    // The clipboard's text; empty when it holds none or has no owner.
    virtual QString text() const = 0;
};

}  // namespace velnor::platform
