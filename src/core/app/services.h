#pragma once

class TUserInterface;
class TDesktop;
class TLogs;

// The few process-wide services every subsystem reaches: the user (messages,
// questions, dialogs), the desktop session, and the in-memory logs. The program
// installs the windowed user interface at start; headless runs and tests install
// their own.
namespace Services {
TUserInterface &ui();
void setUi(TUserInterface *ui);
TDesktop &desktop();
void setDesktop(TDesktop *desktop);
TLogs &logs();
} // namespace Services
