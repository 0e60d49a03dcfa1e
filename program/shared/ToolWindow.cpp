#include "shared/ToolWindow.h"
