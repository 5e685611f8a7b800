/*
 * Compares the painted device tile pixel by pixel with a reference assembled from label widgets.
 * widgetTile builds that reference from a device, an accent and a status line; the test then makes
 * a painted tile from the same inputs, renders both at the same size and appearance, and compares
 * their sizes and images. A change to the fonts, spacing or colours of one side alone fails here,
 * so both have to change together.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "features/remote/view/RemoteScreenWidgets.h"
#include "kit/HardwareWidgets.h"
#include "kit/KitColors.h"
#include "kit/TileBuildingBlocks.h"
#include "remote/RemoteScreenRules.h"
#include "support/Screenshot.h"

using namespace velnor;
using remote::RemoteDevice;
using remote::monitorscreen::DotLine;
using remote::monitorscreen::Tone;
using ui::hw::TextLine;
using ui::hw::Tint;
namespace textstyle = remote::textstyle;

namespace {

// The tile built of label widgets in the same layouts: the look the painted tile keeps.
std::unique_ptr<ui::SoftTile> widgetTile(const RemoteDevice& device, const Tint& accent,
                                         const DotLine& status) {
    auto tile = std::make_unique<ui::SoftTile>(14);
    auto* column = new QVBoxLayout(tile.get());
    // The content first clears the room kept for the shadow, then gets its own 16 px of padding on
    // each side.
    column->setContentsMargins(ui::SoftTile::shadowMargins() + QMargins(16, 16, 16, 16));
    column->setSpacing(10);
    // This stretch and its twin after the status row share the spare height, which keeps the
    // content centred vertically.
    column->addStretch(1);
    column->addWidget(
        ui::hw::symbolView(device.sfSymbol, 38, accent, nullptr, QSize(44, 44), tile.get()), 0,
        Qt::AlignHCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    auto* name = new TextLine(remote::monitorscreen::oneLine(device.name),
                              textstyle::make(textstyle::kCallout, QFont::DemiBold),
                              Tint::primary(), nullptr, tile.get());
    name->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    name->setMinimumScale(0.85);
    auto* model =
        new TextLine(remote::monitorscreen::oneLine(device.modelName),
                     textstyle::make(textstyle::kCaption), Tint::secondary(), nullptr, tile.get());
    model->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    names->addWidget(name);
    names->addWidget(model);
    column->addLayout(names);
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    row->addStretch(1);
    // The dot and the text share one colour: green for the green tone, the secondary label colour
    // for any other tone.
    const theme::ColorPair color =
        status.tone == Tone::green ? remote::tones::green() : ui::secondaryLabelColor();
    row->addWidget(new ui::ColorDot(6, color, tile.get()), 0, Qt::AlignVCenter);
    auto* text = new TextLine(status.text, textstyle::make(textstyle::kCaption2, QFont::Medium),
                              Tint::of(color), nullptr, tile.get());
    text->setHugging(true);
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    return tile;
}

TEST(DeviceTile, PaintsPixelForPixelWhatLabelWidgetsWouldShow) {
    struct Case {
        RemoteDevice device;
        DotLine status;
    };
    const Case cases[] = {
        {{"A", "Studio", "Mac Studio", "macstudio", true, {}}, {Tone::green, "Online"}},
        // Shrinks to 85 % and is then cut; no model line text; a phone's fixed accent.
        {{"B",
          "The Very Long Name Of A Machine In The Basement Server Room",
          "",
          "iphone",
          false,
          {}},
         {Tone::secondary, "10 minutes ago"}},
        {{"C", QString("a") + QChar(0x202E) + "b\nc", "Model\tX", "no.such.symbol", false, {}},
         {Tone::secondary, "in 3 years"}},
    };
    const Tint accents[] = {Tint::themed(QStringLiteral("accent")),
                            Tint::of(theme::ColorPair(0x34C759u, 0x34C759u))};
    // Cells of the grid's narrowest, odd, middling and widest columns, with the shadows' room.
    const int sides[] = {100, 171, 186, 200};
    for (const bool dark : {false, true}) {
        for (const Case& c : cases) {
            for (int side : sides) {
                // An odd side picks the fixed colour and an even one the themed accent: 171 gives
                // accents[1], while 100, 186 and 200 give accents[0]. Changing the parity of a
                // side therefore changes which accent is covered.
                const Tint& accent = accents[side % 2];
                remote::DeviceTile painted(c.device, accent, c.status, nullptr);
                const std::unique_ptr<ui::SoftTile> built = widgetTile(c.device, accent, c.status);
                // The cell's side plus 28 px for the shadows, so a 100 px cell is rendered at 128
                // by 128.
                const QSize size(side + 28, side + 28);
                const QImage expected = test::renderWidget(*built, size, dark);
                const QImage actual = test::renderWidget(painted, size, dark);
                // Layouts go by the minimum size, so the painted tile has to report the same one
                // as the widgets, not only look like them.
                EXPECT_EQ(painted.minimumSize(), built->minimumSize()) << side;
                EXPECT_EQ(painted.size(), built->size()) << side;
                EXPECT_TRUE(actual == expected)
                    << c.device.id.toStdString() << " at " << side << (dark ? " dark" : " light");
            }
        }
    }
}

}  // namespace
