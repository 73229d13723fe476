#include "downloadtab.h"
#include "mainform.h"
