#include "benchcommands.h"
#include <cstdio>

int measureMain(const QStringList &)
{
    std::fputs("stockdesk-bench: the measures are not built yet\n", stderr);
    return 2;
}
