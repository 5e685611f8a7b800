#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "screens/hardware/HardwareWidgets.h"
#include "settings/SettingsText.h"

class QLabel;
class QVBoxLayout;

namespace velnor::platform {
class UrlOpener;
}
namespace velnor::theme {
class ThemeService;
}
namespace velnor::update {
class UpdateService;
}
namespace velnor::ui {
class SpringAnimation;
}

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
    UpdateCard(update::UpdateService& updates, theme::ThemeService& theme,
               platform::UrlOpener* opener, QWidget* parent = nullptr);
    ~UpdateCard() override;

    // Follows the service's offer and phase.
    void refresh();

    // Parts, for tests.
    QString titleText() const;
    QString symbolName() const;
    QString detailsText() const;  // empty when the line is not shown
    bool showsRollbackNote() const;
    bool showsNotesToggle() const;
    bool notesOpen() const;
    void setNotesOpen(bool open);
    QLabel* notesLabel() const { return notes_; }
    PhaseGroup shownGroup() const { return group_; }
    QString statusText() const;
    QString amountText() const;  // empty when not shown
    UpdateProgressBar* progressBar() const { return bar_; }
    KitButton* updateNowButton() const { return updateNow_; }
    KitButton* laterButton() const { return later_; }
    KitButton* tryAgainButton() const { return tryAgain_; }
    QString failureText() const;
    bool showsInstallerNotice() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildNotes();
    void openLink(const QString& link);

    update::UpdateService& updates_;
    theme::ThemeService& theme_;
    platform::UrlOpener* opener_;
    PhaseGroup group_ = PhaseGroup::offer;
    QString notesShown_;
    bool notesOpen_ = false;

    QWidget* badge_ = nullptr;
    ui::hw::TextLine* title_ = nullptr;
    ui::hw::TextLine* details_ = nullptr;
    ui::hw::TextLine* rollback_ = nullptr;
    QWidget* notesToggle_ = nullptr;
    ui::SymbolView* notesChevron_ = nullptr;
    QLabel* notes_ = nullptr;
    QWidget* working_ = nullptr;
    ui::hw::TextLine* status_ = nullptr;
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
