# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=kName -DNAMESPACE=ns -DHEADER=h
#   -P embed_bytes.cmake
# Writes a source file defining the bytes of INPUT as the array NAME and its
# size as NAME with "Size" in place of "Bytes".
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
       "\\1\n" bytes "${bytes}")
string(REPLACE "Bytes" "Size" size_name "${NAME}")
file(WRITE ${OUTPUT}.new
"// Written by the build from ${INPUT}; not to be edited.
#include \"${HEADER}\"

namespace ${NAMESPACE} {

const unsigned char ${NAME}[] = {
${bytes}
};
const size_t ${size_name} = ${size};

}  // namespace ${NAMESPACE}
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
