#pragma once

class QWidget;

namespace velmora {

// Makes a Korean-capable font the application's default when one is installed
// (Nanum, Noto CJK, Un fonts); otherwise Hangul would show as boxes.
void UseKoreanFont();
// Moves a top-level window to the centre of its screen.
void CentreOnScreen(QWidget& window);

} // namespace velmora
