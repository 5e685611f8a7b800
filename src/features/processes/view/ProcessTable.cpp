/*
 * Draws the process list as a header strip over a scrolling table and turns mouse input into
 * sorting, selection, hover and quit requests. Sort, selection and hover live in one shared
 * ProcessListState: the header and the view write to it, the delegate reads it while painting, and
 * ProcessTable copies its displayed processes into the model. ProcessTable also owns the column
 * layout and the per-frame values, and hands both to the delegate. Each paint refills the frame
 * values before any cell is drawn. After a change of rows call refresh(); after a change of
 * columns or width the layout must be rebuilt through relayout(), so that header and cells stay
 * aligned.
 */
#include "features/processes/view/ProcessTable.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "features/processes/model/ProcessCells.h"
#include "features/processes/view/AppIconCache.h"
#include "features/processes/view/AppIconView.h"
#include "features/processes/view/ProcessTableModel.h"
#include "kit/FigureText.h"
#include "kit/HardwareWidgets.h"
#include "kit/KitColors.h"
#include "kit/TextColors.h"
#include "platform/UserDefaults.h"
#include "platform/gui/Symbols.h"
#include "theme/Contrast.h"
#include "theme/ThemeService.h"

namespace velnor::screens {

namespace {

using ui::darkAppearance;
using ui::drawFigureText;
using ui::figureFont;
using ui::figureTextWidth;
using ui::resolveColor;
using ui::textColor;
using ui::textColorOnTint;
using ui::tintedSurface;

QFont headerFont() {
    return ui::hw::font::make(10, QFont::DemiBold, 0.4);
}

// A colour pair in the appearance the frame is painted in, at an extra opacity.
QColor resolved(bool dark, const theme::ColorPair& pair, double opacity = 1) {
    // The extra opacity multiplies the colour's own alpha, so 0.07 / 0.85 on a colour whose alpha
    // is 0.85 ends at 0.07.
    const theme::Color& c = pair.resolve(dark);
    return c.withAlpha(c.alpha * opacity).toQColor();
}

// Trailing leaves the switch and takes the last return, so every path returns a value without a
// default branch.
Qt::Alignment horizontal(ColumnAlignment a) {
    switch (a) {
        case ColumnAlignment::leading:
            return Qt::AlignLeft;
        case ColumnAlignment::center:
            return Qt::AlignHCenter;
        case ColumnAlignment::trailing:
            break;
    }
    return Qt::AlignRight;
}

// The x where content of `contentWidth` starts inside a slot.
int placed(ColumnAlignment a, const QRect& slot, int contentWidth) {
    // For a slot at x 100, 60 wide, content 20 wide starts at 100, 120 or 140. Content wider than
    // the slot starts left of it when centred or trailing (80 wide and trailing starts at 80), so
    // callers cut their content to the slot first.
    switch (a) {
        case ColumnAlignment::leading:
            return slot.x();
        case ColumnAlignment::center:
            return slot.x() + (slot.width() - contentWidth) / 2;
        case ColumnAlignment::trailing:
            break;
    }
    return slot.x() + slot.width() - contentWidth;
}

}  // namespace

// --- Header strip ---------------------------------------------------------------------------

ProcessTableHeader::ProcessTableHeader(ProcessListState& state, const theme::ThemeService& theme,
                                       QWidget* parent)
    : QWidget(parent), state_(state), theme_(theme) {
    // The extra pixel below the cells holds the separator line; cellRect and columnAtPoint leave
    // it out.
    setFixedHeight(ProcessTableLayout::kHeaderHeight + 1);
    // Qt no longer clears the background before a paint, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Keeps its own copy of the layout, so ProcessTable has to pass it again after each relayout. It
// hides QWidget::setLayout, which takes a QLayout pointer.
void ProcessTableHeader::setLayout(const ProcessTableLayout& layout) {
    layout_ = layout;
    update();
}

// The offset is the table's horizontal scroll position in pixels. It arrives from the scroll bar's
// valueChanged signal and from relayout().
void ProcessTableHeader::setOffset(int offset) {
    if (offset_ == offset)
        return;
    offset_ = offset;
    update();
}

// Table columns from 2 on are the chosen data columns, in order. With three chosen, columns 2, 3
// and 4 map to indexes 0, 1 and 2, while 5 is past the end and has no key.
std::optional<ProcessSortKey> ProcessTableHeader::keyAt(int tableColumn) const {
    if (tableColumn == ProcessTableLayout::kNameColumn)
        return ProcessSortKey::name;
    const int i = tableColumn - 2;
    if (i < 0 || i >= int(layout_.columns().size()))
        return std::nullopt;
    return sortKey(layout_.columns()[size_t(i)]);
}

// A column without a sort key never counts as active, so it gets no chevron.
bool ProcessTableHeader::isActive(int tableColumn) const {
    const auto key = keyAt(tableColumn);
    return key && *key == state_.sort().key;
}

// Uses the same shift by 2 as keyAt; a column that is neither the name nor a data column has an
// empty title.
QString ProcessTableHeader::titleAt(int tableColumn) const {
    if (tableColumn == ProcessTableLayout::kNameColumn)
        return QStringLiteral("PROCESS");
    const int i = tableColumn - 2;
    if (i < 0 || i >= int(layout_.columns().size()))
        return {};
    return title(layout_.columns()[size_t(i)]).toUpper();
}

// Turns table coordinates into strip coordinates: a slot at x 300 with the table scrolled by 120
// is drawn at 180.
QRect ProcessTableHeader::cellRect(int tableColumn) const {
    const auto s = layout_.slot(tableColumn);
    return QRect(s.x - offset_, 0, s.width, ProcessTableLayout::kHeaderHeight);
}

// The reverse of cellRect's shift: adding the offset turns a point on the strip into table
// coordinates. Points above the strip or on the separator give -1.
int ProcessTableHeader::columnAtPoint(QPoint p) const {
    if (p.y() < 0 || p.y() >= ProcessTableLayout::kHeaderHeight)
        return -1;
    return layout_.columnAt(p.x() + offset_);
}

void ProcessTableHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), resolveColor(*this, processWindowColor()));
    const QFont font = headerFont();
    const QFontMetrics fm(font);
    const QColor primary = resolveColor(*this, tablePrimaryColor());
    // The titles of the unsorted columns in the secondary grey's readable form on the strip.
    const QColor secondary = textColor(*this, tableSecondaryColor(), font, processWindowColor());
    // Starts at the name and stops before the quit column, so the quit column carries no title.
    for (int c = ProcessTableLayout::kNameColumn; c < layout_.quitColumn(); ++c) {
        const QRect slot = cellRect(c);
        const bool active = isActive(c);
        const ColumnAlignment align = c == ProcessTableLayout::kNameColumn
                                          ? ColumnAlignment::leading
                                          : alignment(layout_.columns()[size_t(c - 2)]);
        // The sorted column keeps 11 pixels for its chevron, a gap of 3 and a glyph of 8. In a
        // slot 60 wide its title is cut to 49.
        const int chevron = active ? 3 + 8 : 0;
        const QString text = fm.elidedText(titleAt(c), Qt::ElideRight, slot.width() - chevron);
        const int textWidth = fm.horizontalAdvance(text);
        // Title and chevron are placed as one block, so in a trailing column the chevron, not the
        // text, ends at the slot's right edge.
        const int x = placed(align, slot, textWidth + chevron);
        p.setFont(font);
        p.setPen(active ? primary : secondary);
        p.drawText(QRect(x, 0, textWidth + 1, slot.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text);
        if (active) {
            const QRectF glyph(x + textWidth + 3, slot.height() / 2.0 - 4, 8, 8);
            platform::Symbols::paint(p, glyph,
                                     state_.sort().ascending ? QStringLiteral("chevron.up")
                                                             : QStringLiteral("chevron.down"),
                                     secondary);
        }
    }
    // The separator is half a pixel high; without antialiasing it could not be drawn as a partly
    // covered, fainter line.
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, ProcessTableLayout::kHeaderHeight, width(), 0.5),
               resolveColor(*this, tablePrimaryColor(), 0.08 / 0.85));
}

