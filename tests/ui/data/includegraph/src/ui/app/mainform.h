#pragma once
#include "conversionpanel.h"
#include "downloadtab.h"
