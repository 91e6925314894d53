// korvcli: runs a job of the comparison server through its web service, waits
// for it on request and prints its statistics; the exit code tells the outcome.
#include <cstdlib>

#include "app/korvcli/CommandLine.h"

int main(int argc, char** argv)
{
    exit(runClient(argc, argv));
}
