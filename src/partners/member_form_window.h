#pragma once
// Tmemberformf, "거래처 등록": a new partner, or the change or deletion of one.

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velmora {

struct Station;
class Tmemberf;

class Tmemberformf : public QDialog
{
    Q_OBJECT
public:
    // memberSrl 0 opens a new partner; `list` (may be null) hears of inserts, changes and deletions.
    Tmemberformf(Station& station, Tmemberf* list, qint64 memberSrl, QWidget* parent = nullptr);
    ~Tmemberformf() override;

    // Runs the address lookup (modal); tests replace it.
    std::function<int(QDialog&)> execDialog;

    qint64 memberSrl() const { return m_memberSrl; }

    void FormShow();
    void FormClear();
    void rdoinClick();
    void btndoubleidClick();
    void btnokClick();
    void btndelClick();
    void btnzipcodeClick();

    QRadioButton *rdoin, *rdoout;
    QLineEdit *txtid, *txtpass, *txtname, *txtcompany, *txtincome1, *txttel1, *txthp1;
    QLineEdit *txtzipcode, *txtsido, *txtgugun, *txtdong, *txtri, *txtbunji, *txtapt;
    QComboBox *cbxgroup, *cbxlevel, *cbxmanager, *cbxallow;
    std::array<QCheckBox*, 7> chkweek{}; // Sunday first
    QCheckBox* chkfactorytype;
    QPushButton *btndoubleid, *btnzipcode, *btnok, *btndel, *btncancel;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool validate();

    Station& m_station;
    Tmemberf* m_list;
    qint64 m_memberSrl;
    bool m_shown = false;
};

} // namespace velmora
