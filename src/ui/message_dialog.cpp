/*
 * Shows a modal message box and answers with a number that depends on the type. The type picks an
 * icon and an ordered list of buttons with their results; that order also decides which button
 * Enter and Escape stand for. The box is centred on its screen when it is shown, and the clicked
 * button is looked up in the list afterwards.
 */
#include "ui/message_dialog.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <vector>

namespace velmora {

namespace {

struct ButtonChoice
{
    QString text;
    int result;
};

class CentredBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    // The base handler runs first and the box is moved afterwards. The frame rectangle includes
    // the title bar, and the available geometry leaves out taskbars.
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
};

} // namespace

int WidgetMessageDialogs::ShowMessageDialog(const QString& caption, int type, const QString& text)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    std::vector<ButtonChoice> choices;
    bool defaultLast = false;
    switch (type) {
    case 2:
        icon = QMessageBox::Warning;
        choices = {{QStringLiteral("확인"), 1}};
        break;
    case 3:
        icon = QMessageBox::Critical;
        choices = {{QStringLiteral("확인"), 1}};
        break;
    case 4:
        icon = QMessageBox::Question;
        choices = {{QStringLiteral("확인"), 1}, {QStringLiteral("취소"), 2}};
        break;
    case 5:
        icon = QMessageBox::Question;
        choices = {{QStringLiteral("예"), 1}, {QStringLiteral("아니오"), 2}, {QStringLiteral("취소"), 3}};
        break;
    case 6:
        icon = QMessageBox::Question;
        // Cancel is 7 here, but 2 for type 4 and 3 for type 5, so a caller has to read the result
        // together with the type it asked for.
        choices = {{QStringLiteral("저장"), 1}, {QStringLiteral("유지"), 2}, {QStringLiteral("취소"), 7}};
        break;
    case 7: // Enter alone must not book what the question warns of
        icon = QMessageBox::Question;
        choices = {{QStringLiteral("예"), 1}, {QStringLiteral("아니오"), 2}};
        defaultLast = true;
        break;
    default: // 1 and anything unknown: a plain notice
        choices = {{QStringLiteral("확인"), 1}};
        break;
    }

    // No parent: a window that closes under the nested event loop cannot take the box with it.
    CentredBox box;
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(caption);
    box.setIcon(icon);
    // Messages carry data (names, codes); never let them render as markup.
    box.setTextFormat(Qt::PlainText);
    QString body = text;
    // Pairs go first: replacing '\r' alone first would turn "a\r\nb" into two line breaks.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(body);

    QFont font;
    font.setFamilies({QStringLiteral("굴림체"), QStringLiteral("GulimChe"),
                      QStringLiteral("NanumGothicCoding"), QStringLiteral("NanumGothic")});
    font.setPixelSize(15);
    box.setFont(font);
    box.setStyleSheet(QStringLiteral("QLabel { color: black; }"));

    // With custom buttons the return value of exec() is opaque, so the result is found through the
    // button pointer.
    std::vector<std::pair<QPushButton*, int>> buttons;
    for (const ButtonChoice& c : choices) {
        QPushButton* b = box.addButton(c.text, QMessageBox::ActionRole);
        b->setCursor(Qt::PointingHandCursor);
        buttons.emplace_back(b, c.result);
    }
    // Each type fills at least one choice, so front() and back() are valid here.
    box.setDefaultButton(defaultLast ? buttons.back().first : buttons.front().first);
    // Escape and the close box answer with the last button: the cancel of the type.
    box.setEscapeButton(buttons.back().first);

    box.exec();
    for (const auto& [b, result] : buttons)
        if (box.clickedButton() == b)
            return result;
    return buttons.back().second;
}

void WidgetMessageDialogs::openFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace velmora
