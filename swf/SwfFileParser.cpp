#include "swf/SwfFileParser.h"
