// The full-version link (nothing to do on these platforms).
#include "ui/FullVersionLink.h"
