// Out-of-line destructors of the two list classes.
#include "app/korvessa2_0/defs/comparepair/QVColumnPairs.h"
#include "app/korvessa2_0/defs/comparepair/QVColumns.h"

QVColumns::~QVColumns() = default;
QVColumnPairs::~QVColumnPairs() = default;
