#pragma once
// Korean is typed through an input method: the syllable being typed stays "composing"
// until the next key, and a click or a focus change must hand it to the field it was
// typed in, exactly once, before anything else happens. Left to themselves the input
// methods differ: ibus has Qt insert the composing syllable and then sends it again from
// the engine, after the focus has moved, so it lands a second time in the clicked field;
// other ones drop it. One guard for the whole program settles that, grids' editors
// included, and lets Enter on a focused button press that button.

#include <QObject>
#include <QPointer>
#include <QString>

class QApplication;
class QEventLoop;

namespace velmora {

class TypingGuard : public QObject
{
public:
    explicit TypingGuard(QObject* parent = nullptr);

    // Installs one guard on the application (owned by it); the program's start-up calls it.
    static TypingGuard* install(QApplication* app);

    // The field whose syllable is composing now, if any.
    QObject* composing() const { return m_composing; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settle();
    bool pressOnButton(QObject* watched, QEvent* event);

    QPointer<QObject> m_composing;
    QString m_preedit;
    // The last syllable that left composing and when: the same text arriving soon after
    // where nothing composes is the engine's echo.
    QString m_doneText;
    qint64 m_doneAt = 0;
    QEventLoop* m_wait = nullptr;
    bool m_settling = false;
};

} // namespace velmora
