#include "swf/SwfWriter.h"
