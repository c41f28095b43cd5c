# Makes serve_page.cpp: the live page's files as string constants, so that
# the server serves only what was built into it.
# cmake -DPAGE_DIR=... -DOUTPUT=... -P embed_page.cmake
set(text "// Made at build time from serve/page by serve/embed_page.cmake.\n#include \"serve/web_server.h\"\n")
foreach(pair "index.html;kServeIndexHtml" "app.js;kServeAppJs" "app.css;kServeAppCss")
  list(GET pair 0 file)
  list(GET pair 1 name)
  file(READ "${PAGE_DIR}/${file}" content)
  string(APPEND text "const char* const ${name} = R\"KESTRANE_PAGE(${content})KESTRANE_PAGE\";\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
