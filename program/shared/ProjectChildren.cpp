#include "shared/ProjectChildren.h"
