/*
 * Draws the disk screen's cards for storage suggestions, largest files and mounted volumes. Each
 * card builds a fixed frame in its constructor and fills it in refresh, which compares the new
 * values with those last shown and leaves the rows alone when they match. On a change the first
 * two cards throw their rows away and build new ones, while the volumes section keeps a row for as
 * long as its mount point stays listed. File and volume rows paint themselves, measuring with the
 * same font helpers that set their height, so measuring and drawing have to change together.
 */
#include "features/detail/view/DiskCards.h"

#include <QAction>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "engine/SystemMonitor.h"
#include "features/storage/model/StoragePanelRules.h"
#include "kit/FigureText.h"
#include "kit/HardwareWidgets.h"
#include "kit/KitColors.h"
#include "kit/SoftTile.h"
#include "kit/SymbolView.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/gui/Symbols.h"
#include "theme/Formatters.h"
#include "theme/ThemeService.h"

namespace velnor::ui::detail {

namespace {

// Text styles beside the frame's caption, caption 2 and subheadline.
QFont callout(QFont::Weight weight = QFont::Normal) {
    return tilefont::make(13, weight);
}

QWidget* transparent(QWidget* w) {
    w->setAutoFillBackground(false);
    w->setAttribute(Qt::WA_NoSystemBackground);
    return w;
}

double textWidth(const QFont& f, const QString& text) {
    return figureTextWidth(text, f);
}

// A 26-point disc in a colour at 0.15 with the symbol on it in the colour.
class SymbolDisc final : public QWidget {
public:
    SymbolDisc(const QString& symbol, const ColorPair& color) : symbol_(symbol), color_(color) {
        setFixedSize(26, 26);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(*this, color_, 0.15));
        p.drawEllipse(QRectF(rect()));
        const double px = 14;
        platform::Symbols::paint(p, QRectF((26 - px) / 2, (26 - px) / 2, px, px), symbol_,
                                 resolveColor(*this, color_));
    }

private:
    QString symbol_;
    ColorPair color_;
};

// Builds a row that is not updated afterwards: new suggestions mean new rows. The text column
// takes the spare width through its stretch of 1, so a detail that wraps grows downwards beside
// the disc.
QWidget* recommendationRow(const StorageRec& rec) {
    auto* row = transparent(new QWidget);
    auto* layout = hbox(row, 14);
    layout->addWidget(new SymbolDisc(rec.icon, rec.color), 0, Qt::AlignTop);
    auto* texts = transparent(new QWidget);
    auto* column = vbox(texts, 2);
    column->addWidget(
        detailText(storageui::oneLine(rec.title), callout(QFont::DemiBold), primary()));
    column->addWidget(detailText(storageui::oneLine(rec.detail), font::caption(), secondary()));
    layout->addWidget(texts, 1, Qt::AlignTop);
    return row;
}

}  // namespace

// ---- Suggestions --------------------------------------------------------------------------------

SuggestionsCard::SuggestionsCard(const theme::ThemeService& theme, QWidget* parent)
    : QWidget(parent), theme_(theme) {
    // The plate is painted inside this shadow margin, and the contents start another 18 in from
    // it. paintEvent removes the same margin, so both must use SoftTile::shadowMargins or the text
    // drifts off the plate.
    const QMargins shadow = SoftTile::shadowMargins();
    auto* column = vbox(this, 14);
    column->setContentsMargins(shadow + QMargins(18, 18, 18, 18));

    auto* header = transparent(new QWidget);
    auto* headerRow = hbox(header, 8);
    auto* sparkles = hw::symbolView(QStringLiteral("sparkles"), 16, {}, &theme, QSize(18, 18));
    hw::fillWithBackgroundGradient(sparkles, &theme);
    headerRow->addWidget(sparkles, 0, Qt::AlignVCenter);
    headerRow->addWidget(
        new TileText(kSuggestionsTitle, font::subheadline(QFont::DemiBold), primary()), 0,
        Qt::AlignVCenter);
    headerRow->addStretch(1);
    hint_ = new TileText(kSuggestionsHint, font::caption2(), tertiary());
    headerRow->addWidget(hint_, 0, Qt::AlignVCenter);
    column->addWidget(header);

    body_ = detailText({}, callout(), secondary());
    column->addWidget(body_);

    // The line sits in a wrapper with 2 above and below it. Hiding the wrapper takes the padding
    // and the column's spacing away with it, which hiding the line alone would not do.
    divider_ = transparent(new QWidget);
    auto* dividerBox = vbox(divider_, 0);
    dividerBox->setContentsMargins(0, 2, 0, 2);
    auto* line = new TileDivider(Qt::Horizontal);
    line->setFixedHeight(1);
    dividerBox->addWidget(line);
    column->addWidget(divider_);

    rowsHost_ = transparent(new QWidget);
    rowsColumn_ = vbox(rowsHost_, 14);
    column->addWidget(rowsHost_);
    column->addStretch(1);
}

