#include "fmuCheckRNDIS.h"
