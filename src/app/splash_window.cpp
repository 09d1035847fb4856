/*
 * Paints a fixed-size start-up banner with rounded corners and keeps one status label at its
 * bottom edge. The constructor cuts the window shape and places the label, and paintEvent draws
 * the gradient, the truck and the texts underneath it. Only the label's text changes later,
 * through setStatusText.
 */
#include "app/splash_window.h"

#include "ui/app_look.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmora {

namespace {
// Used for both the corner curve and the layout margins, so the label stays clear of the cut
// corners.
constexpr int kRadius = 18;
}

Tsplashf::Tsplashf(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(550, 330);
    QPainterPath outline;
    outline.addRoundedRect(rect(), kRadius, kRadius);
    // The mask clips the window itself, because a frameless window is otherwise a plain rectangle.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kRadius, kRadius, kRadius, kRadius);
    layout->addStretch();
    lblstate = new QLabel(QStringLiteral("Velmora 물류 TMS SYSTEM  ·  프로그램을 시작합니다..."), this);
    lblstate->setAutoFillBackground(true);
    lblstate->setStyleSheet(
        QStringLiteral("QLabel { background: #ffe14d; color: #202020; padding: 6px 10px; }"));
    layout->addWidget(lblstate);
    CentreOnScreen(*this);
}

// The label repaints when events are next processed, so a caller busy with start-up work must let
// them run for the text to appear.
void Tsplashf::setStatusText(const QString& text)
{
    lblstate->setText(text);
}

QString Tsplashf::statusText() const
{
    return lblstate->text();
}

void Tsplashf::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, height());
    bg.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    bg.setColorAt(1, QColor(0x0d, 0x24, 0x45));
    p.fillRect(rect(), bg);

    // A delivery truck: box, cab and two wheels.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xe1, 0x4d));
    // Box and cab share the base line y = 130 (60 + 70 and 84 + 46). The wheels, centred at 136
    // with radius 13, span 123 to 149 and so overlap both bodies.
    p.drawRoundedRect(QRectF(40, 60, 120, 70), 6, 6);
    p.drawRoundedRect(QRectF(164, 84, 46, 46), 6, 6);
    p.setBrush(QColor(0x0d, 0x24, 0x45));
    p.drawRect(QRectF(176, 92, 24, 16));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(70, 136), 13, 13);
    p.drawEllipse(QPointF(186, 136), 13, 13);

    p.setPen(Qt::white);
    QFont big = font();
    big.setPointSize(26);
    big.setBold(true);
    p.setFont(big);
    p.drawText(QRect(230, 56, 300, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velmora"));
    QFont mid = font();
    mid.setPointSize(15);
    p.setFont(mid);
    p.drawText(QRect(230, 104, 300, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("물류 TMS SYSTEM"));
    QFont small = font();
    small.setPointSize(10);
    p.setFont(small);
    p.setPen(QColor(0xc8, 0xd6, 0xea));
    p.drawText(QRect(40, 180, 470, 60), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("주문 · 피킹 · 출고 · 정산을 한 곳에서\n버전 ") +
                   QStringLiteral(VELMORA_VERSION));
}

} // namespace velmora
