# Writes the bytes of IN as a C++ array (kDemoDescriptionBytes) into OUT.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Made by the build from data/demo/bid.txt.\n#include <cstddef>\nnamespace bb::tools {\n"
  "extern const unsigned char kDemoDescriptionBytes[];\nextern const std::size_t kDemoDescriptionSize;\n"
  "const unsigned char kDemoDescriptionBytes[] = {\n${bytes}0};\nconst std::size_t kDemoDescriptionSize = ${size};\n}\n")
