#pragma once
// The manager's look at its database file as it starts: a file that is
// missing or no SQLite database makes every agent start fail, and the user
// should hear of it then, not when a run starts.

#include <string>

// What an agent would meet opening the file and listing its tables; empty
// when both work.
std::string databaseFileProblem(const std::string& file);
