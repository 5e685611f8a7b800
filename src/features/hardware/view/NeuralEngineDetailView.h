#pragma once

#include <QLocale>
#include <optional>

#include "engine/DeviceInfoService.h"
#include "kit/HardwareWidgets.h"

class QVBoxLayout;

namespace velnor::engine {
class SystemMonitor;
}
namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

class OnScreenWatch;

// The Neural Engine page: what the machine's neural processor offers (headline figure, summary
// and four fact tiles), or a notice that there is none; then what such a processor runs.
//
// A neural processor's busy time, memory and clock are read again, off the main thread, when
// the page comes on screen and after each of `passes`'s sampling passes while it stays there;
// off screen nothing is read and the figures are dropped, so the page never shows one from an
// earlier moment.
class NeuralEngineDetailView : public hw::PageBackground {
    Q_OBJECT
public:
    NeuralEngineDetailView(engine::DeviceInfoService& deviceInfo, theme::ThemeService& theme,
                           engine::SystemMonitor* passes = nullptr, QWidget* parent = nullptr);

    // Shows these facts in place of the service's, until the service's facts change.
    void setFacts(const engine::DeviceInfo& facts);
    const engine::DeviceInfo& facts() const { return facts_; }
    // The locale of the TOPS figures (the user's by default).
    void setLocale(const QLocale& locale);

    // What is on screen, for tests.
    bool showsNeuralEngine() const { return shownFace_; }
    QString headlineText() const;
    QStringList factValues() const;
    QStringList factCaptions() const;
    QStringList workloadTitles() const;

private:
    void rebuild();
    // Whether the facts name a neural processor whose figures can be read live.
    bool readsLiveFigures() const;
    void readLiveFigures();
    // The first processor's figures of the last read since the page came on screen, or null.
    const engine::NeuralProcessorLoad* liveFigures() const;
    // Puts the fact tiles' texts in place (after a read) without building them again.
    void refreshFactTexts();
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
    QList<hw::TextLine*> factCaptions_;
    QStringList workloadTitles_;
    OnScreenWatch* onScreen_ = nullptr;
    std::optional<engine::NeuralProcessorLoads> live_;
};

}  // namespace velnor::ui
