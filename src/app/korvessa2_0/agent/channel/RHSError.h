#pragma once
// Outcome of the last operation of an agent connection (RHSAgent), kept in
// the agent together with a fixed message text.

enum RHSError {
    RHSErrorNone = 0,
    RHSErrorRemote = 1, // the agent answered an error code; a start failed
    RHSErrorIpcRead = 2, // no reply frame came
    RHSErrorIpcWrite = 3, // the request frame could not be sent
    RHSErrorMessageMalformed = 4, // the reply is no "IPC" document with a "code"
    RHSErrorMessageContents = 5, // the reply lacks the part the request needs
    RHSErrorDatatypeInfo = 6, // the datatype catalogue could not be read
    RHSErrorDbmsTypeCheck = 7 // the manager reports another database kind
};

// The enumerator's name ("RHSErrorNone" ...); "RHSErrorUnknown" outside 0..7.
const char* rhsErrorName(int error);
