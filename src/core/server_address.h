#pragma once

#include <QString>

namespace velmora {

// A database server address as typed: a dotted IPv4 address (four numbers 0 to 255) or
// a host name (letters, digits and hyphens in dot-separated labels).
bool IsValidServerAddress(const QString& text);
// Several such addresses separated by commas ("db1,db2": a database server and its standby).
bool IsValidServerAddressList(const QString& text);

} // namespace velmora
