#pragma once
// The korvcli command line that RunJobModify offers for a run that the plain
// command line can express: the job, and the profile that replaces the job's
// own when the run has one. Names are quoted for a POSIX shell where they
// hold anything but letters, digits and "_-.,:/@%+=", so that the line runs
// the named job and nothing else when pasted.
#include <string>

std::string offeredCommandLine(const std::string& jobName, const std::string& overrideProfileName);

// One word for a POSIX shell: unchanged when it needs no quoting, else in
// single quotes (a quote inside becomes '\'').
std::string shellWord(const std::string& text);