// A press only remembers its column; the release decides whether it was a click. A press with
// another button stores -1 and so drops a pending one.
void ProcessTableHeader::mousePressEvent(QMouseEvent* event) {
    pressedColumn_ =
        event->button() == Qt::LeftButton ? columnAtPoint(event->position().toPoint()) : -1;
}

void ProcessTableHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a click of its own.
    mousePressEvent(event);
}

void ProcessTableHeader::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = pressedColumn_;
    // Cleared before any check, so a release that fails them leaves no old press behind for the
    // next one.
    pressedColumn_ = -1;
    if (event->button() != Qt::LeftButton || pressed < 0 ||
        columnAtPoint(event->position().toPoint()) != pressed)
        return;
    const auto key = keyAt(pressed);
    if (!key)
        return;
    // Only the key is passed; the direction is the state's business. The state must change before
    // sortChanged goes out, because ProcessTable answers by reading the displayed processes again.
    state_.setSort(*key);
    update();
    emit sortChanged();
}

// --- Rows -------------------------------------------------------------------------------------

ProcessRowDelegate::ProcessRowDelegate(const ProcessListState& state,
                                       const theme::ThemeService& theme, AppIconCache& icons,
                                       const ProcessTableFrame& frame,
                                       const ProcessTableLayout& layout, QWidget& view)
    : QStyledItemDelegate(&view),
      view_(view),
      state_(state),
      theme_(theme),
      icons_(icons),
      frame_(frame),
      layout_(layout),
      nameFont_(ui::hw::font::make(13, QFont::Medium)),
      markFont_(ui::hw::font::make(9, QFont::DemiBold, 0.3)),
      // Numbers in equal-width digits: a changing value never shifts its neighbours.
      valueFont_(figureFont(ui::hw::font::make(12, QFont::Normal))),
      percentFont_(figureFont(ui::hw::font::make(12, QFont::DemiBold))),
      badgeFont_(ui::hw::font::make(10, QFont::DemiBold)),
      pathFont_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
    // The size is set in pixels, so it replaces the size that the system's fixed font brings
    // along.
    pathFont_.setPixelSize(10);
}

