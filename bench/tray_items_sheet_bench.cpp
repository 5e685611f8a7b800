// The tray items sheet under a drag: each move of the pointer onto another row moves the drop
// bar, and the rows are repainted (budget 5 ms per move).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>

#include "bench_app.h"
#include "features/settings/view/MenuBarItemsSheet.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

namespace {

using namespace velnor;

void BM_TrayItemsSheetDragOverRows(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application; run with --benchmark_filter=TrayItems");
        return;
    }
    test::VirtualTime time;
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    theme::ThemeService themes(defaults, shared, time, time, [](const QString&, const QImage&) {});
    settings::MenuBarItemsSheet sheet(defaults, themes);
    sheet.setAttribute(Qt::WA_DontShowOnScreen);
    sheet.show();
    QApplication::processEvents();

    const QList<settings::MenuBarItemRow*> rows = sheet.rows();
    QWidget* list = rows.first()->parentWidget();
    QImage image(list->size(), QImage::Format_ARGB32_Premultiplied);
    QMimeData mime;
    mime.setText(QStringLiteral("wellness"));
    int at = 0;
    for (auto _ : state) {
        // The pointer crossing onto the next row: entering it moves the bar off the last one.
        at = (at + 1) % int(rows.size());
        settings::MenuBarItemRow* to = rows[at];
        QDragEnterEvent enter(to->rect().center(), Qt::MoveAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(to, &enter);
        QDragMoveEvent move(to->rect().center(), Qt::MoveAction, &mime, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(to, &move);
        // The whole list repainted: more than the two rows a move really touches.
        list->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_TrayItemsSheetDragOverRows)->Unit(benchmark::kMicrosecond);

}  // namespace
