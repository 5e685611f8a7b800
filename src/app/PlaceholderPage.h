#pragma once

#include <QWidget>

#include "zones/Section.h"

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

}  // namespace velnor::ui
