/*
 * Entry point that hands the command line to the shared test harness.
 */
#include "testmain.h"

int main(int argc, char **argv)
{
    return TestMain::run(argc, argv);
}
