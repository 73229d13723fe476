#include "settingsform.h"
#include "app/uishell.h"
