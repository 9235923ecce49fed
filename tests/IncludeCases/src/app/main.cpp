// The program links both siblings: it may include either.
#include "left/Left.h"
#include "right/Right.h"

int main() { return Left() + Right(); }
