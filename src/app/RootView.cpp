/*
 * Swaps the window between two pages according to one stored flag. The constructor shows the first
 * page without a fade; later changes of the key go through applyOnboardingFlag to showPage, which
 * replaces the page and, when animated, leaves a picture of the old one fading out on top. Pages
 * and picture are children held in QPointers, so the members turn null by themselves once a
 * deferred deletion has run.
 */
#include "app/RootView.h"
#include "app/ScreenServices.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVariantAnimation>

#include "app/ContentView.h"
#include "features/welcome/view/WelcomeView.h"
#include "kit/KitColors.h"
#include "platform/UserDefaults.h"

namespace velnor::ui {

RootView::RootView(AppServices& services, QWidget* parent) : QWidget(parent), services_(services) {
    connect(&services_.defaults, &platform::UserDefaults::valueChanged, this,
            [this](const QString& key) {
                if (key == kOnboardingKey)
                    applyOnboardingFlag();
            });
    showPage(services_.defaults.boolValue(kOnboardingKey, false), false);
}

bool RootView::isFading() const {
    return fade_ && fade_->state() == QAbstractAnimation::Running;
}

void RootView::applyOnboardingFlag() {
    const bool done = services_.defaults.boolValue(kOnboardingKey, false);
    // A change report that leaves the flag as it is shown must not rebuild the page.
    if (done != showingContent_)
        showPage(done, isVisible() && !reduceMotion(*this));
}

void RootView::showPage(bool content, bool animated) {
    showingContent_ = content;
    // The leaving page stays on screen as a picture that fades out over the new one.
    if (animated && page_) {
        if (fadingOut_)
            fadingOut_->deleteLater();
        auto* picture = new QLabel(this);
        // Grabbed here because the old page is hidden and handed to deleteLater just below.
        picture->setPixmap(page_->grab());
        picture->setGeometry(rect());
        auto* effect = new QGraphicsOpacityEffect(picture);
        picture->setGraphicsEffect(effect);
        fadingOut_ = picture;
    }
    if (page_) {
        page_->hide();
        page_->deleteLater();
    }
    if (content) {
        content_ = new ContentView(services_, this);
        page_ = content_;
    } else {
        content_ = nullptr;
        page_ = new WelcomeView(welcomeServicesOf(services_), this);
    }
    // The window may not be smaller than the page asks (the welcome asks more height).
    setMinimumSize(content ? QSize(0, 0) : page_->minimumSize());
    emit pageMinimumSizeChanged();
    page_->setGeometry(rect());
    page_->show();
    page_->lower();

    if (!fadingOut_)
        return;
    fadingOut_->show();
    fadingOut_->raise();
    // Stopping before the end emits no finished signal, so the earlier fade's handler deletes
    // nothing here; DeleteWhenStopped frees the animation itself.
    if (fade_)
        fade_->stop();
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(kFadeMs);
    fade_->setEasingCurve(QEasingCurve::InOutQuad);
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    // The handlers keep this fade's own label and not the member, which a later swap points at
    // another one. Once the label is gone they do nothing.
    QPointer<QLabel> picture = fadingOut_;
    connect(fade_, &QVariantAnimation::valueChanged, this, [picture](const QVariant& v) {
        if (picture)
            static_cast<QGraphicsOpacityEffect*>(picture->graphicsEffect())
                ->setOpacity(v.toDouble());
    });
    connect(fade_, &QVariantAnimation::finished, this, [picture] {
        if (picture)
            picture->deleteLater();
    });
    fade_->start(QAbstractAnimation::DeleteWhenStopped);
}

void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        emit firstShown();
    }
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (page_)
        page_->setGeometry(rect());
    if (fadingOut_)
        fadingOut_->setGeometry(rect());
}

}  // namespace velnor::ui
