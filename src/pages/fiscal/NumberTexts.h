#pragma once
// The number texts live with the common helpers; this name stays for the fiscal pages.
#include "common/numbers/NumberTexts.h"
