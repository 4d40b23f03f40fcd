#pragma once

// Qt's own texts (the buttons of message boxes, the file dialogs, the
// context menus of edit boxes) in the interface's language: Russian by
// Qt's translation catalogue, English by none.
namespace ui {

void SetQtLanguage(bool english);
// The language last set: true for English.
bool QtLanguageEnglish();

}  // namespace ui
