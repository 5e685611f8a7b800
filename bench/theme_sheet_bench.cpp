// The theme sheet with fifty palettes of the user's own: opening it, first picture included
// (budget 50 ms), and selecting another palette, the row's repaint included (budget 5 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "bench_app.h"
#include "features/settings/view/ThemeSheet.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

namespace {

using namespace velnor;

// Fills the defaults with fifty stored palettes before the service is built on them, which is why
// the service is a pointer made at the end of the constructor.
struct ThemeRig {
    ThemeRig() {
        QJsonArray records;
        for (int i = 0; i < 50; ++i) {
            // Both placeholders in the id take the same number, as in custom-7-7. Each colour
            // channel climbs at its own rate without carrying into the next: palette 0 is #203040,
            // palette 1 is #233241 and palette 49 is #b39271.
            records.append(QJsonObject{
                {"id", QStringLiteral("custom-%1-%1").arg(i)},
                {"name", QStringLiteral("Palette number %1").arg(i)},
                {"anchorHex",
                 QStringLiteral("#%1").arg(0x203040 + i * 0x030201, 6, 16, QLatin1Char('0'))}});
        }
        defaults.setValue(theme::themekeys::customThemes,
                          QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact)));
        defaults.setValue(theme::themekeys::activePreset, QStringLiteral("custom-0-0"));
        service = std::make_unique<theme::ThemeService>(defaults, shared, time, time,
                                                        [](const QString&, const QImage&) {});
    }

    test::VirtualTime time;
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    // Declared last so that it is destroyed first, before the clock, defaults and store it was
    // given.
    std::unique_ptr<theme::ThemeService> service;
};

void BM_ThemeSheetOpenFiftyPalettes(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application; run with --benchmark_filter=ThemeSheet");
        return;
    }
    ThemeRig rig;
    for (auto _ : state) {
        // A new sheet for each pass, so construction, layout, painting and destruction are all in
        // the measured time.
        settings::ThemeSheet sheet(*rig.service);
        sheet.setAttribute(Qt::WA_DontShowOnScreen);
        sheet.show();
        QApplication::processEvents();
        // Sized only after show and the event pass, when the layout has settled.
        QImage image(sheet.size(), QImage::Format_ARGB32_Premultiplied);
        sheet.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_ThemeSheetOpenFiftyPalettes)->Unit(benchmark::kMillisecond);

void BM_ThemeSheetSelectPalette(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application; run with --benchmark_filter=ThemeSheet");
        return;
    }
    ThemeRig rig;
    // The sheet is opened once, outside the loop; only the click, the events it causes and the
    // repaint are timed.
    settings::ThemeSheet sheet(*rig.service);
    sheet.setAttribute(Qt::WA_DontShowOnScreen);
    sheet.show();
    QApplication::processEvents();
    settings::ThemePicker* picker = sheet.picker();
    const QList<settings::ThemeCard*> cards = picker->cards();
    QImage image(picker->size(), QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        // Alternate between two visible cards, as a user clicking back and forth.
        i ^= 1;
        // The index goes 1, 0, 1, 0, so the first click lands on the second card and no card is
        // clicked twice running. This needs at least two cards.
        cards[i]->click();
        QApplication::processEvents();
        picker->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_ThemeSheetSelectPalette)->Unit(benchmark::kMicrosecond);

}  // namespace
