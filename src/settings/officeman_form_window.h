#pragma once
// Tofficemanformf, "직원 등록": a new staff member, or the change of one.

#include <QDialog>
#include <array>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora {

struct Station;

class Tofficemanformf : public QDialog
{
    Q_OBJECT
public:
    // officemanSrl 0: add mode. staffChanged runs after every stored change.
    Tofficemanformf(Station& station, qint64 officemanSrl, QWidget* parent = nullptr);
    ~Tofficemanformf() override;

    std::function<void()> staffChanged;
    // Runs the address lookup (modal); tests replace it.
    std::function<int(QDialog&)> execDialog;

    qint64 officemanSrl() const { return m_srl; }

    void FormShow();
    void btnokClick();
    void btndelClick();
    void btncloseClick();
    void btnzipcodeClick();

    QLineEdit *txtname, *txtpass, *txtposition;
    QComboBox* cbxlevel;
    std::array<QLineEdit*, 3> txttel{}, txthp{};
    QLineEdit *txtzipcode, *txtsido, *txtgugun, *txtdong, *txtri, *txtbunji, *txtapt;
    QPushButton *btnok, *btndel, *btnclose, *btnzipcode;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void clearFields();

    Station& m_station;
    qint64 m_srl;
    bool m_shown = false;
};

} // namespace velmora
