/*
 * Shows the storage scanner's state as one of three stacked pages: progress while a scan runs, the
 * results when there are large files, and otherwise an invitation to scan. The view follows the
 * scanner through its signals, which rebuild the file rows, refresh the counts or compare the
 * listed cache rows with the present groups. Clicks travel the other way, as a request to scan or
 * to clear a group; a cleared row leaves when the scanner reports its caches changed, not on the
 * click itself. The pages have to exist before a signal handler runs, because the handlers use
 * their widgets unchecked.
 */
#include "features/storage/view/StorageAnalyzerView.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <functional>

#include "features/detail/model/DetailRules.h"
#include "features/storage/model/StoragePanelRules.h"
#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/ScreenBar.h"
#include "kit/StorageControls.h"
#include "kit/SymbolView.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/DesktopServices.h"
#include "platform/gui/Symbols.h"
#include "storage/StorageScanner.h"
#include "theme/Formatters.h"

namespace velnor::ui {

using namespace storageui;
using storage::CacheGroup;
using storage::StorageItem;

namespace {

constexpr double kRowPadX = 12;
constexpr double kRowPadY = 6;
constexpr double kRowInset = 2;
constexpr double kSymbolFrame = 22;
constexpr double kListRadius = 10;

QColor tintColor(const QWidget& widget, const Tint& tint) {
    return resolveColor(widget, tileblocks::resolveTint(tint));
}

// A row of the results list: the alternating background, painted by the row itself.
class ListRow : public QWidget {
public:
    explicit ListRow(bool alternate, QWidget* parent = nullptr)
        : QWidget(parent), alternate_(alternate) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Called when a row above has left and the stripes move up by one; a row whose stripe stays
    // the same is not repainted.
    void setAlternate(bool alternate) {
        if (alternate_ != alternate) {
            alternate_ = alternate;
            update();
        }
    }

protected:
    // This class has no paintEvent of its own, so a subclass calls this first in its paintEvent,
    // before its content. A row without the stripe paints nothing here and lets the plate show
    // through.
    void paintBackground(QPainter& p) const {
        if (alternate_)
            p.fillRect(rect(), resolveColor(*this, primaryLabelColor(), 0.035));
    }

private:
    bool alternate_;
};

// Two texts, one at the leading and one at the trailing edge, in the caption style.
class SummaryRow final : public ListRow {
public:
    SummaryRow() : ListRow(false) {
        // One caption line plus 6 above and below and 4 spare, rounded up so the text is not cut:
        // a line of 14.5 gives 30.5, so 31.
        setFixedHeight(int(std::ceil(QFontMetricsF(captionFont()).height() + 2 * kRowPadY + 4)));
    }
    void setTexts(const QString& left, const QString& right) {
        // The counts are refreshed often during a scan, mostly with one text unchanged; equal
        // pairs cost no repaint.
        if (left == left_ && right == right_)
            return;
        left_ = left;
        right_ = right;
        update();
    }
    const QString& left() const { return left_; }
    const QString& right() const { return right_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintBackground(p);
        p.setFont(captionFont());
        p.setPen(textColor(*this, secondaryLabelColor()));
        const QRectF r = QRectF(rect()).adjusted(kRowPadX, 0, -kRowPadX, 0);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, left_);
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, right_);
    }

private:
    static QFont captionFont() { return font::make(font::kCaption); }
    QString left_, right_;
};

// One large file: symbol, name and place, size, and a bar against the largest file.
class StorageItemRow final : public ListRow {
public:
    // Texts, tints and the fraction are worked out once here and the item is copied, so painting
    // does not depend on the scanner's list. The row does not follow later changes: a new size, a
    // new maximum or other byte units need a new row.
    StorageItemRow(const StorageItem& item, qint64 maxSize, bool alternate, theme::ByteUnits units,
                   std::function<void(const QUrl&)> reveal)
        : ListRow(alternate),
          item_(item),
          name_(oneLine(item.url.fileName())),
          location_(oneLine(item.locationLabel())),
          size_(theme::formatBytes(item.sizeBytes, units)),
          symbol_(fileSymbolName(item.url)),
          tint_(fileTint(item.url)),
          sizeTint_(sizeTint(item.sizeBytes)),
          fraction_(sizeBarFraction(item.sizeBytes, maxSize)) {
        // Padding of 8 above and below, the two text lines, a gap of 5 and the bar of 3. With text
        // 33 high that is 16 + 33 + 8 = 57. paintEvent places the bar from the bottom edge, so a
        // change here moves the gap.
        setFixedHeight(int(std::ceil(2 * (kRowPadY + kRowInset) + textHeight() + 5 + 3)));
        auto* show = new QAction(QStringLiteral("Show in File Manager"), this);
        // The action outlives this call while `item` is a reference, so the lambda keeps its own
        // copy of the URL. With Qt::ActionsContextMenu, Qt builds the context menu from the
        // widget's actions, so adding the action is all the menu needs.
        connect(show, &QAction::triggered, this,
                [url = item.url, reveal = std::move(reveal)] { reveal(url); });
        addAction(show);
        setContextMenuPolicy(Qt::ActionsContextMenu);
        setAccessibleName(name_);
    }

