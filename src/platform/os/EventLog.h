#pragma once

// The system event log (syslog). Each entry names its source and event id.
class EventLog {
public:
    enum Type { Information, Warning, Error };

    static void report(const char* source, Type type, unsigned long eventId, const char* text);
};
