#include "link/device_hub.h"

namespace velmora {

DeviceHub::DeviceHub(Station& station, OrderBoardListener& board, QObject* parent)
    : QObject(parent), m_station(station), m_board(board)
{
}

bool DeviceHub::listen(const Ports&) { return true; }

void DeviceHub::close() {}

void DeviceHub::sendGoodbyes() {}

} // namespace velmora
