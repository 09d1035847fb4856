/*
 * Shows the modal staff login: a drawn picture, a password field and two buttons. The 입 력 button
 * and Enter in the field both end in btnokClick, which hands the text to LoginStaff and closes the
 * dialog only on success; after any other outcome a message appears and the field gets the focus
 * back. Cancelling just rejects the dialog, and the caller decides what follows from the station's
 * LoggedIn.
 */
#include "app/login_window.h"

#include "core/message_dialogs.h"
#include "core/staff_login.h"
#include "core/station.h"
#include "ui/app_look.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// A key over a badge: drawn, so the window needs no image file.
QPixmap loginPicture()
{
    // Later shapes cover earlier ones: the small blue circle makes the hole in the key's head, so
    // it has to come after the yellow one. The rectangles are the shaft and two teeth.
    QPixmap pm(120, 150);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.drawRoundedRect(QRectF(10, 10, 100, 130), 12, 12);
    p.setBrush(QColor(0xff, 0xe1, 0x4d));
    p.drawEllipse(QPointF(60, 55), 24, 24);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.drawEllipse(QPointF(60, 55), 9, 9);
    p.setBrush(QColor(0xff, 0xe1, 0x4d));
    p.drawRect(QRectF(55, 76, 10, 46));
    p.drawRect(QRectF(65, 100, 12, 7));
    p.drawRect(QRectF(65, 113, 9, 7));
    return pm;
}

} // namespace

Tloginf::Tloginf(Station& station, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_station(station)
{
    // Set before the frame takes its geometry, since rect() has to give the final size.
    setFixedSize(400, 240);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(rect());

    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(20);
    imglogo = new QLabel(frame);
    imglogo->setPixmap(loginPicture());
    layout->addWidget(imglogo, 0, Qt::AlignVCenter);

    auto* right = new QVBoxLayout;
    right->addStretch();
    auto* caption = new QLabel(QStringLiteral("직원 비밀번호"), frame);
    QFont f = caption->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    caption->setFont(f);
    right->addWidget(caption);
    txtpassword = new QLineEdit(frame);
    txtpassword->setEchoMode(QLineEdit::Password);
    txtpassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // "*"
    txtpassword->setMinimumHeight(30);
    right->addWidget(txtpassword);
    auto* buttons = new QHBoxLayout;
    btnok = new QPushButton(QStringLiteral("입 력"), frame);
    btncancel = new QPushButton(QStringLiteral("취 소"), frame);
    // Enter belongs to the password field alone, so one key press is one attempt.
    btnok->setAutoDefault(false);
    btncancel->setAutoDefault(false);
    buttons->addWidget(btnok);
    buttons->addWidget(btncancel);
    right->addLayout(buttons);
    right->addStretch();
    layout->addLayout(right, 1);

    connect(btnok, &QPushButton::clicked, this, &Tloginf::btnokClick);
    connect(btncancel, &QPushButton::clicked, this, &Tloginf::btncancelClick);
    connect(txtpassword, &QLineEdit::returnPressed, this, &Tloginf::btnokClick);
    txtpassword->setFocus();
    CentreOnScreen(*this);
}

void Tloginf::btnokClick()
{
    MessageDialogs& dialogs = m_station.dialogs;
    QString problem;
    // LoginStaff can fill problem with the reason, which is shown for KeyMissing only; the other
    // outcomes have fixed texts.
    switch (LoginStaff(m_station, txtpassword->text(), &problem)) {
    case LoginOutcome::LoggedIn:
        accept();
        return;
    case LoginOutcome::EmptyPassword:
        dialogs.ShowMessageDialog(QStringLiteral("비밀번호"), 3,
                                  QStringLiteral("직원 비밀번호를 입력하세요."));
        break;
    case LoginOutcome::NoMatch:
        dialogs.ShowMessageDialog(QStringLiteral("인증실패"), 1,
                                  QStringLiteral("직원 비밀번호를 확인 해주세요."));
        break;
    case LoginOutcome::DatabaseFailed:
        dialogs.ShowMessageDialog(
            QStringLiteral("연결실패"), 3,
            QStringLiteral("데이터 서버와 연결할 수 없습니다!\r데이터 서버 상태를 확인 바랍니다!"));
        break;
    case LoginOutcome::KeyMissing:
        dialogs.ShowMessageDialog(QStringLiteral("인증실패"), 3, problem);
        break;
    }
    // Reached after every failed attempt; the typed text stays in the field and can be corrected.
    txtpassword->setFocus();
}

void Tloginf::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Esc, so the key is taken here and does not reach the base class.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tloginf::btncancelClick()
{
    // The dialog's result is not what counts: Tmainf::Timer1Timer looks at LoggedIn, finds it
    // still N and closes the program.
    reject();
}

} // namespace velmora
