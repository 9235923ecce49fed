#pragma once
// Up into a library built on this one.
#include "left/Left.h"

int Base();
