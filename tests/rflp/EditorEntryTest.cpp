// Not written yet.
#include "TestSupport.h"
