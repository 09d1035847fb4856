#pragma once
// Tmembergroupf, "거래처 그룹 관리": names the partner groups and moves partners between them.

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora {

struct Station;
class Grid;
class GridModel;

class Tmembergroupf : public QDialog
{
    Q_OBJECT
public:
    enum class SearchMode { None, Group, Search };

    explicit Tmembergroupf(Station& station, QWidget* parent = nullptr);
    ~Tmembergroupf() override;

    // The groups changed: the order board refills its group filter.
    std::function<void()> groupsChanged;

    void GroupReload();
    void btnsearchClick();
    void grdgroupClickCell(int col, int row);
    void grdgroupEnterKey(); // Enter in the name column
    void btngroupokClick();
    void btngroupdelClick();
    void btnchangeokClick();

    GridModel& groupModel() { return *m_group; }
    GridModel& memberModel() { return *m_member; }
    SearchMode searchMode() const { return m_mode; }
    int currentGroupRow() const;
    void setCurrentGroupRow(int row);

    QComboBox *cbxlevel, *cbxgroup;
    QLineEdit* txtkeyword;
    QPushButton *btnsearch, *btngroupok, *btngroupdel, *btnchangeok, *btnclose;
    Grid *grdgroup, *grdmember;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillMembers(const std::vector<QStringList>& rows);
    void refreshMembers();

    Station& m_station;
    GridModel *m_group, *m_member;
    SearchMode m_mode = SearchMode::None;
    qint64 m_shownGroup = 0;
};

} // namespace velmora
