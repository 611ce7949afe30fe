#include "swf/SwfShape.h"
