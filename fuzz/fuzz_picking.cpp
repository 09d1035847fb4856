// Any bytes the picking system can send on its server's connection (see protocol_fuzz.h).

#include "protocol_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return velmora::fuzz::FuzzProtocol(velmora::DeviceKind::Picking, data, size);
}
