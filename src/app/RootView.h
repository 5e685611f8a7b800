#pragma once

#include <QPointer>
#include <QWidget>

#include "app/AppServices.h"
#include "app/ContentView.h"

class QLabel;
class QVariantAnimation;

namespace velnor::ui {

// The main window's root: the welcome until "hasCompletedOnboarding" is on, the main content
// afterwards, swapped with a short cross-fade.
class RootView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kOnboardingKey = QStringLiteral("hasCompletedOnboarding");
    static constexpr int kFadeMs = 350;

    explicit RootView(AppServices& services, QWidget* parent = nullptr);

    bool hasCompletedOnboarding() const { return showingContent_; }
    // The main content, or null while the welcome shows.
    ContentView* contentView() const { return content_; }
    QWidget* currentPage() const { return page_; }
    bool isFading() const;

signals:
    // The first time the root is shown.
    void firstShown();
    // A page came in that asks for another minimum size (minimumSize()).
    void pageMinimumSizeChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyOnboardingFlag();
    void showPage(bool content, bool animated);

    AppServices& services_;
    bool showingContent_ = false;
    bool shownOnce_ = false;
    QPointer<QWidget> page_;
    QPointer<ContentView> content_;
    QPointer<QLabel> fadingOut_;
    QPointer<QVariantAnimation> fade_;
};

}  // namespace velnor::ui
