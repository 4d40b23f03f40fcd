#pragma once
#include <string>

class TDeclClass;

// Opening a declaration for a person, in the words the program shows. The
// window and the command-line tool both open files through here.
enum class TLoadFailure {
  None,
  NotFound,     // no file of that name: nothing was created
  BadFormat,    // "Неправильный формат файла декларации, возможно он поврежден."
  NoResources,  // "Недостаточно ресурсов для программы."
  Busy,         // another program holds the file (a save is going on)
  NotAFile,     // the name is that of a folder
  Interrupted,  // a save was stopped half-way and could not be finished here:
                // the message says where the journal with both copies lies
  Other,        // any other error: its own message
};

struct TLoadResult {
  TLoadFailure Failure = TLoadFailure::None;
  std::string Message;  // what to tell the user (UTF-8); empty on success
  std::string Detail;   // the storage layer's own words, when they add something; else empty
  bool Ok() const { return Failure == TLoadFailure::None; }
};

// Loads the file into decl. A save stopped while it rewrote the file in place
// is finished first (see storage/InPlaceJournal.h). Never throws: every
// failure comes back as its message. After a failure decl may hold part of the file; callers that go
// on working replace it by an empty declaration.
TLoadResult LoadDeclaration(TDeclClass& decl, const std::string& fileName);
