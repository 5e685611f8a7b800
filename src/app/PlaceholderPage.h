#pragma once

#include <QWidget>

#include "app/Section.h"

namespace velnor::platform {
class UserDefaults;
}

namespace velnor::ui {

// A plain page with a section's symbol and title, shown for sections whose screen is not there.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(Section section, QWidget* parent = nullptr);
    Section section() const { return section_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Section section_;
};

// The first-launch page: a greeting and one button that marks the welcome as done
// ("hasCompletedOnboarding"), which lets the main content in.
class PlaceholderWelcomePage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderWelcomePage(platform::UserDefaults& defaults, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velnor::ui
