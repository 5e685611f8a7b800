/*
 * Shows the latest insight as a card, or a placeholder while there is none. InsightSection listens
 * to the intelligence service and holds one of the two widgets at a time, replacing it only when
 * the insight or, without one, the thinking state differs from what is shown. The card builds its
 * texts once; after that only its severity and verdict colours and its age change, the age by a
 * timer that runs while the card is on screen. Theme changes recolour the current card in place.
 */
#include "features/detail/view/InsightSection.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "features/detail/view/DetailFrame.h"
#include "insights/IntelligenceService.h"
#include "kit/KitColors.h"
#include "kit/OnScreen.h"
#include "kit/Spinner.h"
#include "kit/SymbolView.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/RelativeDate.h"
#include "theme/ThemeService.h"

namespace velnor::ui::detail {

using insights::Insight;

namespace {

const QString kInsightTitle = QStringLiteral("AI INSIGHT");

// The spinner beside the title while an insight is being written: an arc from twelve o'clock.
Spinner::Look thinkingSpinner() {
    Spinner::Look look = Spinner::arc(12);
    look.lineWidth = 1.8;
    look.inset = 1.5;
    look.trackOpacity = 0.3;
    // Angles count anticlockwise from three o'clock, so 90 is the top and the negative span runs
    // clockwise. The arc ends at 90 - 100 = -10 degrees, just past three o'clock.
    look.startDegrees = 90;
    look.spanDegrees = -100;
    return look;
}

QVBoxLayout* tileColumn(SoftTile* tile) {
    auto* outer = new QVBoxLayout(tile);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(14);
    return outer;
}

// The "sparkles" symbol and the panel's title.
QHBoxLayout* panelHeader(QVBoxLayout* column, const ColorPair& accent, int spacing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(new SymbolView(QStringLiteral("sparkles"), tilefont::kCaption, accent), 0,
                   Qt::AlignVCenter);
    row->addWidget(new TileText(kInsightTitle, font::cardTitle(), secondaryLabelColor()), 0,
                   Qt::AlignVCenter);
    // The row is returned with the stretch already in it, so whatever a caller adds afterwards is
    // pushed to the right edge: the spinner, or the verdict and the age.
    row->addStretch(1);
    column->addLayout(row);
    return row;
}

// A symbol in a 14-point frame and a column of texts beside it, top-aligned.
QWidget* symbolRow(SymbolView* symbol, const QList<QWidget*>& texts) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    // The fixed frame gives symbols of different widths the same room, so the texts of all rows
    // start at the same x.
    symbol->setFrameWidth(14);
    h->addWidget(symbol, 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    for (QWidget* t : texts)
        v->addWidget(t);
    h->addLayout(v, 1);
    return row;
}

}  // namespace

// ---- Placeholder -----------------------------------------------------------------------------

InsightPlaceholder::InsightPlaceholder(bool thinking, const ColorPair& accent, QWidget* parent)
    : SoftTile(16, parent), thinking_(thinking) {
    // The thinking state is fixed for the life of the placeholder. When it changes, the section
    // makes a new one instead of updating this one.
    QVBoxLayout* column = tileColumn(this);
    QHBoxLayout* header = panelHeader(column, accent, 8);
    if (thinking)
        header->addWidget(new Spinner(thinkingSpinner()), 0, Qt::AlignVCenter);
    message_ = new TileText(message(thinking), font::subheadline(), secondaryLabelColor());
    column->addWidget(message_);
}

QString InsightPlaceholder::message(bool thinking) {
    return thinking ? QStringLiteral("Analyzing your system\u2026")
                    : QStringLiteral("Insights will appear here after the first analysis.");
}

QString InsightPlaceholder::message() const {
    return message_->text();
}

// ---- Card ------------------------------------------------------------------------------------

InsightCard::InsightCard(const Insight& insight, const ColorPair& accent, const IssueFilter& filter,
                         const DetailColors& colors, const platform::Clock& clock,
                         platform::Scheduler& scheduler, QWidget* parent)
    : SoftTile(16, parent),
      insight_(insight),
      visible_(detail::visibleIssues(insight, filter)),
      clock_(clock),
      scheduler_(scheduler) {
    QVBoxLayout* column = tileColumn(this);

    QHBoxLayout* header = panelHeader(column, accent, 6);
    verdict_ = new CapsuleBadge(font::caption2(QFont::DemiBold), 7, 2, 0.12);
    header->addWidget(verdict_, 0, Qt::AlignVCenter);
    age_ = new TileText({}, font::caption2(), tertiary());
    header->addWidget(age_, 0, Qt::AlignVCenter);

    column->addWidget(detailText(insight_.summary, font::subheadline(), primaryLabelColor()));

    // The divider belongs to the block below it, so an empty list adds neither. An insight with
    // three visible issues and no suggestions ends up with dividers_ at 1.
    if (!visible_.empty()) {
        column->addWidget(new TileDivider(Qt::Horizontal));
        ++dividers_;
        for (const Issue& issue : visible_) {
            // The symbol starts without a shape or colour. It is stored with its severity so that
            // setColors() can style it now and again after a theme change.
            auto* symbol = new SymbolView({}, tilefont::kCaption, {});
            severitySymbols_.append(qMakePair(symbol, issue.severity));
            column->addWidget(symbolRow(
                symbol,
                {detailText(issue.title, font::caption(QFont::DemiBold), primaryLabelColor()),
                 detailText(issue.detail, font::caption(), secondaryLabelColor())}));
        }
    }
    const QStringList suggestions = shownSuggestions(insight_);
    if (!suggestions.isEmpty()) {
        column->addWidget(new TileDivider(Qt::Horizontal));
        ++dividers_;
        for (const QString& suggestion : suggestions) {
            auto* symbol = new SymbolView(QStringLiteral("arrow.right.circle.fill"),
                                          tilefont::kCaption, accent, 0.7);
            column->addWidget(symbolRow(
                symbol, {detailText(suggestion, font::caption(), secondaryLabelColor())}));
        }
    }
    // Has to follow the loop over the issues, since it styles the symbols collected there.
    setColors(colors);

    watch_ = new OnScreenWatch(this);
    connect(watch_, &OnScreenWatch::onScreenChanged, this, &InsightCard::onScreenChanged);
    // The watch reports changes only, so the age is filled in once here and is not blank before
    // the first report.
    refreshAge();
}

InsightCard::~InsightCard() {
    // The watch would report the card hidden while it is half destroyed.
    delete watch_;
    // Comes after the watch is gone, so that no late report can start another timer once this one
    // is cancelled.
    scheduler_.cancel(ageTimer_);
}

void InsightCard::setColors(const DetailColors& colors) {
    const VerdictStyle style = verdictStyle(insight_.verdict, colors);
    verdict_->set(style.label, style.color);
    for (const auto& [symbol, severity] : severitySymbols_) {
        const SeverityStyle s = severityStyle(severity, colors);
        symbol->setSymbol(s.symbol);
        symbol->setColor(s.color);
    }
}

QString InsightCard::verdictLabel() const {
    return verdict_->text();
}

QString InsightCard::ageText() const {
    return age_->text();
}

int InsightCard::dividerCount() const {
    return dividers_;
}

void InsightCard::refreshAge() {
    // The relative text already reads "5 minutes ago".
    age_->setText(theme::relativeDateText(insight_.generatedAt, clock_));
}

// Keeps the age current while the card can be seen. Cancelling first means there is at most one
// pending timer, even if the card is reported on screen twice in a row.
void InsightCard::onScreenChanged(bool onScreen) {
    scheduler_.cancel(ageTimer_);
    ageTimer_ = 0;
    if (!onScreen)
        return;
    refreshAge();
    // A one-shot timer that renews itself by calling this method again with the current state. If
    // the card has left the screen by then, the chain ends until the next report.
    ageTimer_ = scheduler_.after(kAgeRefresh, this, [this] {
        // The timer has fired, so its id is cleared before the call below would try to cancel it.
        ageTimer_ = 0;
        onScreenChanged(watch_->isOnScreen());
    });
}

// ---- Section ---------------------------------------------------------------------------------

InsightSection::InsightSection(insights::IntelligenceService& intelligence,
                               theme::ThemeService& theme, const platform::Clock& clock,
                               platform::Scheduler& scheduler, const ColorPair& accentColor,
                               IssueFilter issueFilter, QWidget* parent)
    : QWidget(parent),
      intelligence_(intelligence),
      theme_(theme),
      clock_(clock),
      scheduler_(scheduler),
      accent_(accentColor),
      filter_(std::move(issueFilter)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&intelligence_, &insights::IntelligenceService::latestInsightChanged, this,
            &InsightSection::follow);
    connect(&intelligence_, &insights::IntelligenceService::isThinkingChanged, this,
            &InsightSection::follow);
    // The card pointer is null while the placeholder is shown, which has no severity or verdict
    // colours to update.
    auto recolor = [this] {
        if (card_)
            card_->setColors(DetailColors::from(&theme_));
    };
    connect(&theme_, &theme::ThemeService::activePresetIDChanged, this, recolor);
    connect(&theme_, &theme::ThemeService::customThemesChanged, this, recolor);
    // Shows the present state at once, as the service may not emit a signal for some time.
    follow();
}

