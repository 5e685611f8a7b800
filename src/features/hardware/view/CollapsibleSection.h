#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <functional>

#include "kit/SoftTile.h"

class QVBoxLayout;

namespace velnor::platform {
class UserDefaults;
}
namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

class SpringAnimation;
class SymbolView;

namespace hw {
class TextLine;
}  // namespace hw

// A card whose header opens and closes the content below it. Whether it is open is a stored
// setting, written at every toggle. The content is built only while the section is open (by
// `build`), and dropped once it has closed.
class CollapsibleSection : public SoftTile {
    Q_OBJECT
public:
    CollapsibleSection(const QString& symbol, const QString& title,
                       platform::UserDefaults& defaults, const QString& key,
                       const theme::ThemeService* theme, std::function<QWidget*()> build,
                       QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    // Opens a closed section and closes an open one, with the spring; stores the new state.
    void toggle();
    // Builds the content again (while open).
    void rebuild();
    QWidget* content() const { return content_; }
    QAbstractButton* header() const { return header_; }
    // "Show" or "Hide", and the chevron's turn in degrees (0 closed, 90 open).
    QString headerWord() const;
    double chevronRotation() const;

private:
    void applyProgress(double progress);
    void buildContent();
    void dropContent();

    platform::UserDefaults& defaults_;
    QString key_;
    std::function<QWidget*()> build_;
    bool expanded_ = false;
    QAbstractButton* header_ = nullptr;
    hw::TextLine* word_ = nullptr;
    SymbolView* chevron_ = nullptr;
    QWidget* reveal_ = nullptr;
    QVBoxLayout* revealLayout_ = nullptr;
    QPointer<QWidget> content_;
    SpringAnimation* spring_ = nullptr;
};

}  // namespace velnor::ui
