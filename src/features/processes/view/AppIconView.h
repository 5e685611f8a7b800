#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QPainter;

namespace velnor::theme {
class ThemeService;
}

namespace velnor::screens {

class AppIconCache;

// The icon of a process's program, or a drawn placeholder: an application symbol in the accent
// for the user's own processes, a gear in the secondary colour for all others, each over a
// rounded square of its colour at 0.18.
class AppIconView : public QWidget {
public:
    AppIconView(AppIconCache& cache, const theme::ThemeService& theme, QWidget* parent = nullptr);

    void setProcess(std::optional<QString> path, bool ownedByCurrentUser,
                    std::optional<QString> sandboxAppID = std::nullopt);

    QSize sizeHint() const override { return {24, 24}; }

    // Draws into `frame`: the cached icon scaled to fit (aspect kept, smooth), else the
    // placeholder. A process without a path never touches the cache.
    static void paint(QPainter& painter, const QRectF& frame, AppIconCache& cache,
                      const theme::ThemeService& theme, const std::optional<QString>& path,
                      const std::optional<QString>& sandboxAppID, bool ownedByCurrentUser);
    static void paintPlaceholder(QPainter& painter, const QRectF& frame,
                                 const theme::ThemeService& theme, bool ownedByCurrentUser);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIconCache& cache_;
    const theme::ThemeService& theme_;
    std::optional<QString> path_;
    std::optional<QString> sandboxAppID_;
    bool owned_ = false;
};

}  // namespace velnor::screens
