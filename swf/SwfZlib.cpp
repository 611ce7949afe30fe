#include "swf/SwfZlib.h"
