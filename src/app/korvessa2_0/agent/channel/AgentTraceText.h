#pragma once
// Pure helpers of the agent connection, kept apart so that they can be tested
// as tables.
#include <cstdint>
#include <string>

// The XML text with the value of every password="..." attribute replaced by
// "********", for trace lines.
std::string maskPasswordAttributes(const char* text, int32_t length);

// The agent reply time-out in hundredths of a second: 600000 (100 minutes),
// unless the text (KORVESSA_AGENT_REPLY_TIMEOUT, in seconds) is a whole
// number from 1 to 21474836, which then gives the time-out.
int32_t agentReplyTimeout(const char* seconds);

// Whether a text may stand inside one TAB-separated field of the manager's
// START request: no TAB, no other control character.
bool isStartFieldText(const std::string& text);
