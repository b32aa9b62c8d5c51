# Writes a C++ header holding a text file as a string constant, at build time:
#   cmake -DINPUT=file -DOUTPUT=header -DNAME=identifier -P embed_text.cmake
# The text is split into raw string pieces of at most 8000 bytes, which every
# compiler takes, joined by the compiler into one literal.
file(READ "${INPUT}" text)
string(LENGTH "${text}" size)
set(out "// Generated from ${INPUT}; do not edit.\n#pragma once\n\nnamespace binario {\n\ninline constexpr const char ${NAME}[] =\n")
set(offset 0)
while(offset LESS size)
  string(SUBSTRING "${text}" ${offset} 8000 piece)
  string(APPEND out "    R\"binario_embed(${piece})binario_embed\"\n")
  math(EXPR offset "${offset} + 8000")
endwhile()
string(APPEND out "    \"\";\n\n}  // namespace binario\n")
file(WRITE "${OUTPUT}" "${out}")
