# cmake -DINPUT=file -DOUTPUT=header -DSYMBOL=name -P EmbedText.cmake
# Writes a header holding the text of INPUT as a C++ raw string constant.
file(READ "${INPUT}" content)
set(text "#pragma once\n// Generated from ${INPUT}. Do not edit.\ninline constexpr const char* ${SYMBOL} = R\"QUAVEL_EMBED(${content})QUAVEL_EMBED\";\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
