#pragma once
// "dump stacks": the stacks of the threads of one compare pair of a running
// job, written to the log. The text names the run item as "(job, group, pair)".
void listThreadsOfJob(const char* runIdText);
