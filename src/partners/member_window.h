#pragma once
// Tmemberf, "거래처관리": the trading partner list, and the door to the windows about one
// partner (record, collections, groups, levels, discounts, order entry, order history).

#include <QDialog>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

struct Station;
class Grid;
class GridModel;
class OrderBoardListener;

class Tmemberf : public QDialog
{
    Q_OBJECT
public:
    // What a window opened from the list reports when it closes.
    enum class EditOutcome { None, CollectionsSaved, Deleted, Updated };

    Tmemberf(Station& station, OrderBoardListener& board, QWidget* parent = nullptr);
    ~Tmemberf() override;

    // Runs a window opened from the list (modal); tests replace it to drive the window.
    std::function<int(QDialog&)> execDialog;

    EditOutcome editOutcome = EditOutcome::None;
    // The group window changed the groups: the order board refills its group filter.
    std::function<void()> groupsChanged;

    void FormShow();
    void btnsearchClick();
    void MemberRowAdd(qint64 memberSrl);
    void MemberRowReLoad(qint64 memberSrl);
    void MemberRowDelete(qint64 memberSrl);

    void btninsertClick();
    void btnupdateClick();
    void btnpaymentClick();
    void btnlevelClick();
    void btngroupClick();
    void btndiscountClick();
    void btnorderClick();
    void btnhistoryClick();
    // "거래처원장" for the current row's partner; "미수금현황" for all customers.
    void btnledgerClick();
    void btnreceivableClick();
    void btnpopupcloseClick();
    // The sign-ups that wait for approval, together; approving or deleting the selected
    // rows of them in one step, after a question.
    void btnwaitingClick();
    void btnapproveClick();
    void btnremoveClick();
    void grdmemberRightClickCell(int col, int row, const QPoint& globalPos);

    // Current data row (1 when there is none).
    int currentRow() const;
    void setCurrentRow(int row);
    GridModel& memberModel() { return *m_member; }

    QComboBox *cbxlevel, *cbxkind, *cbxallow, *cbxfactory;
    QLineEdit* txtkeyword;
    QPushButton *btnledger, *btnreceivable;
    QPushButton *btnwaiting, *btnapprove, *btnremove;
    QPushButton *btnsearch, *btninsert, *btnupdate, *btnpayment, *btnlevel, *btngroup, *btndiscount,
        *btnorder, *btnclose;
    Grid* grdmember;
    QFrame* pnlpopup;
    QLabel* lblpopuptitle;
    QPushButton *btnpopupupdate, *btnpopuppayment, *btnpopuporder, *btnpopuphistory, *btnpopupclose;

protected:
    void showEvent(QShowEvent* event) override;

private:
    qint64 rowSrl(int row) const;
    QList<qint64> selectedSrls() const;
    void search();
    void hidePopup();

    Station& m_station;
    OrderBoardListener& m_board;
    GridModel* m_member;
    qint64 m_popupSrl = 0;
    QString m_popupKind;
    bool m_shown = false;
    bool m_waitingOnly = false; // the list shows the waiting sign-ups (btnwaitingClick)
};

} // namespace velmora
