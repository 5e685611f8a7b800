#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "features/settings/model/SettingsText.h"
#include "kit/HardwareWidgets.h"
#include "kit/Spring.h"

class QLabel;
class QVBoxLayout;

namespace velnor::platform {
class FileRevealer;
class UrlOpener;
}  // namespace velnor::platform
namespace velnor::theme {
class ThemeService;
}
namespace velnor::update {
class UpdateService;
}
namespace velnor::ui {
class CrossFade;
class SpringAnimation;
class FadeTransition;
class RollingFigure;
class SymbolView;
}  // namespace velnor::ui

namespace velnor::settings {

class KitButton;

// The bar under a running update: a white track and a white fill that glides to its fraction.
class UpdateProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit UpdateProgressBar(QWidget* parent = nullptr);
    void setFraction(double fraction, bool animate);
    double fraction() const { return target_; }
    // The fill's width as drawn now.
    double fillWidth() const;
    QSize sizeHint() const override { return QSize(120, 6); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double target_ = 0;
    double shown_ = 0;
    ui::SpringAnimation* spring_;
};

// The card that offers an update and follows its installation: the headline with the phase's
// symbol, title and details, the release notes, and by phase the action row, the progress, the
// failure with "Try Again" or the installer notice. It only reads the service and calls two of
// its operations.
class UpdateCard : public QWidget {
    Q_OBJECT
public:
    // `revealer` shows a downloaded installer in its folder; null: the card offers no button.
    UpdateCard(update::UpdateService& updates, theme::ThemeService& theme,
               platform::UrlOpener* opener, platform::FileRevealer* revealer = nullptr,
               QWidget* parent = nullptr);
    ~UpdateCard() override;

    // The spring a change of phase group moves the card's height on.
    static constexpr ui::SpringParams kPhaseSpring{0.25, 1.0};

    // Follows the service's offer and phase.
    void refresh();

    // Parts, for tests.
    QString titleText() const;
    QString symbolName() const;
    bool showsRollbackNote() const;
    bool showsNotesToggle() const;
    bool notesOpen() const;
    void setNotesOpen(bool open);
    QLabel* notesLabel() const { return notes_; }
    PhaseGroup shownGroup() const { return group_; }
    QString statusText() const;
    // The status line as a rolling figure (its percentage rolls).
    ui::RollingFigure* statusFigure() const { return status_; }
    QString amountText() const;  // empty when not shown
    UpdateProgressBar* progressBar() const { return bar_; }
    KitButton* updateNowButton() const { return updateNow_; }
    KitButton* laterButton() const { return later_; }
    QString failureText() const;
    QWidget* failureRow() const { return failure_; }
    QWidget* notesBox() const;
    bool showsInstallerNotice() const;
    QString installerNoticeText() const;
    KitButton* showInstallerButton() const { return showInstaller_; }
    ui::CrossFade* titleFade() const { return titleFade_; }
    ui::SymbolView* badgeSymbol() const;
    ui::FadeTransition* workingFade() const { return workingFade_; }
    ui::SpringAnimation* heightSpring() const { return heightSpring_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Moves the card from `from` to the height its parts need now, on the phase spring.
    void glideFrom(int from);
    void releaseHeight();
    void buildNotes();
    // Lays the open notes out again in the colours of the present appearance and palette.
    void recolourNotes();
    void openLink(const QString& link);

    update::UpdateService& updates_;
    theme::ThemeService& theme_;
    platform::UrlOpener* opener_;
    platform::FileRevealer* revealer_;
    PhaseGroup group_ = PhaseGroup::offer;
    QString notesShown_;
    bool notesOpen_ = false;

    QWidget* badge_ = nullptr;
    ui::hw::TextLine* title_ = nullptr;
    ui::CrossFade* titleFade_ = nullptr;
    ui::SpringAnimation* heightSpring_ = nullptr;
    int heightFrom_ = 0;
    int heightTo_ = 0;
    ui::hw::TextLine* details_ = nullptr;
    ui::hw::TextLine* rollback_ = nullptr;
    QWidget* notesToggle_ = nullptr;
    ui::SymbolView* notesChevron_ = nullptr;
    QLabel* notes_ = nullptr;
    QWidget* working_ = nullptr;
    ui::hw::TextLine* installerNotice_ = nullptr;
    KitButton* showInstaller_ = nullptr;
    ui::FadeTransition* workingFade_ = nullptr;
    ui::RollingFigure* status_ = nullptr;
    ui::hw::TextLine* amount_ = nullptr;
    UpdateProgressBar* bar_ = nullptr;
    QWidget* failure_ = nullptr;
    ui::hw::TextLine* failureMessage_ = nullptr;
    KitButton* tryAgain_ = nullptr;
    QWidget* actions_ = nullptr;
    KitButton* updateNow_ = nullptr;
    KitButton* later_ = nullptr;
    QWidget* installer_ = nullptr;
};

}  // namespace velnor::settings
