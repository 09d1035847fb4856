#pragma once
// One device request under the failure guard every device server uses: the login gate,
// the field check and the protocol's handler; a failure rolls the open transaction back
// and answers with the protocol's failure reply. The fuzz targets drive the protocols
// through it too, so what they find is what a connection would meet.

#include "link/protocol.h"

#include <functional>
#include <optional>

namespace velmora {

// Serves one parsed request on the connection of `context`. `checkConnection`: reconnect
// first when the database link is down (the first request of a read). Returns the reason
// when the request failed (rolled back, failure reply sent); nothing when it was served or
// refused at the login gate.
std::optional<QString> ServeRequest(Protocol& protocol, const Request& request, RequestContext& context,
                                    bool checkConnection);

// The rest of a request after its slow work (RequestContext::slow): `then` under the same
// failure guard, with the same failure reply.
std::optional<QString> ServeRequestRest(Protocol& protocol, const Request& request, RequestContext& context,
                                        const std::function<void(RequestContext&)>& then);

} // namespace velmora