QSize ProcessRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return QSize(layout_.cell(index.column()).width, ProcessTableLayout::kRowHeight);
}

void ProcessRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // The cast is unchecked: the view must hold a ProcessTableModel directly, and a proxy model in
    // between would break it.
    const auto* model = static_cast<const ProcessTableModel*>(index.model());
    if (index.row() >= model->rowCount())
        return;
    const engine::ProcessRecord& r = model->record(index.row());
    const bool selected = state_.selectedPIDs().contains(r.pid);
    const bool hovered = state_.hoveredID() == r.pid;
    // The odd row indexes, that is the second, fourth and so on, get the stripe.
    const theme::ColorPair background =
        rowBackground(selected, hovered, index.row() % 2 == 1, theme_);
    const QColor fill = resolved(frame_.dark, background);
    // A fully transparent background needs no fill, since ProcessTableView::paintEvent has already
    // laid down the window colour.
    if (fill.alpha() > 0)
        painter->fillRect(option.rect, fill);
    // Status texts and badges read on the row as it is drawn: striped, hovered or selected.
    const theme::ColorPair row = tintedSurface(background, 1, processWindowColor());

    const int column = index.column();
    const auto cell = layout_.cell(column);
    const auto s = layout_.slot(column);
    // The cell is the whole column and the slot is the part that content may use. Only their
    // distance is added, because option.rect is already scrolled: with a cell at 200, a slot at
    // 206 and option.rect at 80, the slot starts at 86.
    const QRect slot(option.rect.x() + (s.x - cell.x), option.rect.y(), s.width,
                     option.rect.height());
    if (column == ProcessTableLayout::kIconColumn) {
        const QRectF frame(slot.x(), slot.center().y() - 11.5, 24, 24);
        appicon::paint(view_, *painter, frame, icons_, theme_, r.executablePath, r.sandboxAppID,
                       r.ownedByCurrentUser);
    } else if (column == ProcessTableLayout::kNameColumn) {
        paintName(*painter, slot, r, row);
    } else if (column == model->quitColumn()) {
        paintQuit(*painter, slot, r, hovered);
    } else if (const auto c = model->columnAt(column)) {
        if (*c == ProcessColumn::cpu)
            paintCpu(*painter, slot, r, row);
        else
            paintValue(*painter, slot, *c, r, row);
    }
}

