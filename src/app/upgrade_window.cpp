/*
 * Shows a frameless window with rounded corners, a fixed text and a progress bar that setProgress
 * moves from 0 to 100. It does no update work itself and depends on its caller for each step.
 */
#include "app/upgrade_window.h"

#include "ui/app_look.h"

#include <QLabel>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace velmora {

Tupgradef::Tupgradef(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(550, 330);
    QPainterPath outline;
    outline.addRoundedRect(rect(), 18, 18);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
    setAutoFillBackground(true);
    // Child widgets inherit this palette, which makes the label texts white on the blue
    // background.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x4e, 0x8c));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    auto* title = new QLabel(QStringLiteral("프로그램 업데이트"), this);
    QFont f = title->font();
    f.setPointSize(18);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("새 버전을 설치하고 있습니다. 잠시만 기다려 주세요."), this));
    layout->addStretch();
    pbupgrade = new QProgressBar(this);
    pbupgrade->setRange(0, 100);
    pbupgrade->setValue(0);
    layout->addWidget(pbupgrade);
    CentreOnScreen(*this);
}

void Tupgradef::setProgress(int percent)
{
    // QProgressBar ignores values outside its range, so they are clamped: 120 shows as 100 and -5
    // as 0.
    pbupgrade->setValue(qBound(0, percent, 100));
}

int Tupgradef::progress() const
{
    return pbupgrade->value();
}

} // namespace velmora
