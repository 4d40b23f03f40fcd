#pragma once

class TMainForm;

// What tests that run the program itself as a child process need, switched
// on only by environment variables that nobody sets by chance:
//
//   TAVELIA_TEST_SPLASH_MS=n          the splash waits n ms instead of 3000
//   TAVELIA_TEST_RECOVERY_DELAY_MS=n  the recovery copy is written n ms after the last change
//   TAVELIA_TEST_ANSWERS=yes,no,…     every message box is answered by the next word
//                                     (yes, no, ok, cancel) instead of being shown, and its
//                                     text printed on standard output as "box <text>"
//   TAVELIA_TEST_CONTROL=1            commands are read from standard input, one a line:
//                                     "set <box> <text>" (the box by its name), "state"
//                                     (prints "state <1 when unsaved, else 0> <title>"),
//                                     "exit"; "ready" is printed once the start is over
namespace test_seams {

// Before the first window.
void FromEnvironment();
// Once the main window is shown.
void Control(TMainForm& window);

}  // namespace test_seams
