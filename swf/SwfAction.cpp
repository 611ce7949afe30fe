#include "swf/SwfAction.h"
