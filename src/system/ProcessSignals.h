#pragma once

// Signals that would end the program without a word where a failed call can
// be reported instead. Both programs call these first thing in main.
namespace process_signals {

// Past the file-size limit a write fails with EFBIG, which a save or an
// export reports as no room, keeping the previous file; otherwise the
// process would be killed half-way (SIGXFSZ).
void IgnoreFileSizeLimitSignal();

// A write to a closed pipe fails with EPIPE, which the caller reports;
// otherwise the process would be killed without a message (SIGPIPE).
void IgnoreBrokenPipeSignal();

}  // namespace process_signals
