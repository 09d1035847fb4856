#pragma once
// The "please wait" panel of a window: shown centred over the window and painted at once,
// since the work that follows keeps the event loop from painting it.

class QWidget;

namespace velmora {

void ShowWaitPanel(QWidget& panel, const QWidget& over, bool on);

} // namespace velmora
