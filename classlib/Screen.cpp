/*
 * Defines the global screen pointer, which starts out as null.
 */
#include "Screen.h"

TScreen* Screen = nullptr;
