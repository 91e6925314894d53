#pragma once
// The process-wide default profile: the profile "$system-default", loaded once
// at start-up (with the settings it inherits from the base profiles) and only
// read afterwards. It holds no repository connection.
class QVProfile;

class DefaultProfile {
public:
    static const char* const NAME; // "$system-default"

    // The start-up step: draws a pooled connection from the process-wide
    // repository pool, makes a new profile on it the default profile, loads it
    // by name with details inside a transaction of its own (committed whatever
    // the load answered), then detaches the profile from the connection, which
    // goes back to the pool. False, after logging why, when the load failed;
    // the default profile then stays, empty.
    static bool load();

    // The default profile; null before load() and after destroy().
    static QVProfile* get();

    // The clean-up: deletes the default profile, if any, and resets the pointer.
    static void destroy();

private:
    static QVProfile* profile_;
};