    // The constructor and paintEvent both use this sum, name line + 1 + place line, so the row's
    // height and its layout stay in agreement.
    static double textHeight() {
        return QFontMetricsF(nameFont()).height() + 1 + QFontMetricsF(locationFont()).height();
    }
    static QFont nameFont() { return font::make(font::kBody, QFont::Medium); }
    static QFont locationFont() { return font::make(font::kCaption); }
    static QFont sizeFont() { return font::make(font::kCallout, QFont::DemiBold, true); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBackground(p);
        const QRectF r = QRectF(rect()).adjusted(kRowPadX, kRowPadY + kRowInset, -kRowPadX,
                                                 -kRowPadY - kRowInset);
        const double textH = textHeight();
        const QRectF line(r.left(), r.top(), r.width(), textH);
        const double symbolPx = font::kBody + 2;
        platform::Symbols::paint(p,
                                 QRectF(line.left() + (kSymbolFrame - symbolPx) / 2,
                                        line.center().y() - symbolPx / 2, symbolPx, symbolPx),
                                 symbol_, tintColor(*this, tint_));
        // The size is measured first because it is shown in full; the name and place get what
        // remains and are elided.
        const double sizeW = figureTextWidth(size_, sizeFont());
        p.setFont(sizeFont());
        // The size colour in its readable text form (the symbol keeps the colour).
        p.setPen(textColor(*this, tileblocks::resolveTint(sizeTint_), sizeFont()));
        drawFigureText(p, QRectF(line.right() - sizeW - 1, line.top(), sizeW + 1, textH),
                       Qt::AlignRight | Qt::AlignVCenter, size_);
        const double textX = line.left() + kSymbolFrame + 10;
        // In a row 400 wide, the content runs from 12 to 388. With a size 60 wide, the text starts
        // at 12 + 22 + 10 = 44 and gets 388 - 60 - 10 - 44 = 274. In a very narrow row the
        // difference turns negative, hence the floor of 0.
        const double textW = std::max(0.0, line.right() - sizeW - 10 - textX);
        const QFontMetricsF nameFm(nameFont());
        const QFontMetricsF locFm(locationFont());
        p.setFont(nameFont());
        p.setPen(resolveColor(*this, primaryLabelColor()));
        p.drawText(QRectF(textX, line.top(), textW, nameFm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   nameFm.elidedText(name_, Qt::ElideRight, textW));
        p.setFont(locationFont());
        p.setPen(textColor(*this, secondaryLabelColor()));
        p.drawText(QRectF(textX, line.top() + nameFm.height() + 1, textW, locFm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   locFm.elidedText(location_, Qt::ElideRight, textW));
        // The bar, 3 points high, against the largest file.
        const QRectF track(r.left(), r.bottom() - 3, r.width(), 3);
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(*this, primaryLabelColor(), 0.08));
        p.drawRoundedRect(track, 1.5, 1.5);
        // The stored fraction is unbounded, so it is clamped here to keep the fill inside its
        // track.
        const double w = track.width() * std::clamp(detail::drawableFraction(fraction_), 0.0, 1.0);
        if (w > 0) {
            p.setBrush(tintColor(*this, sizeTint_));
            // The horizontal radius is at most half the fill's width, so a tiny fill keeps a
            // fitting shape: a width of 2 gets a radius of 1 instead of 1.5.
            p.drawRoundedRect(QRectF(track.left(), track.top(), w, 3), std::min(1.5, w / 2), 1.5);
        }
    }

private:
    StorageItem item_;
    QString name_, location_, size_, symbol_;
    Tint tint_, sizeTint_;
    double fraction_;
};

// One cache bucket: its name, item count and size, and a Clear button when it may be cleared.
// A group already in the Trash has no button and is drawn in the secondary colour.
// `acceptPress` sees every press on the Clear button first; a press it refuses does nothing.
class CacheGroupRow final : public ListRow {
public:
    // Whether the group is clearable decides the row's form: without that flag no button is made,
    // `onClear` is dropped unused and clear_ stays null, which the layout and painting code checks
    // for.
    CacheGroupRow(const CacheGroup& group, bool alternate, theme::ByteUnits units,
                  std::function<void()> onClear,
                  std::function<bool(const QMouseEvent&)> acceptPress = {})
        : ListRow(alternate),
          acceptPress_(std::move(acceptPress)),
          group_(group),
          name_(oneLine(group.displayName)),
          count_(groupedItemsText(group.itemCount)),
          size_(theme::formatBytes(group.sizeBytes, units)) {
        const double textH =
            QFontMetricsF(nameFont()).height() + 1 + QFontMetricsF(countFont()).height();
        setFixedHeight(int(std::ceil(2 * (kRowPadY + kRowInset) + textH)));
        setObjectName(group.path);
        setAccessibleName(name_);
        if (group.isClearable) {
            clear_ = new StorageButton(StorageButton::Look::bordered, {}, QStringLiteral("Clear"),
                                       StorageButton::small(), this);
            clear_->setToolTip(QStringLiteral("Move to Trash"));
            QObject::connect(clear_, &QAbstractButton::clicked, this,
                             [onClear = std::move(onClear)] { onClear(); });
            // The filter runs before the button handles the event, so a refused press does not
            // push the button down and its release gives no clicked signal.
            clear_->installEventFilter(this);
        }
    }
    const CacheGroup& group() const { return group_; }
    StorageButton* clearButton() const { return clear_; }
    // Set when the row starts to leave. Until its deletion it is still in the view's list, and the
    // view's lookups skip it by this flag.
    bool leaving = false;

