/*
 * Defines Base, the function the other libraries call; it returns 1.
 */
#include "Base.h"

int Base() { return 1; }
