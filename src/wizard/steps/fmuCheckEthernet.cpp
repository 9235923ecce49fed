#include "fmuCheckEthernet.h"