void SuggestionsCard::refresh(const QList<storage::StorageItem>& items, qint64 cacheTotalSize,
                              bool isScanning) {
    const bool hasItems = !items.isEmpty();
    hint_->setVisible(suggestionsHintShown(hasItems, isScanning));
    const SuggestionsBody state = suggestionsBody(hasItems, isScanning);
    if (state == SuggestionsBody::results) {
        body_->setText(storageSummary(items, cacheTotalSize, byteUnits(*this)));
    } else {
        body_->setText(suggestionsPlaceholder(state));
    }
    bodyPrimary_ = state == SuggestionsBody::results;
    body_->setColor(bodyPrimary_ ? primary() : secondary());
    const QList<StorageRec> recs = state == SuggestionsBody::results
                                       ? recommendations(items, cacheTotalSize, byteUnits(*this))
                                       : QList<StorageRec>{};
    divider_->setVisible(!recs.isEmpty());
    rowsHost_->setVisible(!recs.isEmpty());
    // rowsBuilt_ lets the first call through even when both lists are empty. After that an equal
    // list leaves the rows as they are. This return comes after the visibility calls, so those are
    // applied either way.
    if (recs == recs_ && rowsBuilt_)
        return;
    rowsBuilt_ = true;
    recs_ = recs;
    // takeAt hands over the layout item but not the widget in it, so both are deleted. Taking
    // index 0 until null empties the column whatever its length.
    while (QLayoutItem* item = rowsColumn_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const StorageRec& rec : recs_)
        rowsColumn_->addWidget(recommendationRow(rec));
}

bool SuggestionsCard::hintShown() const {
    // isHidden reports what setVisible last asked for, so the answer is right even before the
    // card's window is on screen; isVisible would be false then.
    return !hint_->isHidden();
}

QString SuggestionsCard::bodyText() const {
    return body_->text();
}

bool SuggestionsCard::bodyIsPrimary() const {
    return bodyPrimary_;
}

bool SuggestionsCard::dividerShown() const {
    return !divider_->isHidden();
}

int SuggestionsCard::rowCount() const {
    return rowsHost_->isHidden() ? 0 : rowsColumn_->count();
}

void SuggestionsCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(rect()).marginsRemoved(QMarginsF(SoftTile::shadowMargins()));
    const ColorPair accent = theme_.accent();
    p.setPen(Qt::NoPen);
    p.setBrush(resolveColor(*this, accent, 0.05));
    p.drawRoundedRect(plate, 14, 14);
    // A pen is centred on its path, so the outline moves in by half its width: 0.4 on each side,
    // with a radius of 14 - 0.4 = 13.6. Its outer edge then falls on the edge of the fill.
    const double line = 0.8;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(resolveColor(*this, accent, 0.18), line));
    p.drawRoundedRect(plate.adjusted(line / 2, line / 2, -line / 2, -line / 2), 14 - line / 2,
                      14 - line / 2);
}

// ---- Largest files ------------------------------------------------------------------------------

