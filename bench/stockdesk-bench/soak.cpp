#include "benchcommands.h"
#include <cstdio>

int soakMain(const QStringList &)
{
    std::fputs("stockdesk-bench soak: not built yet\n", stderr);
    return 2;
}
