#pragma once

#include "logs/diagnosticbundle.h"

// "Generate logs": writes the bundle, then tells the user where the archive is or
// that it failed. Returns whether the archive was written.
bool MakeDiagnosticBundle(const TDiagnosticBundle &bundle);
