// The program's answer to being asked to end from outside (a logout, `kill`, Ctrl+C in a
// terminal): a job under way ends as a failed one, the settings are written, then the program
// ends as the signal asked.
#pragma once

namespace clipora {

class TCliporaForm;

// Catches SIGTERM, SIGINT and SIGHUP for the rest of the program's life and answers each on the
// window's thread, from the event loop. Gives false when they could not be caught.
bool EndOnTerminationSignals(TCliporaForm& form);

}  // namespace clipora
