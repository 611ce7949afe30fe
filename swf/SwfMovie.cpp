#include "swf/SwfMovie.h"
