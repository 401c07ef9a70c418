// The finger-snap anchor marker has no behaviour; this file gives the type its translation unit.
#include "tutorial/FingerSnapTargetScript.h"
