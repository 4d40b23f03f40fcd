#pragma once
// Declarations of a given size for the save and journal tests, and a child
// process to kill in the middle of a save.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "model/DeclClass.h"
#include "storage/DeclFile.h"

namespace saved_files {

// A declaration of some size; `tag` tells one from another, and tags of one
// length give files of one size.
inline void Fill(TDeclClass& d, int incomes, const std::string& tag) {
  d.Person.Info.Surname = tag;
  for (int i = 0; i < incomes; ++i) {
    TPercent e;
    e.Code = 1000 + i;
    e.Amount = Money::FromUnits(12345 + i);
    e.Rate = Money::FromRoubles(13);
    d.IncomesSpecial.Add(e, tag + " source " + std::to_string(i));
  }
}

inline std::string Bytes(int incomes, const std::string& tag) {
  TDeclClass d;
  Fill(d, incomes, tag);
  return SaveDeclarationToBytes(d);
}

inline void Save(const std::string& path, int incomes, const std::string& tag) {
  TDeclClass d;
  Fill(d, incomes, tag);
  SaveDeclaration(d, path);
}

// Runs f in a child process and gives its exit code (98 for an exception), or
// 1000 + the signal that ended it.
inline int InChild(const std::function<int()>& f) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    int code = 99;
    try {
      code = f();
    } catch (...) {
      code = 98;
    }
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Starts saving `incomes` incomes tagged `tag` into path in a child process
// and returns once the child says its save begins: the child, or -1.
inline pid_t StartChildSave(const std::string& path, int incomes, const std::string& tag) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    if (write(ready[1], "s", 1) != 1) _exit(2);
    Save(path, incomes, tag);
    _exit(0);
  }
  close(ready[1]);
  char started;
  const bool said = child > 0 && read(ready[0], &started, 1) == 1;
  close(ready[0]);
  if (child > 0 && !said) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

// The save of StartChildSave killed `micros` microseconds after it began.
inline void KillSaveAfter(const std::string& path, int incomes, const std::string& tag, long micros) {
  const pid_t child = StartChildSave(path, incomes, tag);
  ASSERT_GT(child, 0);
  const timespec wait{0, micros * 1000};
  nanosleep(&wait, nullptr);
  kill(child, SIGKILL);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
}

// How long the save of StartChildSave takes, from the child's word to its
// end: the kills are spread over that (a child pays for the pages it shares
// with its parent, which a save in the parent does not).
inline long ChildSaveMicros(const std::string& path, int incomes, const std::string& tag) {
  const pid_t child = StartChildSave(path, incomes, tag);
  if (child <= 0) return 0;
  const auto start = std::chrono::steady_clock::now();
  waitpid(child, nullptr, 0);
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace saved_files
