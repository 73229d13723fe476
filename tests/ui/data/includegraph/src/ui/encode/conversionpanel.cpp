#include "conversionpanel.h"
#include "settingsform.h"
