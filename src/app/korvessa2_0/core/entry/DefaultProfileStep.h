#pragma once

// Loads the process-wide default profile "$system-default" from the
// repository; false (with the reason logged) when it cannot be had.
bool loadDefaultProfileStep();
// Deletes the default profile when there is one.
void deleteDefaultProfileStep();
