#pragma once
#include <QStringList>

// Each sub-command takes the arguments after its name and returns the process exit code.
int measureMain(const QStringList &args);
int soakMain(const QStringList &args);
