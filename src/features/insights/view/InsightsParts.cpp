/*
 * Builds the pieces the Insights cards are made of: fonts, symbols, a filled button, a padded card
 * base, and the placeholder, thinking, empty and score cards. Constructors create the child
 * widgets and stack them in the card's body layout, and later updates push new text and colours
 * into those same children. The takeaway rows of the score card are the exception: setHero deletes
 * and rebuilds them, but only when their content or the accent has changed. Hand-painted widgets
 * keep colour pairs and resolve them in paintEvent, so a repaint is enough to pick up a new
 * appearance.
 */
#include "features/insights/view/InsightsParts.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

#include "kit/CapsuleText.h"
#include "kit/ControlAccent.h"
#include "kit/FigureText.h"
#include "kit/HardwareWidgets.h"
#include "kit/KitColors.h"
#include "kit/RollingFigure.h"
#include "kit/Spinner.h"
#include "kit/TextColors.h"
#include "platform/gui/Symbols.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

namespace velnor::ui {

QFont insightsFont(double pixels, QFont::Weight weight, bool rounded) {
    QFont f;
    // Qt takes whole pixels here, so fractions round to the nearest: 12.4 gives 12 and 12.5 gives
    // 13.
    f.setPixelSize(int(std::lround(pixels)));
    f.setWeight(weight);
    // The desktop has no rounded system face; the figures keep the interface font.
    (void)rounded;
    return f;
}

theme::ColorPair tertiaryLabelColor() {
    // Both colours carry the same 0.3 alpha, so the text stays equally faint whichever one is
    // resolved.
    return theme::ColorPair(theme::kBlack.withAlpha(0.3), theme::kWhite.withAlpha(0.3));
}

// --- Symbols -------------------------------------------------------------------------------------

SymbolView* symbolGlyph(const QString& name, double pixels, const theme::ColorPair& color,
                        QWidget* parent) {
    auto* view = new SymbolView(name, pixels, color, 1, parent);
    // The frame rounds up so the symbol is never squeezed: 11 pixels gives 13.2 and so a side of
    // 14, 12 pixels gives 14.4 and so 15.
    const int side = int(std::ceil(pixels * 1.2));
    view->setFrame(QSize(side, side));
    return view;
}

// --- ProminentButton -----------------------------------------------------------------------------

ProminentButton::ProminentButton(const QString& symbol, const QString& text,
                                 const theme::ColorPair& accent, QWidget* parent)
    : HoverButton(parent), symbol_(symbol), accent_(accent) {
    // The label and the font live in the base button, and sizeHint and paintEvent both read them
    // from there. The fixed size policy below makes a layout use exactly what sizeHint returns.
    setText(text);
    setAccessibleName(text);
    setFont(insightsFont(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ProminentButton::setAccent(const theme::ColorPair& accent) {
    // An unchanged accent returns early, because callers pass the accent again on every refresh
    // and would otherwise cause a repaint each time.
    if (accent_ == accent)
        return;
    accent_ = accent;
    update();
}

QSize ProminentButton::sizeHint() const {
    const QFontMetrics fm(font());
    // A 14 pixel symbol, a 6 pixel gap, the label, and 14 pixels of padding at each end. A label
    // 80 pixels wide gives 128 by 30. The 14 and the 6 must match the ones in paintEvent, or the
    // content drifts out of its padding.
    return QSize(fm.horizontalAdvance(text()) + 14 + 6 + 28, 30);
}

void ProminentButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // White text reads on the fill, in each state.
    const QColor fill =
        fillForWhiteText(resolveColor(*this, accent_), font(), fillState(isDown(), isHovered()));
    // The half-pixel inset keeps the antialiased edge of the rounded shape inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, 7, 7);
    if (hasFocus())
        paintFocusRing(p, r.adjusted(1, 1, -1, -1), 6, *this);
    const QFontMetricsF fm(font());
    const double textWidth = fm.horizontalAdvance(text());
    // Symbol and label are centred as one group. At 128 wide with an 80 pixel label the group is
    // 100, so the symbol starts at 14 and the label at 34.
    const double total = 14 + 6 + textWidth;
    double x = (width() - total) / 2;
    platform::Symbols::paint(p, QRectF(x, (height() - 14) / 2, 14, 14), symbol_, Qt::white);
    x += 20;
    p.setPen(Qt::white);
    p.setFont(font());
    // The extra pixel of width leaves room for fractional text metrics, so the last glyph is not
    // cut off.
    p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- Cards ---------------------------------------------------------------------------------------

InsightsCard::InsightsCard(double radius, int padding, int spacing, QWidget* parent)
    : SoftTile(radius, parent) {
    // The layout has to exist before setPadding runs, since that method writes to body_.
    body_ = new QVBoxLayout(this);
    body_->setSpacing(spacing);
    setPadding(padding);
}

void InsightsCard::setPadding(int padding) {
    // Two margins add up here: the widget's own contents margins keep the layout out of the shadow
    // room, and the layout's margins add the padding inside the visible tile. Setting only one of
    // them would put content on the shadow or against the tile's edge.
    const QMargins m = shadowMargins();
    body_->setContentsMargins(padding, padding, padding, padding);
    setContentsMargins(m);
}

void InsightsCard::setSpacing(int spacing) {
    body_->setSpacing(spacing);
}

SectionPlaceholderCard::SectionPlaceholderCard(const QString& title, QWidget* parent)
    : InsightsCard(14, 14, 10, parent) {
    title_ = new WrappingText({}, insightsFont(15, QFont::DemiBold), primaryLabelColor(), this);
    title_->setText(title);
    body()->addWidget(title_);
    // The stretch takes the spare height, so the title stays at the top when the card is made
    // taller.
    body()->addStretch(1);
    setAccessibleName(title);
    // This minimum covers the whole widget, shadow margins included, so the visible tile can be
    // lower than 120.
    setMinimumHeight(120);
}

QString SectionPlaceholderCard::title() const {
    return title_->text();
}

ThinkingCard::ThinkingCard(QWidget* parent) : InsightsCard(16, 48, 16, parent) {
    // The large size of the kit's spinner.
    auto* indicator = new Spinner(Spinner::spokes(32), this);
    // The spinner shows no text, so it needs a name of its own for assistive tools.
    indicator->setAccessibleName(QStringLiteral("Analyzing"));
    body()->addWidget(indicator, 0, Qt::AlignHCenter);
    auto* headline =
        new WrappingText({}, insightsFont(13, QFont::DemiBold), primaryLabelColor(), this);
    headline->setText(QStringLiteral("Analyzing your device…"));
    headline->setAlignment(Qt::AlignHCenter);
    body()->addWidget(headline);
    auto* note = new WrappingText({}, insightsFont(12), secondaryLabelColor(), this);
    note->setText(QStringLiteral("Running on-device intelligence. No data leaves your device."));
    note->setAlignment(Qt::AlignHCenter);
    body()->addWidget(note);
}

EmptyInsightsCard::EmptyInsightsCard(const theme::ThemeService& theme,
                                     std::function<void()> runAnalysis, QWidget* parent)
    : InsightsCard(16, 48, 16, parent), theme_(theme) {
    auto* sparkles =
        hw::symbolView(QStringLiteral("sparkles"), 48, {}, &theme, QSize(56, 56), this);
    hw::fillWithBackgroundGradient(sparkles, &theme);
    // Kept only so that refreshColors can repaint it. The theme is held by reference as well, so
    // the service must outlive this card.
    sparkles_ = sparkles;
    body()->addWidget(sparkles_, 0, Qt::AlignHCenter);
    auto* title =
        new WrappingText({}, insightsFont(20, QFont::DemiBold), primaryLabelColor(), this);
    title->setText(QStringLiteral("Device Health Insights"));
    title->setAlignment(Qt::AlignHCenter);
    body()->addWidget(title);
    auto* note = new WrappingText({}, insightsFont(12), secondaryLabelColor(), this);
    note->setText(QStringLiteral(
        "Velnor analyzes your device automatically — your first insight is moments away."));
    note->setAlignment(Qt::AlignHCenter);
    body()->addWidget(note);
    run_ = new ProminentButton(QStringLiteral("play.fill"), QStringLiteral("Run Analysis"),
                               theme.accent(), this);
    // The callback is moved into the connection and lives as long as it does. An empty function is
    // allowed, in which case a click does nothing.
    connect(run_, &QAbstractButton::clicked, this, [runAnalysis = std::move(runAnalysis)] {
        if (runAnalysis)
            runAnalysis();
    });
    body()->addWidget(run_, 0, Qt::AlignHCenter);
}

void EmptyInsightsCard::refreshColors() {
    // The button keeps its own copy of the accent and must be handed the new one, while the
    // sparkles were given the theme itself and are just repainted.
    run_->setAccent(theme_.accent());
    sparkles_->update();
}

// --- Score card ----------------------------------------------------------------------------------

DeltaChip::DeltaChip(QWidget* parent) : QWidget(parent) {
    setFont(figureFont(insightsFont(11, QFont::DemiBold)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DeltaChip::setChip(const QString& text, const theme::ColorPair& color, bool visible) {
    // Visibility is part of the comparison, because a chip can be hidden or shown again with its
    // text and colour unchanged.
    if (text_ == text && color_ == color && shown_ == visible)
        return;
    text_ = text;
    color_ = color;
    shown_ = visible;
    // A hidden chip still occupies its place but must not be read out, so its name is cleared
    // while text_ keeps the value.
    setAccessibleName(visible ? text : QString());
    // sizeHint depends on the text, so the layout has to ask again before the repaint is of use.
    updateGeometry();
    update();
}

QSize DeltaChip::sizeHint() const {
    const QFontMetrics fm(font());
    // Laid out even while hidden, as wide as its text.
    const double text = figureTextWidth(text_.isEmpty() ? QStringLiteral("↑ 0%") : text_, font());
    return QSize(int(std::ceil(text)) + 12, fm.height() + 4);
}

void DeltaChip::paintEvent(QPaintEvent*) {
    // shown_ is separate from the widget's own visibility: the widget stays in the layout and
    // merely paints nothing.
    if (!shown_)
        return;
    QPainter p(this);
    paintTintedCapsule(p, *this, QRectF(rect()), color_, 0.12, font(), text_);
}

namespace {

// Only the thickness is fixed here. The length comes from the layout, or from a fixed height set
// later, as the score card does for its vertical line.
class Divider final : public QWidget {
public:
    explicit Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), resolveColor(*this, primaryLabelColor(), 0.12));
    }
};

// One takeaway: its symbol in a 14-point column, then up to two lines of text.
QWidget* takeawayRow(const screens::Takeaway& takeaway, const theme::ThemeService& theme,
                     QWidget* parent) {
    // The colour of the icon is taken from the theme once, when the row is built. That is why
    // setHero compares the accent as well as the lines before it keeps old rows.
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(7);
    auto* iconColumn = new QVBoxLayout;
    // One pixel on top lowers the icon towards the first line of text, and the stretch below keeps
    // it there when the text wraps to a second line.
    iconColumn->setContentsMargins(0, 1, 0, 0);
    iconColumn->setSpacing(0);
    auto* icon = symbolGlyph(takeaway.icon, 11, screens::takeawayColor(takeaway.tone, theme), row);
    icon->setFixedSize(14, 14);
    iconColumn->addWidget(icon);
    iconColumn->addStretch(1);
    h->addLayout(iconColumn);
    auto* text = new WrappingText({}, insightsFont(12), primaryLabelColor(), row);
    text->setMaxLines(2);
    text->setText(takeaway.text);
    h->addWidget(text, 1);
    // The name also serves as the stored value: takeawayTexts reads the lines back from it.
    row->setAccessibleName(takeaway.text);
    return row;
}

}  // namespace

ScoreHeroCard::ScoreHeroCard(QWidget* parent) : InsightsCard(14, 14, 12, parent) {
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    // The green used throughout this constructor is only a starting colour. setHero replaces it
    // with the tone of the actual score.
    heart_ =
        symbolGlyph(QStringLiteral("heart.text.square.fill"), 12, theme::batteryGreenColor(), this);
    header->addWidget(heart_);
    auto* caption =
        new WrappingText({}, insightsFont(11, QFont::Bold), secondaryLabelColor(), this);
    caption->setTracking(0.6);
    caption->setText(QStringLiteral("HEALTH SCORE"));
    header->addWidget(caption);
    header->addStretch(1);
    chip_ = new DeltaChip(this);
    header->addWidget(chip_);
    body()->addLayout(header);

    auto* scoreRow = new QHBoxLayout;
    scoreRow->setSpacing(16);
    auto* numberColumn = new QVBoxLayout;
    numberColumn->setSpacing(0);
    // The score rolls to each new figure, in equal-width digits.
    number_ =
        new RollingFigure(insightsFont(56, QFont::Bold, true), theme::batteryGreenColor(), this);
    numberColumn->addWidget(number_);
    outOf_ = new WrappingText({}, insightsFont(11), tertiaryLabelColor(), this);
    outOf_->setText(QStringLiteral("out of 100"));
    numberColumn->addWidget(outOf_);
    scoreRow->addLayout(numberColumn);
    divider_ = new Divider(Qt::Vertical, this);
    scoreRow->addWidget(divider_, 0, Qt::AlignVCenter);
    auto* gradeColumn = new QVBoxLayout;
    gradeColumn->setSpacing(2);
    grade_ =
        new WrappingText({}, insightsFont(44, QFont::Bold, true), theme::batteryGreenColor(), this);
    grade_->setAlignment(Qt::AlignHCenter);
    gradeColumn->addWidget(grade_);
    label_ =
        new WrappingText({}, insightsFont(11, QFont::DemiBold), theme::batteryGreenColor(), this);
    label_->setAlignment(Qt::AlignHCenter);
    gradeColumn->addWidget(label_);
    scoreRow->addLayout(gradeColumn);
    scoreRow->addStretch(1);
    body()->addLayout(scoreRow);

    narrative_ = new WrappingText({}, insightsFont(13), secondaryLabelColor(), this);
    narrative_->setMaxLines(2);
    // Two lines are reserved even for a short narrative, so what lies beneath it does not shift
    // when the text changes length.
    narrative_->setReservedLines(2);
    body()->addWidget(narrative_);

    strip_ = new QWidget(this);
    auto* stripLayout = new QVBoxLayout(strip_);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    stripLayout->addSpacing(2);
    stripLayout->addWidget(new Divider(Qt::Horizontal, strip_));
    stripLayout->addSpacing(2 + 6);
    // The rows get a container of their own, so rebuilding them leaves the divider and its spacing
    // above untouched.
    auto* rows = new QWidget(strip_);
    stripRows_ = new QVBoxLayout(rows);
    stripRows_->setContentsMargins(0, 0, 0, 0);
    stripRows_->setSpacing(5);
    stripLayout->addWidget(rows);
    body()->addWidget(strip_);
    strip_->hide();
    // When a neighbour makes the card taller than its content, the extra height collects here at
    // the bottom.
    body()->addStretch(1);
    // Must come after number_, grade_ and divider_ are created, because it sets sizes on all
    // three.
    applyCompactHeight();
}

void ScoreHeroCard::setHero(const screens::ScoreHero& hero,
                            const std::vector<screens::Takeaway>& takeaways,
                            const theme::ThemeService& theme) {
    // One tone colours the heart, the number, the grade and the label, so they always agree.
    const theme::ColorPair tone = screens::toneColor(hero.tone, theme);
    heart_->setColor(tone);
    number_->setColor(tone);
    grade_->setColor(tone);
    label_->setColor(tone);
    number_->setFigure(hero.score, hero.number);
    grade_->setText(hero.grade);
    label_->setText(hero.label);
    narrative_->setText(hero.narrative);
    theme::ColorPair chipColor = secondaryLabelColor();
    if (hero.chipTone == screens::ChipTone::green)
        chipColor = theme::batteryGreenColor();
    else if (hero.chipTone == screens::ChipTone::amber)
        chipColor = theme::amberColor();
    chip_->setChip(hero.chipText, chipColor, hero.chipVisible);

    // Caps the list at kShownTakeaways, and a shorter or empty list is fine.
    const size_t shown = std::min(takeaways.size(), screens::kShownTakeaways);
    // The same lines as before keep their rows.
    QStringList keys;
    // Each line is reduced to icon, tone and text, such as "bolt|2|Some text", so a change in any
    // of them, or in the order, leads to a rebuild.
    for (size_t i = 0; i < shown; ++i)
        keys.append(takeaways[i].icon + QLatin1Char('|') + QString::number(int(takeaways[i].tone)) +
                    QLatin1Char('|') + takeaways[i].text);
    if (keys == rowKeys_ && accentKey_ == theme.accent()) {
        // The score can change while the takeaways stay the same, so the name is updated on this
        // early path too.
        setAccessibleName(QStringLiteral("Health score %1, grade %2").arg(hero.number, hero.grade));
        return;
    }
    rowKeys_ = keys;
    accentKey_ = theme.accent();
    // Deleting a row also takes it out of its layout. rows_ is cleared right after, so no dangling
    // pointer is left for takeawayTexts to read.
    for (QWidget* row : rows_)
        delete row;
    rows_.clear();
    for (size_t i = 0; i < shown; ++i) {
        QWidget* row = takeawayRow(takeaways[i], theme, strip_);
        // The layout moves the row from strip_ into the inner container it belongs to.
        stripRows_->addWidget(row);
        rows_.push_back(row);
    }
    // Without takeaways the whole strip is hidden, so the divider goes too and no space is kept
    // for it.
    strip_->setVisible(shown > 0);
    setAccessibleName(QStringLiteral("Health score %1, grade %2").arg(hero.number, hero.grade));
}

void ScoreHeroCard::setCompactHeight(bool compact) {
    if (compactHeight_ == compact)
        return;
    compactHeight_ = compact;
    applyCompactHeight();
}

void ScoreHeroCard::applyCompactHeight() {
    // Both sets of sizes live here, so the constructor and later switches cannot disagree. Compact
    // height uses padding 12, a 44 pixel number, a 28 pixel grade and a 36 pixel divider, instead
    // of 14, 56, 44 and 56.
    setPadding(compactHeight_ ? 12 : 14);
    number_->setTextFont(insightsFont(compactHeight_ ? 44 : 56, QFont::Bold, true));
    grade_->setTextFont(insightsFont(compactHeight_ ? 28 : 44, QFont::Bold, true));
    divider_->setFixedHeight(compactHeight_ ? 36 : 56);
}

QString ScoreHeroCard::numberText() const {
    return number_->text();
}
QString ScoreHeroCard::gradeText() const {
    return grade_->text();
}
QString ScoreHeroCard::labelText() const {
    return label_->text();
}
QString ScoreHeroCard::narrativeText() const {
    return narrative_->text();
}

QStringList ScoreHeroCard::takeawayTexts() const {
    QStringList out;
    for (QWidget* row : rows_)
        out.append(row->accessibleName());
    return out;
}

}  // namespace velnor::ui