// Both signals lead here and both values are read again, so the order in which they arrive does
// not matter.
void InsightSection::follow() {
    present(intelligence_.latestInsight(), intelligence_.isThinking());
}

void InsightSection::present(const std::optional<Insight>& insight, bool thinking) {
    if (insight) {
        // A new production leaves the shown insight as it is.
        if (card_ && card_->insight() == *insight)
            return;
    } else if (placeholder_ && placeholder_->isThinking() == thinking) {
        return;
    }
    QWidget* next = nullptr;
    if (insight) {
        card_ = new InsightCard(*insight, accent_, filter_, DetailColors::from(&theme_), clock_,
                                scheduler_);
        next = card_;
    } else {
        placeholder_ = new InsightPlaceholder(thinking, accent_);
        next = placeholder_;
    }
    // The old widget is still in the layout although its pointer may just have been overwritten,
    // so it is found through the layout. takeAt() passes on the item but leaves the widget alive,
    // hence the two separate deletions.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // deleteLater() acts only when control is back in the event loop. Hiding the widget
            // now keeps it from being seen together with its successor until then.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // Clears the pointer of the kind that is no longer shown. Otherwise the checks at the top and
    // the recolouring would reach a widget that is being deleted.
    if (insight)
        placeholder_ = nullptr;
    else
        card_ = nullptr;
    layout_->addWidget(next);
    // A child added to a parent that is already visible does not appear immediately by itself.
    next->show();
}

}  // namespace velnor::ui::detail
