# The editors' text rules: plain C++ over core, no Qt, so that the fuzz
# targets build them without the widgets.
set(TAVELIA_EDITOR_RULE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TextRule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaskedEditRule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RusEditRule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kvDEditRule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaskedDocEditRule.cpp)
