#pragma once
// The device servers of a station in server mode: PDA, picking system, staff phones and
// partners' ordering app, with the lists of logged-in PDAs and phones.
//
// Stand-in: listens on nothing until the device servers arrive.

#include "core/grid_model.h"

#include <QObject>

namespace velmora {

struct Station;
class OrderBoardListener;

class DeviceHub : public QObject
{
    Q_OBJECT
public:
    DeviceHub(Station& station, OrderBoardListener& board, QObject* parent = nullptr);

    struct Ports
    {
        quint16 pda = 5201, picking = 5301, smp = 5401, smpo = 5501;
    };
    bool listen(const Ports& ports);
    void close();
    // The goodbye texts to every connected phone, ordering app and PDA.
    void sendGoodbyes();

    GridModel& grdpdaconnect() { return m_pda; }
    GridModel& grdsmartconnect() { return m_smart; }

private:
    Station& m_station;
    OrderBoardListener& m_board;
    GridModel m_pda{4, 0};
    GridModel m_smart{4, 0};
};

} // namespace velmora
