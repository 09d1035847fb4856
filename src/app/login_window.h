#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

struct Station;

// Staff log in with their password; accepted once a staff member is logged in,
// rejected by "취 소".
class Tloginf : public QDialog
{
    Q_OBJECT
public:
    explicit Tloginf(Station& station, QWidget* parent = nullptr);

    void btnokClick();
    void btncancelClick();

    QLabel* imglogo;        // child
    QLineEdit* txtpassword; // child
    QPushButton* btnok;     // child
    QPushButton* btncancel; // child

protected:
    // Only "취 소" ends the program; Esc does nothing here.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Station& m_station;
};

} // namespace velmora
