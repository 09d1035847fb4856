/*
 * Builds the wait panel once, hidden, and places it over its window when work starts. Its position
 * is worked out at each showing, so a window resized in between still has it in the middle.
 */
#include "ui/wait_panel.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace velmora {

QFrame* MakeWaitPanel(QWidget* over, QProgressBar** bar)
{
    auto* panel = new QFrame(over);
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(panel);
    auto* title = new QLabel(QStringLiteral("Data Connecting..."));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt"));
    auto* progress = new QProgressBar;
    if (bar)
        *bar = progress;
    else
        progress->setRange(0, 0); // moving bar
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("다소 시간이 걸릴 수 있으니 잠시 기다려 주세요.")));
    layout->addWidget(progress);
    panel->resize(360, 110);
    panel->hide();
    return panel;
}

void ShowWaitPanel(QWidget& panel, const QWidget& over, bool on)
{
    if (!on) {
        panel.hide();
        return;
    }
    // Positions are relative to `over`, the panel's parent: at a width of 1000 the panel starts at
    // (1000 - 360) / 2 = 320.
    panel.move((over.width() - panel.width()) / 2, (over.height() - panel.height()) / 2);
    panel.raise();
    panel.show();
    if (over.isVisible())
        panel.repaint();
}

} // namespace velmora
