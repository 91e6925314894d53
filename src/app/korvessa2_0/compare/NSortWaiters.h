#pragma once
// The count of compare pairs waiting for sort memory. The run's job registry
// keeps it (past a threshold it holds back new runs); the run installs the two
// calls when it makes its registry. Until then the calls do nothing.
using SortWaiterCall = void (*)();

void setSortWaiterCalls(SortWaiterCall add, SortWaiterCall remove);
void addSortWaiter();
void removeSortWaiter();
