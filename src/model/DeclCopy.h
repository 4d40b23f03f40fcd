#pragma once
#include <memory>

class TDeclClass;

// A deep copy of a declaration, derived figures included: the main window
// lets the shown page write into a copy to learn what a save would hold
// without touching the declaration itself.
std::unique_ptr<TDeclClass> CopyDeclaration(const TDeclClass& decl);
