/*
 * Tells the kernel to ignore each signal for the whole process, from the call onward.
 */
#include "system/ProcessSignals.h"

#include <signal.h>

namespace process_signals {

void IgnoreFileSizeLimitSignal() { ::signal(SIGXFSZ, SIG_IGN); }

void IgnoreBrokenPipeSignal() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace process_signals
