#include "features/welcome/view/WelcomeView.h"

#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "features/welcome/view/HeroComposition.h"
#include "features/welcome/view/WelcomeControls.h"
#include "kit/KitColors.h"
#include "kit/OnScreen.h"
#include "kit/Spring.h"
#include "kit/SyncFolderStep.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/FolderChooser.h"
#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteMonitorService.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"
#include "update/UsageEvents.h"

namespace velnor::ui {

using namespace welcome;

namespace {

constexpr double kTextResponse = 0.42;
constexpr double kPageResponse = 0.45;
constexpr int kHeroMinimum = 64;
constexpr double kFullGap = 32;
constexpr double kSmallestGap = 12;
// The least room above and below the middle, so the texts never touch the bottom area.
constexpr int kLeastSpace = 16;
// Below this hero side the page puts the hero beside the texts instead of above them, with the
// texts at the leading edge, the hero no smaller than kSideHeroMinimum.
constexpr int kStackedHeroMinimum = 150;
constexpr int kSideHeroMinimum = 120;
constexpr int kSideGap = 28;
constexpr int kMiddleInset = 36;

const theme::ColorPair& anchorPair() {
    static const theme::ColorPair pair = theme::ThemePalette::tide().accent();
    return pair;
}

QFont eyebrowFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    return f;
}

QFont counterFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    return f;
}

}  // namespace

