// The grey and status words of the tray panel's rows read at 4.5:1 on the panel, at rest and
// under the pointer, light and dark, measured from the pixels they are painted in.

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <functional>
#include <vector>

#include "features/tray/model/MenuBarItem.h"
#include "features/tray/model/MenuBarRows.h"
#include "features/tray/view/MenuBarRowButton.h"
#include "kit/TextColors.h"
#include "support/InkContrast.h"
#include "support/PlainGround.h"
#include "support/Screenshot.h"
#include "theme/ThemePalette.h"

using namespace velnor;
using namespace velnor::ui;

namespace {

struct Place {
    const char* name;
    QRect area;
};

// A row on the panel, at rest or hovered, in one appearance: its picture and the places read.
struct RowCase {
    const char* row;
    MenuBarItem item;
    std::function<void(MenuBarRow&)> fill;
    // The places of its words in the picture (of the row on the panel, at the origin).
    std::function<std::vector<Place>(const QImage&, const MenuBarRow&, const QColor&)> places;
};

}  // namespace

TEST(MenuBarRowTexts, GreyAndStatusWordsReadOnThePanelAtRestAndHovered) {
    const int left = MenuBarRowButtonStyle::kPadX;
    const RowCase cases[] = {
        {"wellness", MenuBarItem(MenuBarItem::wellness),
         [](MenuBarRow& row) {
             MenuBarRow::Wellness w;
             w.values = {0.9, 0.7, 0.5};
             w.colors = {theme::redColor(), theme::amberColor(),
                         theme::ThemePalette::tide().accent()};
             w.headline = QStringLiteral("Working hard");
             w.summary = QStringLiteral(
                 "Load is heavy right now \u2014 quit what you don't need to free the processor.");
             row.setWellness(w);
         },
         [left](const QImage& image, const MenuBarRow& row, const QColor& ground) {
             // The text column beside the rings: "WELLNESS", the headline, the summary's lines.
             // Clear of the rounded corners of the fill under the pointer.
             const QRect column(left + 64 + 14, 2, row.width() - left * 2 - 64 - 14 - 8,
                                row.height() - 4);
             const std::vector<QRect> lines = test::inkLines(image, column, ground);
             if (lines.size() < 3)
                 return std::vector<Place>{};
             return std::vector<Place>{
                 {"caption", lines.front()},
                 {"summary", lines[2].united(lines.back())},
             };
         }},
        {"network", MenuBarItem(MenuBarItem::network),
         [](MenuBarRow& row) {
             MenuBarRowContent c;
             c.symbol = QStringLiteral("wifi");
             c.title = QStringLiteral("Network");
             c.value = QStringLiteral("Wi-Fi");
             c.connected = true;
             c.tint = theme::ThemePalette::tide().accent();
             row.setContent(c);
         },
         [left](const QImage&, const MenuBarRow& row, const QColor&) {
             // The connection word, right-aligned on the first line.
             const QRect line(left + 18 + 10, MenuBarRowButtonStyle::kPadY, row.width(), 16);
             return std::vector<Place>{
                 {"connection", QRect(row.width() - left - 70, line.top(), 70, line.height())}};
         }},
        {"network offline", MenuBarItem(MenuBarItem::network),
         [](MenuBarRow& row) {
             MenuBarRowContent c;
             c.symbol = QStringLiteral("wifi.slash");
             c.title = QStringLiteral("Network");
             c.value = QStringLiteral("Offline");
             c.connected = false;
             c.tint = theme::redColor();
             row.setContent(c);
         },
         [left](const QImage&, const MenuBarRow& row, const QColor&) {
             return std::vector<Place>{
                 {"offline", QRect(row.width() - left - 70, MenuBarRowButtonStyle::kPadY, 70, 16)}};
         }},
        {"memory", MenuBarItem(MenuBarItem::memory),
         [](MenuBarRow& row) {
             MenuBarRowContent c;
             c.symbol = QStringLiteral("memorychip");
             c.title = QStringLiteral("Memory");
             c.value = QStringLiteral("61%");
             c.figure = 61;
             c.bar = 0.61;
             c.detail = QStringLiteral("9.8 GB of 16 GB");
             c.tint = theme::ThemePalette::tide().accent();
             row.setContent(c);
         },
         [left](const QImage&, const MenuBarRow& row, const QColor&) {
             return std::vector<Place>{
                 {"detail", QRect(left + 18 + 10, MenuBarRowButtonStyle::kPadY + 28,
                                  row.width() - 2 * left - 28, 13)}};
         }},
    };
    for (const RowCase& c : cases) {
        for (const bool hovered : {false, true}) {
            for (const bool dark : {false, true}) {
                test::AppearanceScope appearance(dark, /*reduceMotion=*/true);
                test::PlainGround panel(windowColor());
                auto* layout = new QHBoxLayout(&panel);
                layout->setContentsMargins(0, 0, 0, 0);
                auto* row = new MenuBarRow(c.item);
                layout->addWidget(row);
                c.fill(*row);
                const QSize size(MenuBarRow::kRowWidth, row->heightForWidth(MenuBarRow::kRowWidth));
                panel.resize(size);
                row->resize(size);
                row->setHovered(hovered);
                const QImage image = test::renderWidget(panel, size, dark);
                // What the words lie on: the row's own fill, read beside its rounded corners.
                const QColor ground = image.pixelColor(size.width() / 2, 1);
                const std::vector<Place> places = c.places(image, *row, ground);
                ASSERT_FALSE(places.empty()) << c.row;
                for (const Place& place : places) {
                    const test::InkContrast read = test::inkContrast(image, place.area);
                    EXPECT_GE(read.ratio, 4.5)
                        << c.row << " " << place.name << (hovered ? " hovered" : "")
                        << (dark ? " dark " : " light ") << read.ink.name().toStdString() << " on "
                        << read.ground.name().toStdString();
                }
            }
        }
    }
}
