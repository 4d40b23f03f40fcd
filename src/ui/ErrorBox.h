#pragma once
#include <exception>

class QWidget;

// The one place where an error becomes a message box: every command handler
// catches what its body throws and hands it here.
void ShowErrorBox(QWidget* parent, const std::exception& error);
