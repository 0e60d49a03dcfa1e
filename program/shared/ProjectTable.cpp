#include "shared/ProjectTable.h"
