#pragma once
// The process-wide default profile: the profile "$system-default", loaded once
// at start-up (with the settings it inherits from the base profiles) and only
// read afterwards. It holds no repository connection.
class QVProfile;

// The start-up step: draws a pooled connection from the process-wide
// repository pool, makes a new profile on it the default profile, loads
// "$system-default" by name with details inside a transaction of its own
// (committed whatever the load answered), then detaches the profile from the
// connection. False after logging why when the load failed; the default
// profile then stays, empty.
bool loadDefaultProfile();

// The default profile; null before loadDefaultProfile() and after
// deleteDefaultProfile().
QVProfile* getDefaultProfile();

// The clean-up: deletes the default profile, if any, and resets the pointer.
void deleteDefaultProfile();
