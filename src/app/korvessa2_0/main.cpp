/*
 * Hands the command line to korvessaEntry and exits with its result.
 */
#include "app/korvessa2_0/core/entry/ProgramEntry.h"

int main(int argc, char** argv)
{
    return korvessaEntry(argc, argv);
}