namespace {

// One file: its symbol, name and place, and its size in the size colour.
class LargestFileRow final : public QWidget {
public:
    // The texts are worked out once here, from the item and the units passed in, and paintEvent
    // only lays them out. A change of units or item therefore needs a new row, which is what
    // LargestFilesCard::refresh makes.
    LargestFileRow(const storage::StorageItem& item, theme::ByteUnits units,
                   std::function<void(const QUrl&)> reveal)
        : item_(item),
          name_(storageui::oneLine(item.url.fileName())),
          location_(storageui::oneLine(item.locationLabel())),
          size_(theme::formatBytes(item.sizeBytes, units)),
          symbol_(fileSymbol(item.url)),
          tint_(fileTint(item.url)),
          sizeTint_(fileSizeTint(item.sizeBytes)) {
        setObjectName(item.id());
        setAccessibleName(name_);
        setFixedHeight(int(std::ceil(textHeight())));
        // Ignored keeps the width hint out of the layout, so a long file name can't widen the
        // card; paintEvent cuts the name and place to the width it is given.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto* show = new QAction(kRevealActionText, this);
        // The action holds its own copy of the URL and of the callback, so it relies on neither
        // the item list nor the caller's lambda still being there.
        connect(show, &QAction::triggered, this,
                [url = item.url, reveal = std::move(reveal)] { reveal(url); });
        addAction(show);
        setContextMenuPolicy(Qt::ActionsContextMenu);
    }

