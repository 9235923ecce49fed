/*
 * Defines Right through Base and includes a table file from the left folder.
 */
#include "Right.h"

#include "left/Table.inc"

int Right() { return Base(); }
