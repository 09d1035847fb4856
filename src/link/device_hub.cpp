#include "link/device_hub.h"

namespace velmora {

DeviceHub::DeviceHub(Station& station, OrderBoardListener& board, QObject* parent)
    : QObject(parent), m_station(station), m_board(board)
{
    for (GridModel* list : {&m_pda, &m_smart}) {
        list->setColumnWidth(0, 60);
        list->setColumnWidth(1, 110);
        list->setColumnWidth(2, 0);
        list->setColumnWidth(3, 185);
    }
}

bool DeviceHub::listen(const Ports&)
{
    return true;
}

void DeviceHub::close() {}

void DeviceHub::sendGoodbyes() {}

} // namespace velmora
