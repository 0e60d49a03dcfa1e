#include "editor/TuningWindow.h"
