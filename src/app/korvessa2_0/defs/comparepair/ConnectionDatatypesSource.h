#pragma once
// Where format fixing finds the datatype catalogue of a connection's agent
// manager. The catalogues live with the agent connections, which build on the
// definitions; so the agent layer installs the source at start-up instead of
// the definitions calling it. With no source installed every catalogue is
// empty (only client-chosen formats and connection type mappings then fix a
// pair).
//
//   setConnectionDatatypesSource(&catalogueOfManager);  // once, at start-up
//   QVConnectionDatatypes types = connectionDatatypes(connection, true);
#include "app/korvessa2_0/defs/format/QVConnectionDatatypes.h"

class QVConnection;

// fetch: fill an empty catalogue from an agent first; otherwise use the cache
// as it is.
using ConnectionDatatypesSource = QVConnectionDatatypes (*)(const QVConnection& connection, bool fetch);

// Replaces the source (null removes it); safe from any thread.
void setConnectionDatatypesSource(ConnectionDatatypesSource source);
// The catalogue of the connection's manager from the installed source.
QVConnectionDatatypes connectionDatatypes(const QVConnection& connection, bool fetch);
