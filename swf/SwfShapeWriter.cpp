#include "swf/SwfShapeWriter.h"
