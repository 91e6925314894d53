#pragma once

class NSortImp;

// One compare-function slot declared to the sort library. The library knows a
// slot by its name; the server finds the slot from the definition block that
// the library hands to every callback.
struct ComparisonFunction {
    NSortImp* owner;
    char name[100];
    unsigned char memoryShortage;
    unsigned char nullsHigh;
};
