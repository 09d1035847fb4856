/*
 * Shows a small frameless dialog that takes a server address and stores it in the settings file.
 * The constructor makes sure that file exists, builds the child widgets and connects them. The OK
 * button and the Enter key both lead to btnokClick, which checks the text, writes two settings and
 * closes the dialog as accepted. Bad input or a failed write shows a message and leaves the dialog
 * open, so an accepted result means both values were written.
 */
#include "app/server_ip_window.h"

#include "core/message_dialogs.h"
#include "core/server_address.h"
#include "core/settings_file.h"
#include "ui/app_look.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

Tserveripf::Tserveripf(const QString& settingsPath, MessageDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_settingsPath(settingsPath), m_dialogs(dialogs)
{
    createSettingsFileIfMissing(m_settingsPath);
    setWindowTitle(QStringLiteral("물류 서버아이피 설정"));
    setFixedSize(400, 160);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    // rect() has its final size only after setFixedSize above, and no layout resizes the frame
    // later.
    frame->setGeometry(rect());
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 10);
    auto* caption = new QLabel(QStringLiteral("물류 서버아이피 입력"), frame);
    caption->setAutoFillBackground(true);
    caption->setStyleSheet(
        QStringLiteral("QLabel { background: #1f4e8c; color: white; font-weight: bold; padding: 6px; }"));
    layout->addWidget(caption);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 6, 16, 0);
    body->addWidget(new QLabel(QStringLiteral("설정 완료 후 프로그램을 다시 실행하세요."), frame));
    auto* row = new QHBoxLayout;
    txtip = new QLineEdit(frame);
    txtip->setMaxLength(253);
    row->addWidget(txtip, 1);
    btnok = new QPushButton(QStringLiteral("입 력"), frame);
    btncancel = new QPushButton(QStringLiteral("취 소"), frame);
    // QDialog lets Enter press an auto-default button. With returnPressed connected as well, one
    // key press could run btnokClick twice.
    btnok->setAutoDefault(false);
    btncancel->setAutoDefault(false);
    row->addWidget(btnok);
    row->addWidget(btncancel);
    body->addLayout(row);
    layout->addLayout(body);
    layout->addStretch();

    connect(btnok, &QPushButton::clicked, this, &Tserveripf::btnokClick);
    connect(btncancel, &QPushButton::clicked, this, &Tserveripf::btncancelClick);
    connect(txtip, &QLineEdit::returnPressed, this, &Tserveripf::btnokClick);
    txtip->setFocus();
    CentreOnScreen(*this);
}

void Tserveripf::btnokClick()
{
    const QString address = txtip->text().trimmed();
    if (!IsValidServerAddressList(address)) {
        m_dialogs.ShowMessageDialog(QStringLiteral("서버아이피"), 3,
                                    QStringLiteral("서버 주소를 확인하세요.\r"
                                                   "IP 주소(예: 192.168.0.10) 또는 서버 이름을 입력하세요."));
        txtip->setFocus();
        return;
    }
    // The trimmed text that passed the check is what gets stored. The second write runs only if
    // the first succeeded.
    if (!writeSetting(m_settingsPath, QStringLiteral("SERVER_IP"), QStringLiteral("IP"), address) ||
        !writeSetting(m_settingsPath, QStringLiteral("Type"), QStringLiteral("S_C"), QStringLiteral("C"))) {
        m_dialogs.ShowMessageDialog(QStringLiteral("서버아이피"), 3,
                                    QStringLiteral("설정 파일을 저장할 수 없습니다.\r") + m_settingsPath);
        return;
    }
    accept();
}

// Writes no setting, but a settings file created by the constructor stays.
void Tserveripf::btncancelClick()
{
    reject();
}

} // namespace velmora
