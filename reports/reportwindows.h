#pragma once
// The name the program's start-up looks for.
#include "reportswindows.h"
