#pragma once

#include <QLocale>

#include "engine/DeviceInfoService.h"
#include "theme/components/HardwareWidgets.h"

class QVBoxLayout;

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

// The Neural Engine page: what the machine's neural processor offers (headline figure, summary
// and four fact tiles), or a notice that there is none; then what such a processor runs.
class NeuralEngineDetailView : public hw::PageBackground {
    Q_OBJECT
public:
    NeuralEngineDetailView(engine::DeviceInfoService& deviceInfo, theme::ThemeService& theme,
                           QWidget* parent = nullptr);

    // Shows these facts in place of the service's, until the service's facts change.
    void setFacts(const engine::DeviceInfo& facts);
    const engine::DeviceInfo& facts() const { return facts_; }
    // The locale of the TOPS figures (the user's by default).
    void setLocale(const QLocale& locale);

    // What is on screen, for tests.
    bool showsNeuralEngine() const { return shownFace_; }
    QString headlineText() const;
    QStringList factValues() const;
    QStringList workloadTitles() const;

private:
    void rebuild();
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildFacts(QWidget* parent);
    QWidget* buildExplainer(QWidget* parent);

    engine::DeviceInfoService& deviceInfo_;
    theme::ThemeService& theme_;
    engine::DeviceInfo facts_;
    QLocale locale_;
    bool shownFace_ = false;
    QWidget* content_ = nullptr;
    QVBoxLayout* stack_ = nullptr;
    hw::TextLine* headline_ = nullptr;
    QList<hw::TextLine*> factValues_;
    QStringList workloadTitles_;
};

}  // namespace velnor::ui
