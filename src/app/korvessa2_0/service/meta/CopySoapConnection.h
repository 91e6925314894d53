#pragma once
// A wire connection turned into a QVConnection: what the browsing operations
// hand to the agents and what the connection operations store.

class QVConnection;
class SoapError;
struct qv__Connection;

// Copies name, manager host and port always, type and description when
// present, every option whose id is an attribute (1 to 7) and has a value, and
// for each datatype its first selected format. Always true.
bool copySoapConnection(QVConnection& connection, const qv__Connection& conn);

// True when conn carries the strings a connection needs (name, mgr-name);
// otherwise adds code 15 with the first missing element's name.
bool checkSoapConnection(SoapError& errors, const qv__Connection& conn);

// A connection that brings no password of its own (option 2 absent or empty)
// and names a stored connection with the same manager host and port logs on
// with the stored password; anything else keeps what it brought. The password
// never reaches a log line.
void takeStoredPassword(QVConnection& connection);