    static QFont nameFont() { return font::make(font::kBody, QFont::Medium); }
    static QFont countFont() { return font::make(font::kCaption); }
    static QFont sizeFont() { return font::make(font::kCallout, QFont::DemiBold, true); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt delivers the second press of a fast pair as a double-click event, and a button treats
        // that as a press too, so both types are tested. The cast to QMouseEvent below relies on
        // this test coming first.
        const bool press = event->type() == QEvent::MouseButtonPress ||
                           event->type() == QEvent::MouseButtonDblClick;
        if (watched == clear_ && press && acceptPress_ &&
            !acceptPress_(*static_cast<QMouseEvent*>(event)))
            return true;
        return ListRow::eventFilter(watched, event);
    }
    // The row has no layout, so the button is placed by hand. Centring on fullHeight() instead of
    // height() keeps it in place while the row shrinks; it is cut off at the bottom rather than
    // sliding upwards.
    void resizeEvent(QResizeEvent*) override {
        if (clear_) {
            const QSize s = clear_->sizeHint();
            clear_->setGeometry(int(width() - kRowPadX - s.width()),
                                int(std::round(fullHeight() / 2.0 - s.height() / 2.0)), s.width(),
                                s.height());
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBackground(p);
        // A group in the Trash is only counted: grey, with the Trash's symbol.
        const bool held = !group_.isClearable;
        const theme::ColorPair tint = held ? secondaryLabelColor() : tiles::systemOrange();
        // Built from fullHeight() for the same reason as the button's position: text and symbol
        // hold still while the leaving row closes over them.
        const QRectF r(kRowPadX, kRowPadY + kRowInset, width() - 2 * kRowPadX,
                       fullHeight() - 2 * (kRowPadY + kRowInset));
        const double symbolPx = font::kBody + 2;
        platform::Symbols::paint(
            p,
            QRectF(r.left() + (kSymbolFrame - symbolPx) / 2, r.center().y() - symbolPx / 2,
                   symbolPx, symbolPx),
            held ? QStringLiteral("trash") : QStringLiteral("folder.badge.minus"),
            resolveColor(*this, tint, held ? 0.7 : 1.0));
        // Moves the size text left of the button by its width and a gap of 10. It has to use the
        // same size hint and right padding as resizeEvent, or the two would overlap.
        double right = r.right();
        if (clear_)
            right -= clear_->sizeHint().width() + 10;
        const double sizeW = figureTextWidth(size_, sizeFont());
        p.setFont(sizeFont());
        p.setPen(textColor(*this, tint, sizeFont()));
        drawFigureText(p, QRectF(right - sizeW - 1, r.top(), sizeW + 1, r.height()),
                       Qt::AlignRight | Qt::AlignVCenter, size_);
        const double textX = r.left() + kSymbolFrame + 10;
        // With the button 50 wide in a row of 400, `right` is 388 - 60 = 328; a size 60 wide then
        // leaves 328 - 60 - 10 - 44 = 214 for the name.
        const double textW = std::max(0.0, right - sizeW - 10 - textX);
        const QFontMetricsF nameFm(nameFont());
        const QFontMetricsF countFm(countFont());
        p.setFont(nameFont());
        p.setPen(resolveColor(*this, primaryLabelColor()));
        p.drawText(QRectF(textX, r.top(), textW, nameFm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   nameFm.elidedText(name_, Qt::ElideRight, textW));
        p.setFont(countFont());
        p.setPen(textColor(*this, secondaryLabelColor()));
        p.drawText(QRectF(textX, r.top() + nameFm.height() + 1, textW, countFm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, count_);
    }

private:
    // The row's laid-out height (the widget shrinks while the row leaves).
    double fullHeight() const {
        // The same sum as the constructor's fixed height, before rounding. The two must be changed
        // together, or the content no longer sits centred in the row.
        const double textH =
            QFontMetricsF(nameFont()).height() + 1 + QFontMetricsF(countFont()).height();
        return 2 * (kRowPadY + kRowInset) + textH;
    }

    std::function<bool(const QMouseEvent&)> acceptPress_;
    CacheGroup group_;
    QString name_, count_, size_;
    StorageButton* clear_ = nullptr;
};

// Keeps the scanner's order, which cachesChanged relies on when it matches rows to groups one
// after the other.
QList<CacheGroup> clearableGroups(const QList<CacheGroup>& groups) {
    QList<CacheGroup> out;
    for (const CacheGroup& g : groups)
        if (g.isClearable)
            out.append(g);
    return out;
}

// The complement of clearableGroups: each group falls in exactly one of the two lists, so none is
// shown twice or lost.
QList<CacheGroup> trashGroups(const QList<CacheGroup>& groups) {
    QList<CacheGroup> out;
    for (const CacheGroup& g : groups)
        if (!g.isClearable)
            out.append(g);
    return out;
}

// The rounded plate of an inset list section.
class ListPlate final : public QWidget {
public:
    ListPlate() {
        auto* column = new QVBoxLayout(this);
        // There is no side margin, so the rows' stripes reach the plate's edges; the 4 at top and
        // bottom keep them off the rounded corners.
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(0);
    }
    // The cast holds because the constructor installs a QVBoxLayout and nothing here replaces it.
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(*this, controlBackgroundColor()));
        p.drawRoundedRect(QRectF(rect()), kListRadius, kListRadius);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(resolveColor(*this, primaryLabelColor(), 0.08), 1));
        // A pen 1 wide is centred on its path, so half a point of inset keeps the whole outline
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kListRadius, kListRadius);
    }
};

