#pragma once

#include "theme/Color.h"

namespace velnor::theme {

// The relative luminance of an sRGB colour (its opacity ignored): 0 for black, 1 for white.
double relativeLuminance(const Color& color);

// `over` composited at its opacity onto `under` (taken as opaque); the result is opaque.
Color compositeOver(const Color& over, const Color& under);

// How far apart in lightness text in `text` (composited onto the background) and the opaque
// `background` are: (L1 + 0.05) / (L2 + 0.05) of the lighter over the darker, from 1 (the same)
// to 21 (black on white).
double contrastRatio(const Color& text, const Color& background);

// The ratio text needs to be read with ease: 3 for large text (18 points and up, or bold from 14
// points: 24 and 18.67 pixels), 4.5 for everything smaller.
double minimumTextContrast(double pixelSize, bool bold);

// `text` in the form it may be drawn as text on `background`: unchanged when it already reaches
// `ratio`; otherwise the nearest colour of the same hue and saturation that does, darker on a
// light background and lighter on a dark one (black or white at the end of the way). The changed
// colour is opaque and exact on the 0-255 scale, so drawing it keeps the ratio.
Color readableTextColor(const Color& text, const Color& background, double ratio);

// The same for a colour pair, each appearance against its own background.
ColorPair readableTextColor(const ColorPair& text, const ColorPair& background, double ratio);

// The colour of the same hue and saturation as the opaque `color` whose luminance stands `ratio`
// apart from its own, darker or lighter: exact on the 0-255 scale and at least that far, or
// black or white where the way ends first.
Color luminanceStep(const Color& color, double ratio, bool darker);

}  // namespace velnor::theme
