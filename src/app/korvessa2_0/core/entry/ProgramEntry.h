#pragma once

// The program entry of the server: answers -version, installs or removes the
// service, runs as a service (-start_service) or runs the server main in the
// console. Returns the process exit status.
int korvessaEntry(int argc, char** argv);
