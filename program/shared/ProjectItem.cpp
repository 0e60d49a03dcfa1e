#include "shared/ProjectItem.h"