    static QFont nameFont() { return font::caption(QFont::Medium); }
    static QFont locationFont() { return font::caption2(); }
    static QFont sizeFont() { return tilefont::make(tilefont::kCaption, QFont::DemiBold, true); }
    static double textHeight() {
        return QFontMetricsF(nameFont()).height() + 1 + QFontMetricsF(locationFont()).height();
    }
    QSize sizeHint() const override { return QSize(200, height()); }
    const QString& sizeText() const { return size_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        const double symbolPx = 16;
        platform::Symbols::paint(
            p, QRectF((22 - symbolPx) / 2, r.center().y() - symbolPx / 2, symbolPx, symbolPx),
            symbol_, resolveColor(*this, tintColor(tint_)));
        const double sizeW = textWidth(sizeFont(), size_);
        p.setFont(sizeFont());
        p.setPen(textColor(*this, tintColor(sizeTint_), sizeFont()));
        drawFigureText(p, QRectF(r.right() - sizeW - 1, r.top(), sizeW + 1, r.height()),
                       Qt::AlignRight | Qt::AlignVCenter, size_);
        // Text starts at 32: a symbol slot of 22 and a gap of 10. In a row 300 wide with a size
        // text of 50, textW is 300 - 50 - 10 - 32 = 208. In a very narrow row it stops at 0
        // instead of going negative.
        const double textX = 22 + 10;
        const double textW = std::max(0.0, r.right() - sizeW - 10 - textX);
        const QFontMetricsF nameFm(nameFont());
        const QFontMetricsF locFm(locationFont());
        p.setFont(nameFont());
        p.setPen(resolveColor(*this, primaryLabelColor()));
        p.drawText(QRectF(textX, r.top(), textW, nameFm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   nameFm.elidedText(name_, Qt::ElideRight, textW));
        p.setFont(locationFont());
        p.setPen(textColor(*this, secondaryLabelColor()));
        p.drawText(QRectF(textX, r.top() + nameFm.height() + 1, textW, locFm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   locFm.elidedText(location_, Qt::ElideRight, textW));
    }

private:
    storage::StorageItem item_;
    QString name_, location_, size_, symbol_;
    tiles::Tint tint_, sizeTint_;
};

}  // namespace

ShowAllLink::ShowAllLink(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize ShowAllLink::sizeHint() const {
    const QFont f = font::caption();
    // Adds up the pieces paintEvent draws: the text, a gap of 4 and the chevron. With a text of 60
    // and a chevron of 10 that is 74, plus 1 of slack for rounding.
    const double w = textWidth(f, text()) + 4 + font::caption2().pixelSize();
    return QSize(int(std::ceil(w)) + 1, int(std::ceil(QFontMetricsF(f).height())));
}

void ShowAllLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = font::caption();
    const QColor green = textColor(*this, tiles::systemGreen(), isDown() ? 0.6 : 1.0, f);
    const double w = textWidth(f, text());
    p.setFont(f);
    p.setPen(green);
    p.drawText(QRectF(0, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    const double chevron = font::caption2().pixelSize();
    QFont symbolFont = platform::Symbols::font(chevron);
    symbolFont.setWeight(QFont::DemiBold);
    p.setFont(symbolFont);
    p.drawText(QRectF(w + 4, (height() - chevron) / 2, chevron, chevron), Qt::AlignCenter,
               QString(platform::Symbols::glyph(QStringLiteral("chevron.right"))));
}

LargestFilesCard::LargestFilesCard(QWidget* parent) : DetailCard(14, parent) {
    auto* header = transparent(new QWidget);
    auto* headerRow = hbox(header, 8);
    headerRow->addWidget(new TileText(QStringLiteral("Largest Files"),
                                      font::subheadline(QFont::DemiBold), primary()),
                         0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    link_ = new ShowAllLink;
    connect(link_, &QAbstractButton::clicked, this, &LargestFilesCard::showAllRequested);
    headerRow->addWidget(link_, 0, Qt::AlignVCenter);
    addContent(header);
    auto* rows = transparent(new QWidget);
    rowsColumn_ = vbox(rows, 6);
    addContent(rows);
}

void LargestFilesCard::refresh(const QList<storage::StorageItem>& items) {
    // The link counts the whole list, so it is set before the early return: the count can change
    // while the rows shown stay the same. Its width follows from its text, hence the geometry
    // update.
    link_->setText(showAllText(items.size()));
    link_->updateGeometry();
    const QList<storage::StorageItem> shown = shownLargestFiles(items);
    const theme::ByteUnits units = byteUnits(*this);
    // Rows carry formatted sizes, so a change of units rebuilds them even for equal files. The
    // last test makes sure that rows exist exactly when there are files to show.
    if (shown == shown_ && units == shownUnits_ && !rows_.isEmpty() == !shown.isEmpty())
        return;
    shown_ = shown;
    shownUnits_ = units;
    for (const RowView& v : std::as_const(rows_)) {
        delete v.row;
        delete v.separator;
    }
    rows_.clear();
    const auto reveal = [this](const QUrl& url) { emit revealRequested(url); };
    for (qsizetype i = 0; i < shown.size(); ++i) {
        auto* row = new LargestFileRow(shown[i], units, reveal);
        rowsColumn_->addWidget(row);
        QWidget* separator = nullptr;
        if (largestFileRowHasSeparator(items, i)) {
            separator = new TileDivider(Qt::Horizontal);
            separator->setFixedHeight(1);
            rowsColumn_->addWidget(separator);
        }
        rows_.append({shown[i].id(), row, separator});
    }
}

QStringList LargestFilesCard::rowIds() const {
    QStringList ids;
    for (const RowView& v : rows_)
        ids << v.id;
    return ids;
}

QList<bool> LargestFilesCard::rowSeparators() const {
    QList<bool> out;
    for (const RowView& v : rows_)
        out << (v.separator != nullptr);
    return out;
}

QWidget* LargestFilesCard::row(int index) const {
    return index >= 0 && index < rows_.size() ? rows_[index].row : nullptr;
}

QString LargestFilesCard::rowSizeText(int index) const {
    // The cast holds because refresh puts nothing but LargestFileRow objects in rows_. An index
    // out of range gives null, and the result is then an empty string.
    const auto* shown = static_cast<const LargestFileRow*>(row(index));
    return shown ? shown->sizeText() : QString();
}

// ---- Volumes ------------------------------------------------------------------------------------

namespace {

constexpr double kPadX = 14, kPadY = 10, kSpacing = 14, kIcon = 34, kPercentColumn = 70;

QFont nameFont() {
    return tilefont::make(14, QFont::DemiBold);
}
QFont badgeFont() {
    return tilefont::make(9, QFont::DemiBold);
}
QFont mountFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(10);
    return f;
}
QFont freeFont() {
    return tilefont::make(18, QFont::DemiBold, true);
}
QFont freeLabelFont() {
    return tilefont::make(10, QFont::Medium);
}
QFont percentFont() {
    return tilefont::make(13, QFont::DemiBold, true);
}
QFont totalFont() {
    return tilefont::make(9);
}

double badgeWidth(const QString& word) {
    return textWidth(badgeFont(), word) + 10;
}
double badgeHeight() {
    return QFontMetricsF(badgeFont()).height() + 3;
}

// The tallest column sets the height: the icon, the name row over the mount point, the percentage
// over the total, or the free figure. The badge height counts even for a volume with no badges, so
// rows come out equally tall.
double contentHeight() {
    const double nameRow = std::max(QFontMetricsF(nameFont()).height(), badgeHeight());
    const double names = nameRow + 1 + QFontMetricsF(mountFont()).height();
    const double usage =
        QFontMetricsF(percentFont()).height() + 1 + QFontMetricsF(totalFont()).height();
    return std::max({kIcon, names, usage, QFontMetricsF(freeFont()).height()});
}

}  // namespace

VolumeRow::VolumeRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(contentHeight() + 2 * kPadY)));
}

void VolumeRow::set(const engine::DiskVolume& volume, const ColorPair& themeDisk, bool separator) {
    const ColorPair color = volumeColor(volume, themeDisk);
    // isSet_ forces the first call through, since a volume could equal the default-built one.
    // After that equal input does nothing, which matters because VolumesSection::refresh calls
    // this for the rows it keeps on every pass.
    if (isSet_ && volume == volume_ && color == color_ && separator == separator_)
        return;
    // Compared while volume_ still holds the old values. The object and accessible names are then
    // touched only when the name or mount point changed, not on each change of free space.
    const bool nameChanged =
        !isSet_ || volume.name != volume_.name || volume.mountPoint != volume_.mountPoint;
    isSet_ = true;
    volume_ = volume;
    color_ = color;
    separator_ = separator;
    // Tooltips accept rich text, so the plain text is converted first; a volume name with angle
    // brackets could otherwise be read as markup.
    setToolTip(
        Qt::convertFromPlainText(storageui::oneLine(volumeTooltip(volume_, byteUnits(*this)))));
    if (nameChanged) {
        setObjectName(volume_.mountPoint);
        setAccessibleName(storageui::oneLine(volume_.name));
    }
    update();
}

double VolumeRow::barFill() const {
    return volumeBarFill(volumeFraction(volume_), kBarWidth);
}

QSize VolumeRow::sizeHint() const {
    return QSize(480, height());
}

QSize VolumeRow::minimumSizeHint() const {
    return QSize(0, height());
}

void VolumeRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    // Drawn inside this row at its top edge, so the separator adds no height and needs no widget.
    // Starting at 56 leaves the space above the icon open.
    if (separator_)
        p.fillRect(QRectF(56, 0, std::max(0.0, w - 56), 0.5),
                   resolveColor(*this, primaryLabelColor(), 0.06));
    const QColor usage = resolveColor(*this, color_);
    const double cy = h / 2;

