#pragma once
// The datatype catalogue of a connection's agent manager in wire form, loaded
// first when the server has none for that manager yet.
//
// The catalogue is kept once per manager address for the whole server run.
// While it is empty, a temporary "meta" agent of the caller's metadata session
// is started and logged on with the connection's user name and password (the
// logon loads the catalogue), then removed again. A catalogue whose load
// failed stays empty, so a later call tries again.
//
//   qv__ArrayOfConnectionDatatypeInfo* datatypes = nullptr;
//   if (!startConnectionAgent(soap, datatypes, errors, session, connection))
//       return false; // codes 16 or 28, then 26 (and 27) are in errors

struct soap;
struct qv__ArrayOfConnectionDatatypeInfo;
class MetaSession;
class QVConnection;
class SoapError;

// Fills datatypes (allocated in the call's memory) with one entry per
// datatype of the catalogue in ascending name order, each with the formats
// its default format converts to; the connection's own mapping marks the
// selected format. False, with the codes added, when the temporary agent
// could not be started (16, 26, 27) or logged on (28, 26, 27); datatypes is
// left as it was then.
bool startConnectionAgent(struct soap* soap, qv__ArrayOfConnectionDatatypeInfo*& datatypes, SoapError& errors,
                          MetaSession& session, const QVConnection& connection);
