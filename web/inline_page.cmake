# herd.html: the page's template with its style, its script and the compiled
# module (the WebAssembly inside it as base64) put in their places.
file(READ ${TEMPLATE} page)
file(READ ${CSS} css)
file(READ ${SCRIPT} script)
file(READ ${MODULE} module)
# A script's text ends at the first "</script"; neither part holds one.
foreach(part script module)
  string(FIND "${${part}}" "</script" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${part} holds </script")
  endif()
endforeach()
string(REPLACE "/*@PAGE_CSS@*/" "${css}" page "${page}")
string(REPLACE "/*@PAGE_SCRIPT@*/" "${script}" page "${page}")
string(REPLACE "/*@MODULE_SCRIPT@*/" "${module}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