void ProcessRowDelegate::paintName(QPainter& p, const QRect& slot, const engine::ProcessRecord& r,
                                   const theme::ColorPair& row) const {
    const QFontMetrics nameMetrics(nameFont_);
    const QFontMetrics markMetrics(markFont_);
    const bool mark = !r.ownedByCurrentUser;
    // Processes of other users get a second line, one pixel below the name. The block is centred
    // as a whole: a name 16 high and a mark 11 high make 28, which starts 6 down in a row 40 high.
    const int height = nameMetrics.height() + (mark ? 1 + markMetrics.height() : 0);
    int top = slot.y() + (slot.height() - height) / 2;
    p.setFont(nameFont_);
    p.setPen(resolved(frame_.dark, tablePrimaryColor()));
    const QString name = nameMetrics.elidedText(singleLine(r.name), Qt::ElideRight, slot.width());
    p.drawText(QRect(slot.x(), top, slot.width(), nameMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!mark)
        return;
    top += nameMetrics.height() + 1;
    p.setFont(markFont_);
    p.setPen(textColor(view_, tableSecondaryColor(), markFont_, row));
    p.drawText(QRect(slot.x(), top, slot.width(), markMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SYSTEM"));
}

void ProcessRowDelegate::paintValue(QPainter& p, const QRect& slot, ProcessColumn column,
                                    const engine::ProcessRecord& r,
                                    const theme::ColorPair& row) const {
    // Text, colour, font and badge are all decided by cellContent; this method only measures, cuts
    // and draws.
    const CellContent content = cellContent(column, r, theme_, frame_.units);
    const QFont& font = content.font == CellFont::badge  ? badgeFont_
                        : content.font == CellFont::path ? pathFont_
                                                         : valueFont_;
    const QFontMetrics fm(font);
    p.setFont(font);
    if (!content.badge) {
        // A path is cut in the middle, so both its start and the file name at its end stay
        // visible.
        const Qt::TextElideMode elide =
            content.font == CellFont::path ? Qt::ElideMiddle : Qt::ElideRight;
        // Status colours in their readable text form.
        p.setPen(textColor(view_, content.color, font, row));
        // Measured with figureTextWidth because drawFigureText draws it; the plain font metrics
        // come in only once the text is too wide and has to be cut.
        const QString shown = figureTextWidth(content.text, font) <= slot.width()
                                  ? content.text
                                  : fm.elidedText(content.text, elide, slot.width());
        drawFigureText(p, QRectF(slot), horizontal(alignment(column)) | Qt::AlignVCenter, shown);
        return;
    }
    // The padding on both sides is taken off first, so the finished badge still fits the slot.
    const QString text =
        fm.elidedText(content.text, Qt::ElideRight, slot.width() - 2 * content.badgePadding);
    const int textWidth = fm.horizontalAdvance(text);
    // Text 30 wide with a padding of 6 gives a badge 42 wide. A radius of half the height then
    // rounds its ends fully.
    const int w = textWidth + 2 * content.badgePadding;
    const int h = fm.height() + 4;
    const QRectF badge(placed(alignment(column), slot, w), slot.y() + (slot.height() - h) / 2.0, w,
                       h);
    // The painter is shared by all cells, so brush, pen and antialiasing are put back before the
    // text is drawn.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(resolved(frame_.dark, content.color, content.badgeOpacity));
    p.drawRoundedRect(badge, h / 2.0, h / 2.0);
    p.restore();
    // The word reads on its badge as the badge lies on the row.
    p.setPen(textColorOnTint(view_, content.color, content.color, content.badgeOpacity, font, row));
    p.drawText(badge, Qt::AlignCenter, text);
}

void ProcessRowDelegate::paintCpu(QPainter& p, const QRect& slot, const engine::ProcessRecord& r,
                                  const theme::ColorPair& row) const {
    const QString text = cpuPercentText(r.cpuPercent, frame_.processorCount);
    // The figure's room is that of the widest value the machine can show (every processor busy),
    // digits all as wide: the bar stays put when a figure gains or loses a digit, and the
    // figures end on one line.
    const QString widest = cpuPercentText(1, frame_.processorCount);
    // Taking the larger of the two widths also covers a figure that comes out wider than the
    // expected widest one. Rounding up keeps the last digit from being clipped.
    const int textWidth = int(std::ceil(
        std::max(figureTextWidth(text, percentFont_), figureTextWidth(widest, percentFont_))));
    const int contentWidth = int(kCpuBarWidth) + 8 + textWidth;
    // Limited to the slot's width, so content that is too wide starts at the slot's left edge
    // instead of running over the column before it.
    const int x = placed(ColumnAlignment::trailing, slot, std::min(contentWidth, slot.width()));
    const theme::ColorPair cpuColor = cpuBarColor(r.cpuPercent, theme_);
    const QColor color = resolved(frame_.dark, cpuColor);
    const double barY = slot.y() + (slot.height() - 4) / 2.0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(resolved(frame_.dark, tablePrimaryColor(), 0.07 / 0.85));
    // The faint track always has the full width; the coloured part is drawn over it from the same
    // left edge.
    p.drawRoundedRect(QRectF(x, barY, kCpuBarWidth, 4), 2, 2);
    // The bar is scaled with the frame's busiest process, so its length compares rows with each
    // other while the figure gives the actual load.
    const double w = cpuBarWidth(r.cpuPercent, frame_.busiest);
    if (w > 0) {
        p.setBrush(color);
        // The horizontal radius shrinks with a very short bar: one that is 1 wide gets 0.5 instead
        // of 2.
        p.drawRoundedRect(QRectF(x, barY, w, 4), std::min(2.0, w / 2), 2);
    }
    p.restore();
    p.setFont(percentFont_);
    // The bar keeps the colour; the figure takes its readable form.
    p.setPen(textColor(view_, cpuColor, percentFont_, row));
    drawFigureText(p, QRectF(x + int(kCpuBarWidth) + 8, slot.y(), textWidth + 1, slot.height()),
                   Qt::AlignRight | Qt::AlignVCenter, text);
}

// The symbol is also drawn for processes of other users, only fainter; a click on it ends in
// ProcessTable, which passes on only the user's own.
void ProcessRowDelegate::paintQuit(QPainter& p, const QRect& slot, const engine::ProcessRecord& r,
                                   bool hovered) const {
    const bool owned = r.ownedByCurrentUser;
    const QColor color = owned ? resolved(frame_.dark, theme::redColor(), 0.6)
                               : resolved(frame_.dark, tableSecondaryColor(), 0.25);
    p.save();
    // This multiplies with the colour's opacity: an own process has 0.6 * 0.55 = 0.33 at rest and
    // 0.6 when hovered, another user's 0.25 * 0.4 = 0.1 and 0.25.
    p.setOpacity(hovered ? 1.0 : owned ? 0.55 : 0.4);
    const QRectF glyph(slot.x() + (slot.width() - 15) / 2.0, slot.y() + (slot.height() - 15) / 2.0,
                       15, 15);
    platform::Symbols::paint(p, glyph, QStringLiteral("xmark.circle.fill"), color);
    p.restore();
}

// --- View -------------------------------------------------------------------------------------

namespace {

// The square where the scroll bars meet, in the screen's window colour.
class CornerFill final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ui::resolveColor(*this, processWindowColor()));
    }
};

}  // namespace

