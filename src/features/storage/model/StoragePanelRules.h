#pragma once

// The storage analyser's texts, symbols and colours as plain functions of the scanner's values,
// shared by the analyser panel and the disk screen.

#include <QLocale>
#include <QString>
#include <QUrl>

#include "zones/TileRules.h"

namespace velnor::ui::storageui {

// The Trash cans' groups, set apart from the caches that can be cleared: counted in no total and
// offered no button.
inline const QString kHeldCachesCaption = QStringLiteral("Already in the Trash");
inline const QString kHeldCachesNote = QStringLiteral("Empty the Trash to free this space");

using tiles::Tint;

// Entries examined at which the progress bar would be full; it stops short at kProgressCap until
// the scan ends.
inline constexpr double kProgressFullCount = 1'200'000;
inline constexpr double kProgressCap = 0.97;

// The fraction the panel's progress bar shows: 0 when no scan runs.
double scanProgress(bool isScanning, qint64 scannedCount);

// A count in the locale's integer format, with its grouping.
QString groupedCount(qint64 count, const QLocale& locale = QLocale());

// "12 files ≥ 5 MB" (plain digits).
QString largeFilesSummary(qsizetype count);
// "1,234 items scanned", "1,234 files examined", "1,234 items" (grouped).
QString itemsScannedText(qint64 count, const QLocale& locale = QLocale());
QString filesExaminedText(qint64 count, const QLocale& locale = QLocale());
QString groupedItemsText(qint64 count, const QLocale& locale = QLocale());

// The desktop's standard colours the rows use beside the tile rules' red and orange.
theme::ColorPair systemYellow();
theme::ColorPair systemBrown();
theme::ColorPair systemBlue();

// The symbol of a file, by its lower-cased extension ("doc" for anything unknown).
QString fileSymbolName(const QUrl& url);
// The symbol's colour, by the same extension; fewer kinds have a colour than a symbol.
Tint fileTint(const QUrl& url);
// The size colour: red above 10 GB, orange above 1 GB, yellow above 100 MB, else the primary
// label colour (all strict).
Tint sizeTint(qint64 sizeBytes);
// The row bar's fraction: the size over the largest size (taken as 1 when 0 or less).
double sizeBarFraction(qint64 sizeBytes, qint64 maxSize);

// A one-line plain rendering of outside text (file and folder names): line breaks and other
// control characters become spaces.
QString oneLine(const QString& text);

}  // namespace velnor::ui::storageui
