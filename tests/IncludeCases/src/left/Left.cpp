// A sibling's header, named from src/ and from beside this file; a file of no library's
// (generated, or not there) is not looked at.
#include "Left.h"

#include "../right/Right.h"
#include "generated.h"
#include "right/Right.h"

int Left() { return Base(); }