ProcessTableView::ProcessTableView(ProcessListState& state, QWidget* parent)
    : QTableView(parent), state_(state) {
    setShowGrid(false);
    // Qt's own selection stays off because the selected processes are kept by PID in the state and
    // painted by the delegate.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolling by pixel makes the bar's value a pixel distance, which the header subtracts
    // directly. Scrolling by item would count columns instead.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Lowers the style's minimum section size, which could otherwise make narrow columns wider
    // than the layout says and shift them against the header.
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(ProcessTableLayout::kRowHeight);
    verticalScrollBar()->setSingleStep(ProcessTableLayout::kRowHeight / 2);
    // The bar's room is always kept: one that came and went would move every column.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Where the two bars meet: the window's colour, not the style's bare square.
    setCornerWidget(new CornerFill(this));
    // Without tracking, move events arrive only while a button is held, and rows would not react
    // to hovering.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Qt does not clear the viewport either, so paintEvent must fill the exposed area before the
    // cells are drawn.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

// Gives -1 below the last row, which the mouse handlers take as the empty area.
int ProcessTableView::rowAtPoint(QPoint p) const {
    return rowAt(p.y());
}

void ProcessTableView::paintEvent(QPaintEvent* event) {
    // Runs once before the cells, so that every cell of this paint uses the same scale, units and
    // appearance.
    if (prepareFrame)
        prepareFrame();
    {
        // This painter has to be gone before the base class opens its own, since a widget takes
        // only one active painter at a time; the braces end it.
        QPainter p(viewport());
        p.fillRect(event->rect(), resolveColor(*this, processWindowColor()));
    }
    QTableView::paintEvent(event);
}

void ProcessTableView::press(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    // pressedRow_ has three kinds of value: -2 for no press, -1 for a press on the empty area, and
    // 0 or more for a row.
    pressedRow_ = rowAtPoint(pos);
    pressedColumn_ = columnAt(pos.x());
    event->accept();
}

void ProcessTableView::mousePressEvent(QMouseEvent* event) {
    press(event);
}

void ProcessTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a click of its own: two clicks select, then clear.
    press(event);
}

