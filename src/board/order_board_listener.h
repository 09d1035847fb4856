#pragma once
// What a device handler or a window tells the order board: an order (date YYYYMMDD,
// number of the day) was added, changed or removed on list 1 (office, web and phone
// orders) or list 2 (PDA orders). The main window's board implements it.

#include <QString>
#include <QtGlobal>

namespace velmora {

class OrderBoardListener
{
public:
    virtual ~OrderBoardListener() = default;
    virtual void MasterRowAdd1(const QString& regdate, qint64 saleNo) = 0;
    virtual void MasterRowAdd2(const QString& regdate, qint64 saleNo) = 0;
    virtual void MasterRowReLoad1(const QString& regdate, qint64 saleNo) = 0;
    virtual void MasterRowReLoad2(const QString& regdate, qint64 saleNo) = 0;
    virtual void MasterRowDelete1(const QString& regdate, qint64 saleNo) = 0;
    virtual void MasterRowDelete2(const QString& regdate, qint64 saleNo) = 0;
    // Some other connection (a workstation, the device hub, another system) changed the
    // order: the board re-reads it and shows it where a refresh would, or drops it. Boards
    // that only hear their own program ignore it.
    virtual void MasterRowChanged(const QString& regdate, qint64 saleNo)
    {
        Q_UNUSED(regdate);
        Q_UNUSED(saleNo);
    }
};

// For stations and tests without a board.
class NullOrderBoard : public OrderBoardListener
{
public:
    void MasterRowAdd1(const QString&, qint64) override {}
    void MasterRowAdd2(const QString&, qint64) override {}
    void MasterRowReLoad1(const QString&, qint64) override {}
    void MasterRowReLoad2(const QString&, qint64) override {}
    void MasterRowDelete1(const QString&, qint64) override {}
    void MasterRowDelete2(const QString&, qint64) override {}
};

} // namespace velmora
