/*
 * Declares Left and includes Base's header, which includes this header back.
 */
#pragma once
#include "base/Base.h"

int Left();
