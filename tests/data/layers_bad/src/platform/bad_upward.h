// A planted fault for the layer check: the bottom layer includes one above it.
#pragma once

#include <sys/stat.h>

#include "common/file_replace.h"
#include "platform/file_error.h"
