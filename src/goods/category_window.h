#pragma once
// Tcategoryf, "품목 분류 관리": categories, subcategories and manufacturers on three pages.

#include "ui/run_guarded.h"

#include <QDialog>
#include <functional>

class QPushButton;
class QTabWidget;

namespace velmora {

struct Station;
class Grid;
class GridModel;

class Tcategoryf : public QDialog
{
    Q_OBJECT
public:
    explicit Tcategoryf(Station& station, QWidget* parent = nullptr);
    ~Tcategoryf() override;

    // The goods list follows saved categories and subcategories.
    std::function<void()> categoriesSaved, subcategoriesSaved;

    void FormShow();
    void menuReload();
    void menuitemReload(qint64 menuSrl);
    void makerReload();

    // Handlers; grid rows count the header row as 0.
    void grdmenu2ClickCell(int col, int row);
    void btnok1Click();
    void btnok2Click();
    void btnok3Click();
    void btndel1Click();
    void btndel2Click();
    void btndel3Click();

    GridModel& menuModel() { return *m_menu1; }
    GridModel& menuListModel() { return *m_menu2; }
    GridModel& menuItemModel() { return *m_menuItem2; }
    GridModel& makerModel() { return *m_maker; }

    QTabWidget* pages;
    Grid *grdmenu1, *grdmenu2, *grdmenuitem2, *grdmaker;
    QPushButton *btnok1, *btnok2, *btnok3, *btndel1, *btndel2, *btndel3;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qint64 chosenMenu() const;

    Station& m_station;
    WindowGuard guarded;
    GridModel *m_menu1, *m_menu2, *m_menuItem2, *m_maker;
    bool m_shown = false;
};

} // namespace velmora
