#include "ui/wait_panel.h"

#include <QWidget>

namespace velmora {

void ShowWaitPanel(QWidget& panel, const QWidget& over, bool on)
{
    if (!on) {
        panel.hide();
        return;
    }
    panel.move((over.width() - panel.width()) / 2, (over.height() - panel.height()) / 2);
    panel.raise();
    panel.show();
    if (over.isVisible())
        panel.repaint();
}

} // namespace velmora