// Lines of text centred under one another, wrapped within the widget's width.
class CentredText final : public QWidget {
public:
    CentredText(const QString& text, const QFont& f, const theme::ColorPair& color, int maxWidth)
        : text_(text), color_(color) {
        // Has to come before the size is computed, since heightForWidth measures with the widget's
        // own font.
        setFont(f);
        // A short text gets just its own width; one that would run 700 on a single line is held to
        // a `maxWidth` of 360 and wraps. The size is fixed from here on.
        const int width =
            std::min(maxWidth, int(std::ceil(QFontMetricsF(f).horizontalAdvance(text_))));
        setFixedSize(width, heightForWidth(width));
    }
    int heightForWidth(int width) const override {
        // The box is made so high that only the width limits the text; what comes back is the
        // height after wrapping. A width of 0 is raised to 1 so there is a box to wrap in.
        const QRectF box = QFontMetricsF(font()).boundingRect(
            QRectF(0, 0, std::max(1, width), 1e6), Qt::TextWordWrap | Qt::AlignHCenter, text_);
        return int(std::ceil(box.height()));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(textColor(*this, color_, font()));
        p.drawText(QRectF(rect()), Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, text_);
    }

private:
    QString text_;
    theme::ColorPair color_;
};

// Lets the background painted by the view show through a container. It returns its argument, so it
// can wrap a `new` expression.
QWidget* transparent(QWidget* w) {
    w->setAutoFillBackground(false);
    w->setAttribute(Qt::WA_NoSystemBackground);
    return w;
}

}  // namespace

StorageAnalyzerView::StorageAnalyzerView(storage::StorageScanner& scanner,
                                         platform::FileRevealer* revealer, QWidget* parent)
    : QWidget(parent), scanner_(scanner), revealer_(revealer) {
    // Tells Qt not to clear the background first. In return paintEvent has to fill the whole
    // exposed area, or old pixels would remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new ScreenBar(QStringLiteral("Storage Analyzer"), this);
    rescan_ = new StorageButton(StorageButton::Look::bordered, QStringLiteral("arrow.clockwise"),
                                QStringLiteral("Rescan"), StorageButton::small(), bar_);
    rescan_->setToolTip(QStringLiteral("Scan again for large files and caches"));
    connect(rescan_, &QAbstractButton::clicked, this, &StorageAnalyzerView::startScan);
    bar_->addTrailingWidget(rescan_);
    layout->addWidget(bar_);

    stack_ = new QStackedWidget(this);
    transparent(stack_);
    layout->addWidget(stack_, 1);
    // The three pages come before the connections and the first refresh, because rebuildItems,
    // updateCounts and showContent use widgets from all of them.
    buildProgress();
    buildResults();
    buildEmpty();

    connect(&scanner_, &storage::StorageScanner::isScanningChanged, this,
            &StorageAnalyzerView::showContent);
    connect(&scanner_, &storage::StorageScanner::itemsChanged, this,
            &StorageAnalyzerView::rebuildItems);
    connect(&scanner_, &storage::StorageScanner::cachesChanged, this,
            &StorageAnalyzerView::cachesChanged);
    connect(&scanner_, &storage::StorageScanner::scannedCountChanged, this,
            &StorageAnalyzerView::updateCounts);
    // The scanner may already be running or hold results when the view is made, and it does not
    // repeat past signals, so the handlers are run once by hand. There are no cache rows to
    // compare yet, so rebuildCaches is called directly.
    rebuildItems();
    rebuildCaches();
    updateCounts();
    showContent();
}

