// The mini-cube container marker has no behaviour; this file gives the type its translation unit.
#include "blocks/MiniCubeOnBoxContainer.h"
