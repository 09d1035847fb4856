#pragma once
// Every question and notice of the program goes through this service, so tests can
// record what was shown and script the answers.

#include <QString>

namespace velmora {

// Types: 1 information, 2 warning, 3 stop ("확인" = 1); 4 question ("확인" 1, "취소" 2);
// 5 question ("예" 1, "아니오" 2, "취소" 3); 6 question ("저장" 1, "유지" 2, "취소" 7);
// 7 safeguard question ("예" 1, "아니오" 2, with "아니오" the default button).
// Line breaks in the text are "\r".
class MessageDialogs
{
public:
    virtual ~MessageDialogs() = default;
    virtual int ShowMessageDialog(const QString& caption, int type, const QString& text) = 0;
    // Shows a folder in the desktop's file manager (after the user asked for it).
    virtual void openFolder(const QString& path) { (void)path; }
};

} // namespace velmora
