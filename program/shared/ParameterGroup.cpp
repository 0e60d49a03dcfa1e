#include "shared/ParameterGroup.h"
