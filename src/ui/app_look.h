#pragma once

class QWidget;

namespace velmora {

// Makes a Korean-capable font the application's default when one is installed
// (Nanum, Noto CJK, Un fonts); otherwise Hangul would show as boxes.
void UseKoreanFont();
// Installs Qt's own Korean texts (print preview, print dialog, standard buttons) from the
// Qt translations folder; false when they are not installed.
bool UseQtKoreanTexts();
// Moves a top-level window to the centre of its screen.
void CentreOnScreen(QWidget& window);

} // namespace velmora