void ProcessTableView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || pressedRow_ == -2)
        return;
    const int row = pressedRow_;
    const int pressedColumn = pressedColumn_;
    pressedRow_ = -2;
    pressedColumn_ = -1;
    const QPoint pos = event->position().toPoint();
    // A release on another row is no click. Moving from a row to the empty area, or back, is none
    // either.
    if (rowAtPoint(pos) != row)
        return;
    if (row < 0) {
        emit emptyAreaClicked();
        return;
    }
    auto* m = static_cast<ProcessTableModel*>(model());
    const int quit = m->quitColumn();
    // The column of the press decides. Pressing the quit symbol and letting go elsewhere in the
    // row does nothing, while pressing another cell and letting go on the symbol selects the row.
    if (pressedColumn == quit) {
        if (columnAt(pos.x()) == quit)
            emit quitClicked(row);
        return;
    }
    // The state is given the PID, not the row number, so the selection stays with its process when
    // the rows are sorted anew.
    state_.handleRowClick(m->record(row).pid);
    viewport()->update();
    emit rowClicked();
}

void ProcessTableView::mouseMoveEvent(QMouseEvent* event) {
    // The position is kept, so refreshHover can find the row under a resting pointer again after
    // the rows have changed.
    pointer_ = event->position().toPoint();
    refreshHover();
}

