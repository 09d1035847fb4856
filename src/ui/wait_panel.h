#pragma once
// The "please wait" panel of a window: shown centred over the window and painted at once,
// since the work that follows keeps the event loop from painting it.

class QFrame;
class QProgressBar;
class QWidget;

namespace velmora {

// The panel, hidden, as a child of `over`: "Data Connecting...", a line asking to wait
// and a bar. The bar moves by itself unless the caller asks for it (`bar`) to show steps.
QFrame* MakeWaitPanel(QWidget* over, QProgressBar** bar = nullptr);

void ShowWaitPanel(QWidget& panel, const QWidget& over, bool on);

} // namespace velmora
