/*
 * Turns raw scan values into what the storage screens show: counts into grouped text, a file's
 * extension into a symbol and a tint, a byte size into a colour and a bar fraction. The functions
 * keep no changing state; the two lookup tables are built on first use and only read afterwards.
 * Symbol and tint are looked up with the same extension key, and each table has its own fallback
 * for extensions it does not list.
 */
#include "features/storage/model/StoragePanelRules.h"

#include <QHash>
#include <algorithm>

#include "storage/FileExtension.h"

namespace velnor::ui::storageui {

double scanProgress(bool isScanning, qint64 scannedCount) {
    if (!isScanning)
        return 0;
    // 600,000 entries give 0.5; from 1,164,000 entries on the result stays at 0.97, so a long scan
    // cannot look finished.
    return std::min(kProgressCap, double(scannedCount) / kProgressFullCount);
}

QString groupedCount(qint64 count, const QLocale& locale) {
    QLocale l = locale;
    // A locale can carry the option to omit separators, so the bit is cleared on a copy and the
    // caller's locale stays as it was.
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    return l.toString(count);
}

QString largeFilesSummary(qsizetype count) {
    return QString::number(count) + QStringLiteral(" files \u2265 5 MB");
}

QString itemsScannedText(qint64 count, const QLocale& locale) {
    return groupedCount(count, locale) + QStringLiteral(" items scanned");
}

QString filesExaminedText(qint64 count, const QLocale& locale) {
    return groupedCount(count, locale) + QStringLiteral(" files examined");
}

QString groupedItemsText(qint64 count, const QLocale& locale) {
    return groupedCount(count, locale) + QStringLiteral(" items");
}

theme::ColorPair systemYellow() {
    return theme::ColorPair(0xFFCC00u, 0xFFD60Au);
}
theme::ColorPair systemBrown() {
    return theme::ColorPair(0xA2845Eu, 0xAC8E68u);
}
theme::ColorPair systemBlue() {
    return theme::ColorPair(0x007AFFu, 0x0A84FFu);
}

namespace {

QString extensionOf(const QUrl& url) {
    return storage::fileExtension(url.fileName());
}

const QHash<QString, QString>& symbolTable() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        const auto add = [&t](const char* symbol, std::initializer_list<const char*> exts) {
            for (const char* e : exts)
                t.insert(QLatin1String(e), QLatin1String(symbol));
        };
        add("film", {"mp4", "mov", "avi", "mkv", "m4v", "hevc"});
        add("music.note", {"mp3", "aac", "flac", "wav", "m4a", "opus"});
        add("photo", {"jpg", "jpeg", "png", "heic", "raw", "dng", "tiff"});
        add("archivebox", {"zip", "tar", "gz", "bz2", "xz", "rar", "7z"});
        add("shippingbox", {"pkg", "dmg"});
        add("doc.richtext", {"pdf"});
        add("app.fill", {"app", "ipa"});
        add("hammer", {"xcodeproj", "xcworkspace"});
        return t;
    }();
    return table;
}

// Keys must be lower case to match. hevc, opus, tiff, bz2, xz and the two hammer extensions have a
// symbol but no entry here, so their symbol is drawn in the secondary tint.
const QHash<QString, Tint>& tintTable() {
    static const QHash<QString, Tint> table = [] {
        QHash<QString, Tint> t;
        const auto add = [&t](const theme::ColorPair& color,
                              std::initializer_list<const char*> exts) {
            for (const char* e : exts)
                t.insert(QLatin1String(e), Tint::of(color));
        };
        add(theme::ColorPair(0xFF6B35u, 0xFF6B35u), {"mp4", "mov", "avi", "mkv", "m4v"});
        add(theme::ColorPair(0x3D9BFFu, 0x3D9BFFu), {"mp3", "aac", "flac", "wav", "m4a"});
        add(theme::ColorPair(0xFF9F0Au, 0xFF9F0Au), {"jpg", "jpeg", "png", "heic", "raw", "dng"});
        add(systemBrown(), {"zip", "tar", "gz", "rar", "7z"});
        add(theme::ColorPair(0x5FD9B5u, 0x5FD9B5u), {"pkg", "dmg"});
        add(tiles::systemRed(), {"pdf"});
        add(theme::ColorPair(0x0A84FFu, 0x0A84FFu), {"app", "ipa"});
        return t;
    }();
    return table;
}

}  // namespace

QString fileSymbolName(const QUrl& url) {
    return symbolTable().value(extensionOf(url), QStringLiteral("doc"));
}

Tint fileTint(const QUrl& url) {
    return tintTable().value(extensionOf(url), Tint::secondary());
}

Tint sizeTint(qint64 sizeBytes) {
    // The limits are decimal and tested from the largest down. Exactly 1,000,000,000 bytes is not
    // above the second limit and falls through to yellow.
    if (sizeBytes > 10'000'000'000)
        return Tint::of(tiles::systemRed());
    if (sizeBytes > 1'000'000'000)
        return Tint::of(tiles::systemOrange());
    if (sizeBytes > 100'000'000)
        return Tint::of(systemYellow());
    return Tint::primary();
}

double sizeBarFraction(qint64 sizeBytes, qint64 maxSize) {
    // The substitute divisor avoids a division by zero. The result is not bounded: 250 of 1000
    // gives 0.25, but 5 with a maximum of 0 gives 5, so drawing code has to clamp it.
    const double divisor = maxSize <= 0 ? 1.0 : double(maxSize);
    return double(sizeBytes) / divisor;
}

QString oneLine(const QString& text) {
    QString out = text;
    // U+2028 and U+2029 are not in the control category and need their own tests. Characters are
    // replaced one for one, so the length stays the same.
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    return out;
}

}  // namespace velnor::ui::storageui