StorageAnalyzerView::~StorageAnalyzerView() {
    // Qt would cut these connections only in the QObject destructor, after this class's members
    // are gone. A signal arriving in between would run a handler on a half-destroyed view.
    disconnect(&scanner_, nullptr, this, nullptr);
}

double StorageAnalyzerView::scanProgress() const {
    // The namespace is needed: the plain name finds this member, which takes no arguments, and
    // hides the shared rule.
    return storageui::scanProgress(scanner_.isScanning(), scanner_.scannedCount());
}

StorageAnalyzerView::Content StorageAnalyzerView::content() const {
    // A running scan wins over items already held, so a rescan shows its progress at once. After
    // the scan only the large files decide: cache groups alone do not bring up the results page.
    if (scanner_.isScanning())
        return Content::progress;
    if (!scanner_.items().isEmpty())
        return Content::results;
    return Content::empty;
}

void StorageAnalyzerView::buildProgress() {
    progressPage_ = transparent(new QWidget);
    auto* column = new QVBoxLayout(progressPage_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    // This stretch and the one after the block share the spare height equally, which centres the
    // block.
    column->addStretch(1);
    auto* block = transparent(new QWidget);
    block->setMaximumWidth(400);
    auto* inner = new QVBoxLayout(block);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    inner->addWidget(new TileText(QStringLiteral("Scanning your drive\u2026"),
                                  font::make(font::kHeadline, QFont::DemiBold),
                                  primaryLabelColor()));
    progress_ = new ProgressTrack(appAccentColor());
    inner->addWidget(progress_);
    progressCount_ = new TileText({}, font::make(font::kSubheadline, QFont::Normal, true),
                                  secondaryLabelColor());
    inner->addWidget(progressCount_);
    column->addWidget(block, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // With the maximum set above, the block stays between 320 and 400 wide: it is centred, so it
    // would otherwise shrink to its contents.
    block->setMinimumWidth(std::min(400, 320));
    stack_->addWidget(progressPage_);
}

// Builds the fixed frame of the results page, top to bottom in the order the sections appear. The
// plates start empty; the rebuild methods later fill the columns kept here and show or hide each
// section.
void StorageAnalyzerView::buildResults() {
    resultsPage_ = new QScrollArea;
    resultsPage_->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so with the horizontal scroll bar off long names are
    // elided instead of running out of view.
    resultsPage_->setWidgetResizable(true);
    resultsPage_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resultsPage_->viewport()->setAutoFillBackground(false);
    resultsPage_->setAutoFillBackground(false);
    auto* content = transparent(new QWidget);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);

    auto* summaryPlate = new ListPlate;
    summary_ = new SummaryRow;
    summaryPlate->column()->addWidget(summary_);
    column->addWidget(summaryPlate);

    auto* itemsPlate = new ListPlate;
    itemsColumn_ = itemsPlate->column();
    column->addWidget(itemsPlate);

    cacheHeader_ = transparent(new QWidget);
    auto* header = new QHBoxLayout(cacheHeader_);
    header->setContentsMargins(12, 8, 0, 0);
    header->setSpacing(5);
    header->addWidget(
        new SymbolView(QStringLiteral("sparkles"), font::kCaption2, secondaryLabelColor()), 0,
        Qt::AlignVCenter);
    header->addWidget(
        new TileText(QStringLiteral("Cache Cleanup Suggestions"),
                     font::make(font::kCaption, QFont::DemiBold), secondaryLabelColor()),
        0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addWidget(cacheHeader_);
    auto* cachePlate = new ListPlate;
    cachePlate_ = cachePlate;
    cachesColumn_ = cachePlate->column();
    column->addWidget(cachePlate_);

    // Set apart, as on the disk screen: what already lies in the Trash.
    heldHeader_ = transparent(new QWidget);
    auto* heldHeader = new QVBoxLayout(heldHeader_);
    heldHeader->setContentsMargins(12, 8, 0, 0);
    heldHeader->setSpacing(1);
    auto* heldTitle = transparent(new QWidget);
    auto* heldTitleRow = new QHBoxLayout(heldTitle);
    heldTitleRow->setContentsMargins(0, 0, 0, 0);
    heldTitleRow->setSpacing(5);
    heldTitleRow->addWidget(
        new SymbolView(QStringLiteral("trash"), font::kCaption2, secondaryLabelColor()), 0,
        Qt::AlignVCenter);
    heldTitleRow->addWidget(
        new TileText(kHeldCachesCaption, font::make(font::kCaption, QFont::DemiBold),
                     secondaryLabelColor()),
        0, Qt::AlignVCenter);
    heldTitleRow->addStretch(1);
    heldHeader->addWidget(heldTitle);
    heldHeader->addWidget(
        new TileText(kHeldCachesNote, font::make(font::kCaption2), secondaryLabelColor()));
    column->addWidget(heldHeader_);
    auto* heldPlate = new ListPlate;
    heldPlate_ = heldPlate;
    heldColumn_ = heldPlate->column();
    column->addWidget(heldPlate_);
    // Takes up the height left over on a tall window, so the plates are not stretched.
    column->addStretch(1);
    resultsPage_->setWidget(content);
    // QScrollArea::setWidget turns this property on, so switching it off has to come after that
    // call; otherwise the page would cover the view's background.
    content->setAutoFillBackground(false);
    stack_->addWidget(resultsPage_);
}

void StorageAnalyzerView::buildEmpty() {
    emptyPage_ = transparent(new QWidget);
    auto* column = new QVBoxLayout(emptyPage_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    column->addStretch(1);
    column->addWidget(new SymbolView(QStringLiteral("internaldrive"), 52, secondaryLabelColor()), 0,
                      Qt::AlignHCenter);
    auto* texts = transparent(new QWidget);
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(6);
    textColumn->addWidget(
        new TileText(QStringLiteral("Find Large Files"), font::make(font::kTitle3, QFont::DemiBold),
                     primaryLabelColor()),
        0, Qt::AlignHCenter);
    textColumn->addWidget(
        new CentredText(QStringLiteral("Deep-scans your accessible drive, skips system folders, "
                                       "and highlights large files plus caches you can safely "
                                       "clear."),
                        font::make(font::kSubheadline), secondaryLabelColor(), 360),
        0, Qt::AlignHCenter);
    column->addWidget(texts, 0, Qt::AlignHCenter);
    startScan_ = new StorageButton(StorageButton::Look::prominent, {}, QStringLiteral("Start Scan"),
                                   StorageButton::large());
    connect(startScan_, &QAbstractButton::clicked, this, &StorageAnalyzerView::startScan);
    column->addWidget(startScan_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    stack_->addWidget(emptyPage_);
}

void StorageAnalyzerView::startScan() {
    // No page is switched here. That follows when the scanner reports isScanningChanged, so the
    // view does not run ahead of it.
    scanner_.startScan();
}

void StorageAnalyzerView::showContent() {
    // Disabled for the length of a scan and enabled again by the signal that ends it, so the bar
    // offers no second start meanwhile.
    rescan_->setEnabled(!scanner_.isScanning());
    switch (content()) {
        case Content::progress:
            stack_->setCurrentWidget(progressPage_);
            break;
        case Content::results:
            stack_->setCurrentWidget(resultsPage_);
            break;
        case Content::empty:
            stack_->setCurrentWidget(emptyPage_);
            break;
    }
    updateCounts();
}

// Writes to the progress and results pages alike, whichever is in front, so a page that comes
// forward already has the current figures.
void StorageAnalyzerView::updateCounts() {
    progress_->setValue(scanProgress());
    progressCount_->setFigure(double(scanner_.scannedCount()),
                              filesExaminedText(scanner_.scannedCount()));
    // The row's type exists only in this source file, so the member is cast back here. That holds
    // because buildResults is the one place that sets it.
    static_cast<SummaryRow*>(summary_)->setTexts(largeFilesSummary(scanner_.items().size()),
                                                 itemsScannedText(scanner_.scannedCount()));
}

// Replaces all rows, since the maximum and the stripes depend on the list as a whole. Painting is
// held back until the new rows are in, so the list does not flicker; the updates must be switched
// on again before leaving.
void StorageAnalyzerView::rebuildItems() {
    auto* content = resultsPage_->widget();
    content->setUpdatesEnabled(false);
    // Deleted at once rather than later: a deleted widget drops out of its layout, so old and new
    // rows never stand in the column together.
    for (QWidget* row : std::as_const(itemRows_))
        delete row;
    itemRows_.clear();
    const QList<StorageItem>& items = scanner_.items();
    // The first item sets the scale, which expects the scanner to list the largest first. If it
    // has 2 GB, a file of 500 MB gets a quarter of the bar. For an empty list the 1 is a mere
    // placeholder, as no row is made.
    const qint64 maxSize = items.isEmpty() ? 1 : items.front().sizeBytes;
    const auto reveal = [this](const QUrl& url) { revealInFinder(url); };
    const theme::ByteUnits units = byteUnits(*this);
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* row = new StorageItemRow(items[i], maxSize, i % 2 == 1, units, reveal);
        itemsColumn_->addWidget(row);
        itemRows_.append(row);
    }
    // An empty plate would still paint its margins and outline, so it is hidden.
    itemsColumn_->parentWidget()->setVisible(!items.isEmpty());
    content->setUpdatesEnabled(true);
    updateCounts();
    // An empty list and a filled one belong to different pages, so the choice is made again.
    showContent();
}

void StorageAnalyzerView::cachesChanged() {
    // A group cleared from the list leaves with an animation; anything else rebuilds the list.
    QList<CacheGroupRow*> listed;
    // Rows that are already shrinking are left out, so a second clear during the animation is
    // compared with the remaining rows only. The pointers are guarded and read as null once a row
    // is deleted.
    for (const QPointer<QWidget>& w : std::as_const(cacheRows_))
        if (auto* row = static_cast<CacheGroupRow*>(w.data()); row && !row->leaving)
            listed.append(row);
    const QList<CacheGroup> groups = clearableGroups(scanner_.caches());
    qsizetype next = 0;
    QList<CacheGroupRow*> gone;
    // Walks both lists in step. With rows A, B, C and groups A, C: A matches, B differs from C and
    // is gone, then C matches, so both groups are used up and only B leaves.
    for (CacheGroupRow* row : std::as_const(listed)) {
        if (next < groups.size() && groups[next] == row->group())
            ++next;
        else
            gone.append(row);
    }
    // A group left unmatched is new, changed or moved, as with rows A, B and groups A, D, where D
    // finds no row. Then, or when nobody would see the animation, the list is rebuilt.
    if (next != groups.size() || listed.isEmpty() || stack_->currentWidget() != resultsPage_ ||
        !isVisible()) {
        rebuildCaches();
        return;
    }
    for (CacheGroupRow* row : std::as_const(gone))
        removeCacheRow(row);
    // rebuildCaches does this itself on the other path. Here it is needed because clearing moves
    // files to the Trash, whose groups may have changed in the same report.
    rebuildTrash();
}

void StorageAnalyzerView::removeCacheRow(QWidget* w) {
    auto* row = static_cast<CacheGroupRow*>(w);
    // Set before anything else, so cachesChanged and the lookups stop counting the row from this
    // moment, although it stays in cacheRows_ until it has closed.
    row->leaving = true;
    if (row->clearButton())
        row->clearButton()->setEnabled(false);
    // The common end of both ways out, animated or immediate. The plain `row` pointer holds: the
    // animation is the row's child, so if a rebuild deletes the row midway, the animation goes
    // with it and this is not called.
    const auto finish = [this, row] {
        cacheRows_.removeAll(QPointer<QWidget>(row));
        row->hide();
        // Deletion has to wait, because this may run inside a signal of the row's own child.
        // Hiding the row first takes it out of the layout at once.
        row->deleteLater();
        // Renumbers the rows still present: 0 is plain, 1 striped, 2 plain. Rows still shrinking
        // count too, as they remain visible.
        int i = 0;
        for (const QPointer<QWidget>& r : std::as_const(cacheRows_))
            if (r)
                static_cast<CacheGroupRow*>(r.data())->setAlternate(i++ % 2 == 1);
        // Asks the scanner, not the rows: the header and plate go when no clearable group is left,
        // and not before this row's animation has ended.
        const bool any = !clearableGroups(scanner_.caches()).isEmpty();
        cacheHeader_->setVisible(any);
        cachePlate_->setVisible(any);
    };
    if (reduceMotion(*this)) {
        finish();
        return;
    }
    auto* animation = new QVariantAnimation(row);
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(row->height());
    animation->setEndValue(0);
    // Shrinking the fixed height makes the layout pull the rows below up step by step. It replaces
    // the height set in the constructor, which is why the row computes its full height separately.
    connect(animation, &QVariantAnimation::valueChanged, row,
            [row](const QVariant& v) { row->setFixedHeight(v.toInt()); });
    connect(animation, &QVariantAnimation::finished, this, finish);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void StorageAnalyzerView::rebuildCaches() {
    // Also deletes rows that are still leaving. A guarded pointer to a row already gone yields
    // null, and deleting null does nothing.
    for (const QPointer<QWidget>& row : std::as_const(cacheRows_))
        delete row.data();
    cacheRows_.clear();
    const QList<CacheGroup> groups = clearableGroups(scanner_.caches());
    const theme::ByteUnits units = byteUnits(*this);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const CacheGroup& group = groups[i];
        // The callback copies the path and size, because `group` refers to a list that ends with
        // this method. The press check is shared by all rows through the view, since the press it
        // compares with was made on another row.
        auto* row = new CacheGroupRow(
            group, i % 2 == 1, units,
            [this, path = group.path, size = group.sizeBytes] { scanner_.clearCache(path, size); },
            [this](const QMouseEvent& press) { return acceptClearPress(press); });
        cachesColumn_->addWidget(row);
        cacheRows_.append(row);
    }
    cacheHeader_->setVisible(!groups.isEmpty());
    cachePlate_->setVisible(!groups.isEmpty());
    rebuildTrash();
}

void StorageAnalyzerView::rebuildTrash() {
    const QList<CacheGroup> groups = trashGroups(scanner_.caches());
    // The caption goes with the rows: an empty Trash shows neither.
    heldHeader_->setVisible(!groups.isEmpty());
    heldPlate_->setVisible(!groups.isEmpty());
    // The Trash often stays the same when the caches change, so equal groups keep their rows.
    if (groups == trashShown_ && trashRows_.size() == groups.size())
        return;
    trashShown_ = groups;
    // qDeleteAll deletes the rows but leaves their pointers in the list, so the list must be
    // cleared before new rows are added.
    qDeleteAll(trashRows_);
    trashRows_.clear();
    const theme::ByteUnits units = byteUnits(*this);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // The empty callback is never called: these groups are not clearable, so the row makes no
        // button.
        auto* row = new CacheGroupRow(groups[i], i % 2 == 1, units, {});
        heldColumn_->addWidget(row);
        trashRows_.append(row);
    }
}

bool StorageAnalyzerView::acceptClearPress(const QMouseEvent& press) {
    // After a Clear the next row slides up under the pointer: a press at the same spot within the
    // double-click time was meant for the row that left, and does nothing.
    const ClearPress now{press.timestamp(), press.globalPosition()};
    // With an interval of 400 ms and a drag distance of 10, a press 250 ms after the last one and
    // 3 right, 2 down is refused: 250 < 400 and 3 + 2 < 10. At 450 ms it counts. Positions are
    // global, as the two presses land on different buttons. The floor of 0 keeps a negative
    // interval from becoming huge in the unsigned cast.
    if (lastClearPress_ &&
        now.timestamp - lastClearPress_->timestamp <
            static_cast<quint64>(std::max(0, QApplication::doubleClickInterval())) &&
        (now.where - lastClearPress_->where).manhattanLength() < QApplication::startDragDistance())
        return false;
    // Reached by accepted presses only. A refused one leaves the stored time alone, so rapid
    // clicking cannot extend the wait beyond one interval.
    lastClearPress_ = now;
    return true;
}

void StorageAnalyzerView::revealInFinder(const QUrl& url) {
    // The view may be made without a revealer, and only a local file has a path to show; in both
    // cases the menu entry does nothing.
    if (!revealer_ || !url.isLocalFile())
        return;
    // exists() follows a symbolic link to its target, so a link whose target is gone counts as
    // missing. The extra isSymLink() test below still lets such a link be shown, as the link
    // itself is there.
    const QString path = url.toLocalFile();
    // A file that is gone since the scan: nothing to show.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return;
    revealer_->reveal(path);
}

QAbstractButton* StorageAnalyzerView::rescanButton() const {
    return rescan_;
}

QAbstractButton* StorageAnalyzerView::startScanButton() const {
    return startScan_;
}

QString StorageAnalyzerView::progressCountText() const {
    return progressCount_->text();
}

QString StorageAnalyzerView::summaryText() const {
    return static_cast<SummaryRow*>(summary_)->left();
}

QString StorageAnalyzerView::summaryScannedText() const {
    return static_cast<SummaryRow*>(summary_)->right();
}

QWidget* StorageAnalyzerView::itemRow(int index) const {
    // An index out of range gives null instead of reading past the list.
    return index >= 0 && index < itemRows_.size() ? itemRows_[index] : nullptr;
}

QStringList StorageAnalyzerView::trashRowPaths() const {
    QStringList paths;
    for (const QWidget* w : trashRows_)
        paths << static_cast<const CacheGroupRow*>(w)->group().path;
    return paths;
}

bool StorageAnalyzerView::trashSectionShown() const {
    // isHidden() reports what setVisible was told. isVisible() would also be false whenever
    // another page is in front or the window is closed.
    return !heldHeader_->isHidden() || !heldPlate_->isHidden();
}

// Leaving rows are skipped, so the answer matches the scanner from the moment a clear is reported,
// not from the end of the animation.
QStringList StorageAnalyzerView::cacheRowPaths() const {
    QStringList paths;
    for (const QPointer<QWidget>& w : cacheRows_)
        if (auto* row = static_cast<CacheGroupRow*>(w.data()); row && !row->leaving)
            paths << row->group().path;
    return paths;
}

// Gives null for an unknown path and for a row that is already leaving, although its button still
// exists.
QAbstractButton* StorageAnalyzerView::clearButton(const QString& path) const {
    for (const QPointer<QWidget>& w : cacheRows_)
        if (auto* row = static_cast<CacheGroupRow*>(w.data());
            row && !row->leaving && row->group().path == path)
            return row->clearButton();
    return nullptr;
}

bool StorageAnalyzerView::cacheSectionShown() const {
    return !cachePlate_->isHidden();
}

void StorageAnalyzerView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Fills just the exposed part, which meets the promise of WA_OpaquePaintEvent. The transparent
    // pages above rely on this colour as their background.
    p.fillRect(event->rect(), resolveColor(*this, detail::windowBackground()));
}

}  // namespace velnor::ui
