#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace velmora {

class MessageDialogs;

// Asks for the database server's address when the settings file holds none, and writes
// it with client mode; the program is started again afterwards.
class Tserveripf : public QDialog
{
    Q_OBJECT
public:
    // Creates the settings file (both keys empty) when it does not exist.
    Tserveripf(const QString& settingsPath, MessageDialogs& dialogs, QWidget* parent = nullptr);

    void btnokClick();
    void btncancelClick();

    QLineEdit* txtip;       // child
    QPushButton* btnok;     // child
    QPushButton* btncancel; // child

private:
    QString m_settingsPath;
    MessageDialogs& m_dialogs;
};

} // namespace velmora
