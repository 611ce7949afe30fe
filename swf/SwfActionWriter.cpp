#include "swf/SwfActionWriter.h"
