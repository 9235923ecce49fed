#pragma once
// The groups of the main window's list and the pages of each, in creation and list order.
#include "shell/PageGroup.h"

// All 12 groups; each holds the pages that exist.
const std::vector<TPageGroup>& PageGroups();
