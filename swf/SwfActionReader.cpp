#include "swf/SwfActionReader.h"