    // Icon tile.
    const QRectF tile(kPadX, cy - kIcon / 2, kIcon, kIcon);
    p.setPen(Qt::NoPen);
    p.setBrush(resolveColor(*this, color_, 0.14));
    p.drawRoundedRect(tile, 8, 8);
    QFont symbolFont = platform::Symbols::font(15);
    symbolFont.setWeight(QFont::Medium);
    p.setFont(symbolFont);
    p.setPen(usage);
    p.drawText(tile, Qt::AlignCenter, QString(platform::Symbols::glyph(volumeSymbol(volume_))));

    // Usage group at the trailing edge: the bar, then the percentage over the total.
    const double percentLeft = w - kPadX - kPercentColumn;
    // Worked back from the right edge: in a row 700 wide the percentages start at 700 - 14 - 70 =
    // 616 and the bar at 616 - 10 - 90 = 516.
    const double barLeft = percentLeft - 10 - kBarWidth;
    const QRectF track(barLeft, cy - kBarHeight / 2, kBarWidth, kBarHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(resolveColor(*this, primaryLabelColor(), 0.07));
    p.drawRoundedRect(track, kBarHeight / 2, kBarHeight / 2);
    const double fill = barFill();
    p.setBrush(usage);
    // The horizontal radius is capped at half the fill, so a short fill keeps round ends: a fill
    // of 3 gets 1.5, a fill of 5 or more the full 2.5.
    p.drawRoundedRect(QRectF(track.left(), track.top(), fill, kBarHeight),
                      std::min(kBarHeight / 2, fill / 2), kBarHeight / 2);
    const QFontMetricsF percentFm(percentFont());
    const QFontMetricsF totalFm(totalFont());
    const double usageH = percentFm.height() + 1 + totalFm.height();
    const QRectF percentBox(percentLeft, cy - usageH / 2, kPercentColumn, percentFm.height());
    p.setFont(percentFont());
    // The bar keeps the colour; the figure takes its readable form.
    p.setPen(textColor(*this, color_, percentFont()));
    drawFigureText(p, percentBox, Qt::AlignRight | Qt::AlignVCenter,
                   elideFigureText(volumePercentText(volume_), percentFont(), kPercentColumn));
    p.setFont(totalFont());
    p.setPen(textColor(*this, tertiary(), totalFont()));
    p.drawText(QRectF(percentLeft, percentBox.bottom() + 1, kPercentColumn, totalFm.height()),
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
               totalFm.elidedText(volumeTotalText(volume_, byteUnits(*this)), Qt::ElideRight,
                                  kPercentColumn));

    // Free space: it keeps its full width; the name column takes what is left.
    const QString free = theme::formatBytes(quint64(volume_.freeBytes), byteUnits(*this));
    const QString freeWord = QStringLiteral("free");
    const double freeW = textWidth(freeFont(), free) + 3 + textWidth(freeLabelFont(), freeWord);
    const double nameLeft = kPadX + kIcon + kSpacing;
    const QString name = storageui::oneLine(volume_.name);
    const QString mount = storageui::oneLine(volume_.mountPoint);
    const QStringList badges = volumeBadges(volume_);
    double badgesW = 0;
    for (const QString& b : badges)
        badgesW += 6 + badgeWidth(b);
    const double idealName =
        std::max(textWidth(nameFont(), name) + badgesW, textWidth(mountFont(), mount));
    // Takes the fixed gaps, the free text and everything up to nameLeft from the space before the
    // bar. With barLeft at 516, freeW at 80 and nameLeft at 62 this gives 516 - 54 - 80 - 62 =
    // 320. A negative result becomes 0 in the next line, which also keeps clamp's bounds in order.
    const double room = barLeft - kSpacing - 8 - kSpacing - 4 - freeW - kSpacing - nameLeft;
    const double nameW = std::clamp(idealName, 0.0, std::max(0.0, room));
    const double freeLeft = nameLeft + nameW + kSpacing + 4;

    const QFontMetricsF freeFm(freeFont());
    const QFontMetricsF wordFm(freeLabelFont());
    // Centres the large figure's line box in the row and finds its baseline, on which the small
    // word is drawn too. A height of 22, an ascent of 17 and a middle of 27 give 27 - 11 + 17 =
    // 33.
    const double baseline = cy - freeFm.height() / 2 + freeFm.ascent();
    p.save();
    // In a row too narrow for everything, the free text is cut off before the bar instead of
    // running over it.
    p.setClipRect(QRectF(freeLeft, 0, std::max(0.0, barLeft - kSpacing - freeLeft), h));
    p.setFont(freeFont());
    p.setPen(resolveColor(*this, primaryLabelColor()));
    drawFigureText(p, QPointF(freeLeft, baseline), free);
    p.setFont(freeLabelFont());
    p.setPen(textColor(*this, secondaryLabelColor()));
    p.drawText(QPointF(freeLeft + textWidth(freeFont(), free) + 3, baseline), freeWord);
    p.restore();

    // Name column: the name and its badges, the mount point under them.
    const QFontMetricsF nameFm(nameFont());
    const QFontMetricsF mountFm(mountFont());
    const double nameRowH = std::max(nameFm.height(), badgeHeight());
    const double top = cy - (nameRowH + 1 + mountFm.height()) / 2;
    // Badges keep their width and the name gives way: with 150 for the column, 60 of badges and a
    // name of 120, the name gets 90 and is elided.
    const double nameTextW = std::max(0.0, std::min(textWidth(nameFont(), name), nameW - badgesW));
    p.setFont(nameFont());
    p.setPen(resolveColor(*this, primaryLabelColor()));
    p.drawText(QRectF(nameLeft, top, nameTextW + 1, nameRowH),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               nameFm.elidedText(name, Qt::ElideRight, nameTextW + 0.5));
    double x = nameLeft + nameTextW;
    p.setFont(badgeFont());
    for (const QString& b : badges) {
        x += 6;
        const QRectF capsule(x, top + (nameRowH - badgeHeight()) / 2, badgeWidth(b), badgeHeight());
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(*this, secondaryLabelColor(), 0.15));
        p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        p.setPen(textColor(*this, secondaryLabelColor()));
        p.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, b);
        x = capsule.right();
    }
    p.setFont(mountFont());
    p.setPen(textColor(*this, tertiary(), mountFont()));
    p.drawText(QRectF(nameLeft, top + nameRowH + 1, nameW + 1, mountFm.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               mountFm.elidedText(mount, Qt::ElideMiddle, nameW + 0.5));
}

