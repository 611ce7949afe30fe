#include "swf/SwfText.h"
