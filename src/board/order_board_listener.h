#pragma once
// What a device handler or a window tells the order board: an order (date YYYYMMDD,
// number of the day) was added, changed or removed on list 1 (office, web and phone
// orders) or list 2 (PDA orders). The main window's board implements it.

#include <QString>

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
