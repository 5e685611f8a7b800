#include "app/PlaceholderPage.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/UserDefaults.h"
#include "platform/gui/Symbols.h"
#include "theme/components/KitColors.h"
#include "theme/components/VelnorLogo.h"

namespace velnor::ui {

namespace {

QFont pixelFont(int pixels, QFont::Weight weight) {
    QFont f = QApplication::font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

}  // namespace

PlaceholderPage::PlaceholderPage(Section section, QWidget* parent)
    : QWidget(parent), section_(section) {
    setAccessibleName(section.title());
}

void PlaceholderPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPointF centre = QRectF(rect()).center();
    platform::Symbols::paint(p, QRectF(centre.x() - 22, centre.y() - 58, 44, 44),
                             section_.systemImage(), resolveColor(secondaryLabelColor(), 0.6));
    p.setFont(pixelFont(22, QFont::DemiBold));
    p.setPen(resolveColor(primaryLabelColor()));
    p.drawText(QRectF(0, centre.y() - 4, width(), 30), Qt::AlignHCenter | Qt::AlignTop,
               section_.title());
}

PlaceholderWelcomePage::PlaceholderWelcomePage(platform::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(18);
    layout->addStretch(1);

    auto* logo = new VelnorLogoView(56, std::nullopt, this);
    layout->addWidget(logo, 0, Qt::AlignHCenter);

    auto* title = new QLabel(QStringLiteral("Welcome to Velnor"), this);
    title->setFont(pixelFont(28, QFont::Bold));
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);

    auto* subtitle =
        new QLabel(QStringLiteral("Your machine's processor, memory, storage, network and battery, "
                                  "at a glance."),
                   this);
    subtitle->setFont(pixelFont(13, QFont::Normal));
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle);

    auto* start = new QPushButton(QStringLiteral("Get Started"), this);
    start->setDefault(true);
    start->setMinimumWidth(160);
    connect(start, &QPushButton::clicked, this,
            [&defaults] { defaults.setValue(QStringLiteral("hasCompletedOnboarding"), true); });
    layout->addWidget(start, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void PlaceholderWelcomePage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), resolveColor(theme::ColorPair(0xFFFFFF, 0x161518)));
}

}  // namespace velnor::ui
