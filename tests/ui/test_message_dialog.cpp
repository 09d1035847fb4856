/*
 * Drives real QMessageBox windows through WidgetMessageDialogs and checks what the user sees and
 * which number comes back. ShowMessageDialog blocks in a modal loop, so each test first queues an
 * action with whenShown and then makes the call; the action runs inside that loop, reads or
 * presses something and closes the box. Locals captured by reference stay valid because the call
 * returns only after the box has gone, and the checks follow once it has returned.
 */
#include "ui/message_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace velmora;

namespace {

// Runs `act` on the message box once exec() has shown it.
void whenShown(std::function<void(QMessageBox*)> act)
{
    // The timer fires only when an event loop runs, which here is the one inside the box. If no
    // message box is the active modal widget yet, the same action is queued again. It is captured
    // by copy because this function has returned by then.
    QTimer::singleShot(0, [act] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            act(box);
        else
            whenShown(act);
    });
}

QStringList buttonTexts(QMessageBox* box)
{
    QStringList out;
    const auto buttons = box->findChildren<QPushButton*>();
    // Hidden buttons are skipped, so the result holds what the user can really choose from.
    for (QPushButton* b : buttons)
        if (b->isVisible())
            out << b->text();
    return out;
}

QPushButton* buttonNamed(QMessageBox* box, const QString& text)
{
    const auto buttons = box->findChildren<QPushButton*>();
    for (QPushButton* b : buttons)
        if (b->text() == text)
            return b;
    // Callers must handle null: a missing label is a test failure, not a crash.
    return nullptr;
}

} // namespace

class TestMessageDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buttons_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        // Runs parallel to `buttons`: results[i] is the answer for pressing buttons[i]. In row 6,
        // "저장" gives 1, "유지" gives 2 and "취소" gives 7, so an answer is not simply the button's
        // position.
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<int>("cancel"); // Escape and the close box
        QTest::newRow("1") << 1 << int(QMessageBox::Information) << QStringList{"확인"} << QList<int>{1} << 1;
        QTest::newRow("2") << 2 << int(QMessageBox::Warning) << QStringList{"확인"} << QList<int>{1} << 1;
        QTest::newRow("3") << 3 << int(QMessageBox::Critical) << QStringList{"확인"} << QList<int>{1} << 1;
        QTest::newRow("4") << 4 << int(QMessageBox::Question) << QStringList{"확인", "취소"}
                           << QList<int>{1, 2} << 2;
        QTest::newRow("5") << 5 << int(QMessageBox::Question) << QStringList{"예", "아니오", "취소"}
                           << QList<int>{1, 2, 3} << 3;
        QTest::newRow("6") << 6 << int(QMessageBox::Question) << QStringList{"저장", "유지", "취소"}
                           << QList<int>{1, 2, 7} << 7;
        QTest::newRow("7") << 7 << int(QMessageBox::Question) << QStringList{"예", "아니오"}
                           << QList<int>{1, 2} << 2;
        // A type outside 1 to 7 is expected to behave just like type 1.
        QTest::newRow("unknown type")
            << 9 << int(QMessageBox::Information) << QStringList{"확인"} << QList<int>{1} << 1;
    }
    void buttons()
    {
        QFETCH(int, type);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        QFETCH(QList<int>, results);
        QFETCH(int, cancel);
        WidgetMessageDialogs dialogs;

        // A box is gone after one press, so each button gets a box of its own.
        for (int i = 0; i < buttons.size(); ++i) {
            QStringList shown;
            // Starts at values no correct box gives, so the checks below fail if the action stops
            // early.
            int shownIcon = -1;
            bool handCursor = false;
            whenShown([&](QMessageBox* box) {
                shown = buttonTexts(box);
                shownIcon = box->icon();
                QPushButton* b = buttonNamed(box, buttons.at(i));
                if (!b) {
                    // Without this the box would stay open and the test would hang; closing it
                    // lets the checks below report the missing button.
                    box->close();
                    return;
                }
                handCursor = b->cursor().shape() == Qt::PointingHandCursor;
                b->click();
            });
            const int result =
                dialogs.ShowMessageDialog(QStringLiteral("확인"), type, QStringLiteral("질문"));
            // Compared as sets because the platform style decides the order of the buttons.
            QCOMPARE(QSet<QString>(shown.cbegin(), shown.cend()),
                     QSet<QString>(buttons.cbegin(), buttons.cend()));
            QCOMPARE(shownIcon, icon);
            QVERIFY(handCursor);
            QCOMPARE(result, results.at(i));
        }

        // Escape and the close box must give the same answer. With a lone "확인" that is 1, the same
        // as pressing it.
        whenShown([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QCOMPARE(dialogs.ShowMessageDialog(QStringLiteral("확인"), type, QStringLiteral("질문")), cancel);
        whenShown([](QMessageBox* box) { box->close(); });
        QCOMPARE(dialogs.ShowMessageDialog(QStringLiteral("확인"), type, QStringLiteral("질문")), cancel);
    }

    // Enter alone answers with the default button: the first, but "아니오" on a safeguard.
    void enterTakesTheDefault_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("result");
        QTest::newRow("question") << 5 << 1;
        QTest::newRow("safeguard") << 7 << 2;
    }
    void enterTakesTheDefault()
    {
        QFETCH(int, type);
        QFETCH(int, result);
        WidgetMessageDialogs dialogs;
        whenShown([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        QCOMPARE(dialogs.ShowMessageDialog(QStringLiteral("반품확인"), type, QStringLiteral("질문")), result);
    }

    void textCaptionAndFont()
    {
        WidgetMessageDialogs dialogs;
        QString caption, text;
        // Differs from the expected PlainText, so the test fails if the label is not found.
        Qt::TextFormat format = Qt::AutoText;
        QFont font;
        whenShown([&](QMessageBox* box) {
            caption = box->windowTitle();
            // The object name Qt itself gives to the text label inside a QMessageBox.
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                text = label->text();
                format = label->textFormat();
                font = label->font();
            }
            box->close();
        });
        // Has both a bare \r and a \r\n; each must turn into a single \n, with no empty line
        // between.
        dialogs.ShowMessageDialog(QStringLiteral("엑셀변환"), 1,
                                  QStringLiteral("<b>상호</b> 저장?\r다음 줄\r\n셋째 줄"));
        QCOMPARE(caption, QStringLiteral("엑셀변환"));
        QCOMPARE(text, QStringLiteral("<b>상호</b> 저장?\n다음 줄\n셋째 줄"));
        QCOMPARE(format, Qt::PlainText); // shown as typed, never as markup
        QCOMPARE(font.pixelSize(), 15);
        // QFontInfo gives the family really in use, not the one asked for, so this fails when none
        // of the Korean fonts is installed.
        const QStringList korean{"굴림체", "GulimChe", "NanumGothicCoding", "NanumGothic"};
        QVERIFY2(korean.contains(QFontInfo(font).family()), qPrintable(QFontInfo(font).family()));
    }
};

QTEST_MAIN(TestMessageDialog)
#include "test_message_dialog.moc"
