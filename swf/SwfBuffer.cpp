#include "swf/SwfBuffer.h"
