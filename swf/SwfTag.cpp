#include "swf/SwfTag.h"