WelcomeView::WelcomeView(Services services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      canSendDiagnostics_(update::canSendUsageEvents(services_.defaults)) {
    setMinimumSize(kMinimumSize);
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildTopBar(column);
    column->addItem(new QSpacerItem(0, kLeastSpace, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buildMiddle(column);
    column->addItem(new QSpacerItem(0, kLeastSpace, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buildBottom(column);
    // Each page's focus starts on its main button; Tab goes on to the rest of the bottom area,
    // then "Skip": a Space or Return never ends the welcome unless "Skip" was chosen.
    setTabOrder(continue_, back_);
    setTabOrder(back_, diagnostics_);
    setTabOrder(diagnostics_, signIn_);
    setTabOrder(signIn_, withoutSignIn_);
    setTabOrder(withoutSignIn_, skip_);

    onScreen_ = new OnScreenWatch(this);
    connect(onScreen_, &OnScreenWatch::onScreenChanged, this, [this] { updateTicking(); });
    new AppearanceWatch(this, [this] {
        applyAppearance();
        hero_->setStill(reduceMotion(*this));
        updateTicking();
    });
    connect(&services_.defaults, &platform::UserDefaults::valueChanged, this,
            [this](const QString& key) {
                if (key == kShareDiagnosticsKey)
                    syncDiagnosticsBox();
            });

    // The hero stands on the background: it keeps the part under it with its still stage.
    hero_->setBackdrop([this](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        backdrop_.paint(p, rect(), backgroundT_, darkAppearance(*this));
    });

    // The first frame shows the current moment, moving or not.
    backgroundT_ = now();
    hero_->setStill(reduceMotion(*this));
    hero_->setTime(backgroundT_);
    hero_->setRippleTime(backgroundT_);
    syncDiagnosticsBox();
    showPage(0, false);
}

WelcomeView::~WelcomeView() {
    // The watch outlives this part of the object and reports the widget's teardown.
    disconnect(onScreen_, nullptr, this, nullptr);
    services_.scheduler.cancel(frameHandle_);
}

void WelcomeView::buildTopBar(QLayout* parentLayout) {
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(32, 24, 32, 0);
    bar->setSpacing(12);
    counter_ = new CrossFadeText(counterFont(), secondaryLabelColor(), kPageResponse, this);
    bar->addWidget(counter_, 0, Qt::AlignVCenter);
    progress_ = new ProgressLine(anchorPair(), this);
    bar->addWidget(progress_, 1, Qt::AlignVCenter);
    bar->addSpacing(16);
    bar->addStretch(1);
    skip_ = new PlainTextButton(QStringLiteral("Skip"), 13, QFont::Medium, this);
    // Gone on the last page without the bar changing height (the counter keeps its place).
    QSizePolicy keep = skip_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    skip_->setSizePolicy(keep);
    connect(skip_, &QAbstractButton::clicked, this, &WelcomeView::skip);
    bar->addWidget(skip_, 0, Qt::AlignVCenter);
    topBar_ = bar;
    static_cast<QBoxLayout*>(parentLayout)->addLayout(bar);
}

void WelcomeView::buildMiddle(QLayout* parentLayout) {
    auto* middle = new QBoxLayout(QBoxLayout::TopToBottom);
    middle->setContentsMargins(kMiddleInset, 0, kMiddleInset, 0);
    middle->setSpacing(int(kFullGap));
    middle_ = middle;
    hero_ = new HeroComposition(welcome::pages()[0].kind, HeroStyle::welcome(darkAppearance(*this)),
                                services_.scheduler, this);
    hero_->setFixedSize(int(HeroComposition::kSide), int(HeroComposition::kSide));
    middle->addWidget(hero_, 0, Qt::AlignHCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(12);
    textColumn_ = text;
    eyebrow_ = new CrossFadeText(eyebrowFont(), anchorPair(), kTextResponse, this);
    text->addWidget(eyebrow_);
    title_ = new CrossFadeText(ui::tilefont::make(38, QFont::Bold), primaryLabelColor(),
                               kTextResponse, this);
    title_->setWraps(true);
    text->addWidget(title_);
    body_ = new CrossFadeText(ui::tilefont::make(16, QFont::Normal), secondaryLabelColor(),
                              kTextResponse, this);
    body_->setWraps(true, 460);
    body_->setLineSpacing(2);
    text->addWidget(body_);
    middle->addLayout(text, 1);
    static_cast<QBoxLayout*>(parentLayout)->addLayout(middle);
}

void WelcomeView::buildBottom(QLayout* parentLayout) {
    bottom_ = new QWidget(this);
    auto* stack = new QVBoxLayout(bottom_);
    stack->setContentsMargins(36, 0, 36, 44);
    stack->setSpacing(0);

    continueArea_ = new QWidget(bottom_);
    auto* continueColumn = new QVBoxLayout(continueArea_);
    continueColumn->setContentsMargins(0, 0, 0, 0);
    continueColumn->setSpacing(14);
    continue_ =
        new ContinueButton(anchorPair(), theme::ThemePalette::tide().deepAccent(), continueArea_);
    connect(continue_, &QAbstractButton::clicked, this, &WelcomeView::advance);
    continueColumn->addWidget(continue_, 0, Qt::AlignHCenter);
    back_ = new PlainTextButton(QStringLiteral("Back"), 13, QFont::Normal, continueArea_);
    connect(back_, &QAbstractButton::clicked, this, &WelcomeView::goBack);
    continueColumn->addWidget(back_, 0, Qt::AlignHCenter);
    stack->addWidget(continueArea_);

    signInArea_ = new QWidget(bottom_);
    auto* signInColumn = new QVBoxLayout(signInArea_);
    signInColumn->setContentsMargins(0, 0, 0, 0);
    signInColumn->setSpacing(16);
    privacy_ = new SymbolNote(
        QStringLiteral("lock.shield.fill"), theme::ColorPair(0x5BC79A, 0x5FD0A2),
        QStringLiteral(u"Syncs privately through your own folder \u2014 we never see your data."),
        signInArea_);
    signInColumn->addWidget(privacy_, 0, Qt::AlignHCenter);
    // Without a server and token nothing would be sent: the box says so and cannot be ticked.
    diagnostics_ = new NoteCheckBox(
        QStringLiteral("Share Diagnostics"),
        canSendDiagnostics_ ? QStringLiteral("Optional anonymized logs and aggregate counts. "
                                             "No personal content or device identifiers.")
                            : update::kNoDiagnosticsServerText,
        anchorPair(), signInArea_);
    diagnostics_->setEnabled(canSendDiagnostics_);
    connect(diagnostics_, &QAbstractButton::clicked, this, &WelcomeView::setDiagnosticsFromUser);
    signInColumn->addWidget(diagnostics_, 0, Qt::AlignHCenter);
    // The one control in the active palette's colour: the window's tint.
    theme::ThemeService* theme = &services_.theme;
    signIn_ = new TintedButton(
        QStringLiteral("Continue with Velnor Sync"),
        QStringLiteral("arrow.triangle.2.circlepath.icloud.fill"),
        [this, theme] { return resolveColor(*this, theme->accent()); }, signInArea_);
    connect(signIn_, &QAbstractButton::clicked, this, &WelcomeView::continueWithSync);
    signInColumn->addWidget(signIn_, 0, Qt::AlignHCenter);
    withoutSignIn_ = new PlainTextButton(QStringLiteral("Continue Without Signing In"), 13,
                                         QFont::Normal, signInArea_);
    connect(withoutSignIn_, &QAbstractButton::clicked, this, &WelcomeView::completeOnboarding);
    signInColumn->addWidget(withoutSignIn_, 0, Qt::AlignHCenter);
    stack->addWidget(signInArea_);

    bottomFade_ = new QGraphicsOpacityEffect(bottom_);
    bottomFade_->setEnabled(false);
    bottom_->setGraphicsEffect(bottomFade_);
    bottomSpring_ = new SpringAnimation(
        SpringParams{kPageResponse, 1},
        [this](double v) {
            bottomFade_->setOpacity(std::clamp(v, 0.0, 1.0));
            bottomFade_->setEnabled(v < 1);
            update(bottom_->geometry());
        },
        this);
    bottomSpring_->jumpTo(1);
    static_cast<QBoxLayout*>(parentLayout)->addWidget(bottom_);
}

// Pages

void WelcomeView::showPage(int page, bool animated) {
    const bool pageChanged = page != page_;
    page_ = welcome::clampPage(page);
    animated = animated && !reduceMotion(*this) && isVisible();
    const WelcomePage& content = welcome::pages()[size_t(page_)];
    const welcome::PageControls controls = welcome::controlsFor(page_);

    counter_->setText(welcome::counterText(page_), animated);
    progress_->setFraction(welcome::progressFraction(page_), animated);
    skip_->setVisible(controls.skip);
    hero_->setKind(content.kind, animated);
    eyebrow_->setText(content.eyebrow.toUpper(), animated);
    title_->setText(content.title, animated);
    body_->setText(content.body, animated);

    continueArea_->setVisible(controls.continueButton);
    back_->setVisible(controls.back);
    signInArea_->setVisible(controls.signInSection);
    // The page's main button takes the keys, also after a click elsewhere moved the page on.
    (controls.continueButton ? static_cast<QWidget*>(continue_) : signIn_)
        ->setFocus(Qt::OtherFocusReason);
    if (animated && pageChanged) {
        bottomSpring_->jumpTo(0);
        bottomSpring_->animateTo(1);
    } else {
        bottomSpring_->jumpTo(1);
    }
    fitHero();
    updateTicking();
}

void WelcomeView::keyPressEvent(QKeyEvent* event) {
    // Return and Enter press the focused button, as Space does; a key on anything else (or on
    // nothing) does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* button = qobject_cast<QAbstractButton*>(focusWidget());
        if (button && isAncestorOf(button) && button->isVisible() && button->isEnabled()) {
            button->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void WelcomeView::advance() {
    if (page_ < welcome::kLastPage)
        showPage(page_ + 1, true);
}

void WelcomeView::goBack() {
    if (page_ > 0)
        showPage(page_ - 1, true);
}

void WelcomeView::skip() {
    completeOnboarding();
}

void WelcomeView::completeOnboarding() {
    services_.defaults.setValue(kOnboardingKey, true);
}

void WelcomeView::continueWithSync() {
    // The sign-in may return after the welcome is gone (completed meanwhile): it only writes
    // the flag, which is harmless then.
    remote::RemoteMonitorService* remote = &services_.remoteService;
    platform::UserDefaults* defaults = &services_.defaults;
    remote::chooseSyncFolderThenSignIn(
        this,
        {services_.folderChooser, services_.syncFolder, services_.folderSharing, &services_.theme},
        [remote, defaults] {
            remote->signIn([defaults] { defaults->setValue(kOnboardingKey, true); });
        });
}

// Diagnostics

void WelcomeView::setDiagnosticsFromUser(bool on) {
    const bool old = services_.defaults.boolValue(kShareDiagnosticsKey, false);
    services_.defaults.setValue(kShareDiagnosticsKey, on);
    sendDiagnosticsOptIn(old, on);
}

void WelcomeView::sendDiagnosticsOptIn(bool, bool newValue) {
    // Only switching on announces itself; nothing tells of an opt-out.
    if (newValue && services_.sendUsageEvent)
        services_.sendUsageEvent(kEventsPath, update::launchEventBody());
}

void WelcomeView::syncDiagnosticsBox() {
    const bool on =
        canSendDiagnostics_ && services_.defaults.boolValue(kShareDiagnosticsKey, false);
    if (diagnostics_->isChecked() != on)
        diagnostics_->setChecked(on);  // toggled, not clicked: nothing is sent
}

// Frames

double WelcomeView::now() const {
    return welcome::sanitizedTime(platform::secondsSinceReferenceDate(services_.clock.now()));
}

bool WelcomeView::wantsFrames() const {
    return !frozen_ && !reduceMotion(*this) && isVisible() && onScreen_ && onScreen_->isOnScreen();
}

std::chrono::milliseconds WelcomeView::frameInterval() const {
    return hero_->frameInterval();
}

void WelcomeView::updateTicking() {
    if (!wantsFrames()) {
        services_.scheduler.cancel(frameHandle_);
        frameHandle_ = 0;
        return;
    }
    if (!frameHandle_)
        frameHandle_ = services_.scheduler.after(frameInterval(), this, [this] { frameTick(); });
}

void WelcomeView::frameTick() {
    frameHandle_ = 0;
    const double t = now();
    hero_->setTime(t);
    hero_->setRippleTime(t);
    // The background drifts slowly: it is drawn again once it has moved by a step that shows,
    // and not more often than every kBackgroundInterval.
    const double clock = services_.clock.monotonicSeconds();
    const double every = std::chrono::duration<double>(kBackgroundInterval).count();
    if (clock - backgroundDrawnAt_ >= every) {
        const WelcomeBackdrop::FrameKey key =
            WelcomeBackdrop::frameKey(size(), t, darkAppearance(*this));
        if (!(key == shownKey_)) {
            backgroundT_ = t;
            backgroundDrawnAt_ = clock;
            hero_->backdropChanged();
            update();
        }
    }
    updateTicking();
}

void WelcomeView::freezeAt(double t) {
    frozen_ = true;
    updateTicking();
    backgroundT_ = welcome::sanitizedTime(t);
    hero_->setTime(t);
    hero_->setRippleTime(t);
    hero_->backdropChanged();
    update();
}

void WelcomeView::finishTransitions() {
    hero_->finishAnimations();
    for (CrossFadeText* text : {counter_, eyebrow_, title_, body_})
        text->finishFade();
    progress_->setFraction(progress_->fraction(), false);
    bottomSpring_->jumpTo(1);
}

void WelcomeView::applyAppearance() {
    hero_->setStyle(HeroStyle::welcome(darkAppearance(*this)));
    hero_->backdropChanged();
    update();
}

void WelcomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyAppearance();
    if (!frozen_) {
        backgroundT_ = now();
        backgroundDrawnAt_ = services_.clock.monotonicSeconds();
        hero_->setTime(backgroundT_);
        hero_->setRippleTime(backgroundT_);
        hero_->backdropChanged();
    }
    updateTicking();
}

void WelcomeView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateTicking();
}

void WelcomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHero();
    // The background is laid out on the whole view.
    hero_->backdropChanged();
}

int WelcomeView::textBlockHeight(int width) const {
    const int gap = 12;
    return eyebrow_->sizeHint().height() + gap + title_->heightForWidth(width) + gap +
           body_->heightForWidth(width);
}

void WelcomeView::fitHero() {
    // In a short window the hero and the space below it give way first, so the texts and the
    // buttons keep their room: both shrink together, down to a hero of kStackedHeroMinimum.
    // Shorter still, the hero stands beside the texts, as large as the texts' height allows.
    QLayout* column = layout();
    if (!column || !middle_ || !topBar_)
        return;
    const int w = width();
    const int inner = std::max(0, w - 2 * kMiddleInset);
    const QLayout* bottom = bottom_->layout();
    const int bottomH = bottom->hasHeightForWidth() ? bottom->totalHeightForWidth(w)
                                                    : bottom->totalSizeHint().height();
    const int available = height() - topBar_->totalSizeHint().height() - bottomH - 2 * kLeastSpace;

    constexpr double kFullSide = HeroComposition::kSide;
    constexpr double kGapRange = kFullGap - kSmallestGap;
    constexpr double kSideRange = kFullSide - kHeroMinimum;
    // Stacked: side + gap + texts = available, the gap following the side along its range.
    const double room = available - textBlockHeight(inner);
    int stacked = int(kFullSide);
    int stackedGap = int(kFullGap);
    if (room < kFullSide + kFullGap) {
        const double s = (room - kSmallestGap + kGapRange * kHeroMinimum / kSideRange) /
                         (1 + kGapRange / kSideRange);
        stacked = int(std::clamp(s, double(kHeroMinimum), kFullSide));
        stackedGap =
            int(std::lround(kSmallestGap + kGapRange * (stacked - kHeroMinimum) / kSideRange));
    }
    bool beside = false;
    int fitted = stacked;
    int fittedGap = stackedGap;
    if (stacked < kStackedHeroMinimum) {
        // Beside: the largest hero whose row (the hero or the texts beside it) fits.
        int side = std::min<int>(int(kFullSide), std::max(kSideHeroMinimum, available));
        while (side > kSideHeroMinimum &&
               std::max(side, textBlockHeight(std::max(0, inner - side - kSideGap))) > available)
            side -= 2;
        if (side > stacked) {
            beside = true;
            fitted = side;
            fittedGap = kSideGap;
        }
    }
    const auto direction = beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (middle_->direction() != direction) {
        middle_->setDirection(direction);
        middle_->setAlignment(hero_, beside ? Qt::AlignVCenter : Qt::AlignHCenter);
        // Beside the hero the texts stand centred on it.
        middle_->setAlignment(textColumn_, beside ? Qt::AlignVCenter : Qt::Alignment());
        for (CrossFadeText* text : {eyebrow_, title_, body_})
            text->setLeading(beside);
    }
    if (fittedGap != middle_->spacing())
        middle_->setSpacing(fittedGap);
    if (fitted != hero_->height())
        hero_->setFixedSize(fitted, fitted);
}

bool WelcomeView::isHeroBesideTexts() const {
    return middle_->direction() == QBoxLayout::LeftToRight;
}

void WelcomeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = darkAppearance(*this);
    backdrop_.paint(p, rect(), backgroundT_, dark);
    shownKey_ = WelcomeBackdrop::frameKey(size(), backgroundT_, dark);
    if (continueArea_->isVisible()) {
        const QRect button(continue_->mapTo(this, QPoint(0, 0)), continue_->size());
        p.setOpacity(bottomFade_->isEnabled() ? bottomFade_->opacity() : 1.0);
        continue_->paintShadow(p, button);
    }
}

}  // namespace velnor::ui