bool ProcessTableView::viewportEvent(QEvent* event) {
    // Forgetting the pointer matters as much as clearing the hover: otherwise the next refresh
    // would mark a row again with the mouse gone.
    if (event->type() == QEvent::Leave) {
        pointer_.reset();
        setHovered(std::nullopt);
    }
    return QTableView::viewportEvent(event);
}

void ProcessTableView::refreshHover() {
    if (!pointer_) {
        return;
    }
    const int row = rowAtPoint(*pointer_);
    auto* m = static_cast<ProcessTableModel*>(model());
    if (row < 0 || !m)
        setHovered(std::nullopt);
    else
        setHovered(m->record(row).pid);
}

// Ends the old hover before starting the new one, then repaints just the two rows concerned. An
// unchanged PID returns early, so moving within a row costs no repaint.
void ProcessTableView::setHovered(std::optional<int32_t> pid) {
    const std::optional<int32_t> old = state_.hoveredID();
    if (old == pid)
        return;
    if (old)
        state_.handleRowHover(false, *old);
    if (pid)
        state_.handleRowHover(true, *pid);
    if (old)
        updateRowOf(*old);
    if (pid)
        updateRowOf(*pid);
}

void ProcessTableView::updateRowOf(int32_t pid) {
    auto* m = static_cast<ProcessTableModel*>(model());
    // A process that has left the list has no row any more and needs no repaint.
    const int row = m ? m->rowOf(pid) : -1;
    if (row < 0)
        return;
    viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

// --- Table ------------------------------------------------------------------------------------

ProcessTable::ProcessTable(ProcessListState& state, Samples samples, ProcessColumnChoice& columns,
                           const theme::ThemeService& theme, AppIconCache& icons,
                           std::function<int()> processorCount, QWidget* parent)
    : QWidget(parent),
      state_(state),
      samples_(std::move(samples)),
      columns_(columns),
      theme_(theme),
      processorCount_(std::move(processorCount)) {
    model_ = new ProcessTableModel(this);
    model_->setByteUnits([this] { return ui::byteUnits(*this); });
    model_->setProcessorCount([this] { return processorCount_ ? processorCount_() : 1; });
    model_->setColumns(columns_.visibleColumns());
    header_ = new ProcessTableHeader(state_, theme_, this);
    view_ = new ProcessTableView(state_, this);
    // The delegate is given this table's own frame_ and layout_, which prepareFrame and relayout
    // refill in place.
    delegate_ = new ProcessRowDelegate(state_, theme_, icons, frame_, layout_, *this);
    view_->setItemDelegate(delegate_);
    view_->setModel(model_);
    view_->prepareFrame = [this] { prepareFrame(); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(view_, 1);

    // The viewport can change size without the table doing so, for instance when the horizontal
    // scroll bar appears; eventFilter watches for that.
    view_->viewport()->installEventFilter(this);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, header_,
            &ProcessTableHeader::setOffset);
    connect(header_, &ProcessTableHeader::sortChanged, this, [this] {
        // The rows are put in the new order first, so listeners to sortChanged find the table
        // already sorted.
        refresh();
        emit sortChanged();
    });
    connect(view_, &ProcessTableView::rowClicked, this, [this] {
        header_->update();
        emit selectionChanged();
    });
    connect(view_, &ProcessTableView::emptyAreaClicked, this, &ProcessTable::emptyAreaClicked);
    connect(view_, &ProcessTableView::quitClicked, this, [this](int row) {
        if (row < 0 || row >= model_->rowCount())
            return;
        // A copy rather than a reference into the model, so the record stays valid even if a
        // listener refreshes the rows meanwhile.
        const engine::ProcessRecord record = model_->record(row);
        if (record.ownedByCurrentUser)
            emit quitRequested(record);
    });
    connect(&columns_.defaults(), &platform::UserDefaults::valueChanged, this,
            [this](const QString& key) {
                // The signal reports every changed setting; only the column choice concerns the
                // table.
                if (key == kProcessColumnsKey)
                    refreshColumns();
            });
    // Colours are looked up while painting, so a theme change needs a repaint but no new layout or
    // rows.
    auto repaint = [this] {
        header_->update();
        view_->viewport()->update();
    };
    connect(&theme_, &theme::ThemeService::activePresetIDChanged, this, repaint);
    connect(&theme_, &theme::ThemeService::customThemesChanged, this, repaint);

    relayout();
    refresh();
}

ProcessTable::~ProcessTable() = default;

void ProcessTable::prepareFrame() {
    const auto& sample = samples_();
    // Takes the first sample as the busiest, so samples_() must deliver its processes with the
    // highest CPU load first. The displayed order plays no part, and an empty sample gives 0.
    frame_.busiest = sample.empty() ? 0 : sample.front().cpuPercent;
    // At least 1, even if the callback is empty or reports 0.
    frame_.processorCount = std::max(processorCount_ ? processorCount_() : 1, 1);
    frame_.units = ui::byteUnits(*this);
    frame_.dark = darkAppearance(*this);
}

void ProcessTable::refresh() {
    model_->setRows(state_.displayedProcesses());
    // The new rows may have put another process under a resting pointer. This must follow setRows,
    // as it looks up the PID by row.
    view_->refreshHover();
    header_->update();
}

void ProcessTable::refreshColumns() {
    // The model comes first, because relayout reads the columns back from it.
    model_->setColumns(columns_.visibleColumns());
    relayout();
}

void ProcessTable::relayout() {
    // Measured on the viewport, not the table, so the width of the vertical scroll bar is already
    // left out.
    layout_ = ProcessTableLayout(model_->columns(), view_->viewport()->width());
    for (int c = 0; c < layout_.columnCount(); ++c)
        view_->setColumnWidth(c, layout_.cell(c).width);
    header_->setLayout(layout_);
    // New column widths can change the scroll range and with it the position, so the header takes
    // the current value after the widths are set.
    header_->setOffset(view_->horizontalScrollBar()->value());
    view_->viewport()->update();
}

void ProcessTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool ProcessTable::eventFilter(QObject* watched, QEvent* event) {
    // Relayouts only when the new width would give another total. A horizontal scroll bar that
    // comes or goes changes just the height, so the resize it causes does not start another round.
    if (watched == view_->viewport() && event->type() == QEvent::Resize &&
        layout_.totalWidth() !=
            ProcessTableLayout(model_->columns(), view_->viewport()->width()).totalWidth())
        relayout();
    return QWidget::eventFilter(watched, event);
}

void ProcessTable::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    relayout();
}

// The result is in this widget's coordinates and empty for an unknown PID. A row scrolled out of
// view still gives a rectangle, which then lies outside the visible part.
QRect ProcessTable::rowRect(int32_t pid) const {
    const int row = model_->rowOf(pid);
    if (row < 0)
        return {};
    const QPoint origin = view_->viewport()->mapTo(this, QPoint(0, 0));
    return QRect(origin.x(), origin.y() + view_->rowViewportPosition(row),
                 view_->viewport()->width(), view_->rowHeight(row));
}

// As with rowRect, the viewport's origin is added, because visualRect counts from the viewport and
// the header lies above it.
QRect ProcessTable::cellRect(int32_t pid, int tableColumn) const {
    const int row = model_->rowOf(pid);
    if (row < 0)
        return {};
    const QRect r = view_->visualRect(model_->index(row, tableColumn));
    return r.translated(view_->viewport()->mapTo(this, QPoint(0, 0)));
}

}  // namespace velnor::screens