VolumesSection::VolumesSection(QWidget* parent) : QWidget(parent) {
    // Lined up with the soft tiles around it: the header sits over the card's edge, the card
    // keeps its own shadow room.
    const QMargins shadow = SoftTile::shadowMargins();
    // The card's own shadow room already makes up part of the 8 between header and card, so only
    // the remainder is spacing; a room of 8 or more leaves none.
    auto* column = vbox(this, std::max(0, 8 - shadow.top()));
    auto* header = transparent(new QWidget);
    auto* headerRow = hbox(header, 6);
    headerRow->setContentsMargins(shadow.left(), shadow.top(), shadow.right(), 0);
    headerRow->addWidget(
        new SymbolView(QStringLiteral("internaldrive"), font::caption().pixelSize(), secondary()),
        0, Qt::AlignVCenter);
    headerRow->addWidget(new TileText(QStringLiteral("VOLUMES"), font::cardTitle(), secondary()), 0,
                         Qt::AlignVCenter);
    headerRow->addStretch(1);
    mounted_ = new TileText({}, font::caption2(), tertiary());
    headerRow->addWidget(mounted_, 0, Qt::AlignVCenter);
    column->addWidget(header);
    auto* card = new SoftTile(12);
    rowsColumn_ = vbox(card, 0);  // the tile keeps its shadow room as contents margins
    column->addWidget(card);
}

