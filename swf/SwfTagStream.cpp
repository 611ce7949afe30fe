#include "swf/SwfTagStream.h"
