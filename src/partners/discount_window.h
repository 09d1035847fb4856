/*
 * Declares the discount dialog, in which a group selects partners, and a partner and a category
 * together select the rates shown.
 */
#pragma once
// Tdiscountf, "할인율관리": per partner and subcategory, the discount rate order pricing applies.

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace velmora {

struct Station;
class Grid;
class GridModel;

class Tdiscountf : public QDialog
{
    Q_OBJECT
public:
    explicit Tdiscountf(Station& station, QWidget* parent = nullptr);
    ~Tdiscountf() override;

    void GridReload();
    void MemberReload(int groupRow);
    void grdmenuClickCell(int col, int row);
    void btnok1Click();

    GridModel& groupModel() { return *m_group; }
    GridModel& memberModel() { return *m_member; }
    GridModel& menuModel() { return *m_menu; }
    GridModel& itemModel() { return *m_item; }
    // Rows count from 1; moving the current row can reload the items.
    void setCurrentMember(int row);
    void setCurrentMenu(int row);

    Grid *grdgroup, *grdmember, *grdmenu, *grdmenuitem;
    QCheckBox* chkall;
    QPushButton *btnok1, *btnclose;

private:
    void reloadItems();
    // The partner whose rates are shown, or 0 when none is listed.
    qint64 currentMemberSrl() const;

    Station& m_station;
    GridModel *m_group, *m_member, *m_menu, *m_item;
};

} // namespace velmora