// Matches volumes to rows by mount point and builds the new order in next. Say A and B are shown
// and B and C arrive: B keeps its widget, C gets a new one, A is deleted, and the layout is put in
// the order B, C.
void VolumesSection::refresh(const std::vector<engine::DiskVolume>& volumes,
                             const ColorPair& themeDisk) {
    QHash<QString, VolumeRow*> existing;
    for (VolumeRow* row : std::as_const(rows_))
        existing.insert(row->volume().mountPoint, row);
    QList<VolumeRow*> next;
    for (const engine::DiskVolume& v : volumes) {
        // Checked against next and not existing, since take has already removed the first match by
        // the time a duplicate comes; without this a repeat would get a second row.
        if (std::any_of(next.cbegin(), next.cend(),
                        [&](const VolumeRow* r) { return r->volume().mountPoint == v.mountPoint; }))
            continue;  // one row per mount point
        VolumeRow* row = existing.take(v.mountPoint);
        if (!row)
            row = new VolumeRow;
        // next does not hold this row yet, so the first row gets false and the rest true.
        row->set(v, themeDisk, !next.isEmpty());
        next.append(row);
    }
    // Deleted only after the new rows are made: no new row can then get a freed address and make
    // next look equal to rows_. From here until rows_ is assigned, its pointers may be compared
    // but not followed.
    for (VolumeRow* gone : std::as_const(existing))
        delete gone;
    if (next != rows_) {
        // Each row is lifted out and put back at its index. removeWidget does nothing for a new
        // row, and insertWidget gives that one its parent.
        for (qsizetype i = 0; i < next.size(); ++i) {
            rowsColumn_->removeWidget(next[i]);
            rowsColumn_->insertWidget(int(i), next[i]);
        }
    }
    rows_ = next;
    mounted_->setText(volumesMountedText(rows_.size()));
}

QStringList VolumesSection::mountPoints() const {
    QStringList out;
    for (const VolumeRow* row : rows_)
        out << row->volume().mountPoint;
    return out;
}

QWidget* VolumesSection::row(const QString& mountPoint) const {
    for (VolumeRow* row : rows_)
        if (row->volume().mountPoint == mountPoint)
            return row;
    return nullptr;
}

QString VolumesSection::mountedText() const {
    return mounted_->text();
}

QList<bool> VolumesSection::separators() const {
    QList<bool> out;
    for (const VolumeRow* row : rows_)
        out << row->hasSeparator();
    return out;
}

}  // namespace velnor::ui::detail
