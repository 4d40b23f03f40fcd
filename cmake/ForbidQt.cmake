# cmake -DFILES=<list> -DSTAMP=<file> -P ForbidQt.cmake
# Fails when one of FILES includes a Qt header (<QString>, <QtCore/...>, <qglobal.h>).
set(bad)
foreach(file ${FILES})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|q[a-z0-9_]+\\.h)")
  if(lines)
    list(APPEND bad "${file}: ${lines}")
  endif()
endforeach()
if(bad)
  string(REPLACE ";" "\n  " bad "${bad}")
  message(FATAL_ERROR "Core must not include Qt headers:\n  ${bad}")
endif()
file(TOUCH ${STAMP})
