# cmake -DFROM=<file> -DTO=<file> -P CopyIfAbsent.cmake
# Copies FROM to TO unless something is there already: a person's notes are never overwritten.
if(NOT EXISTS "${TO}" AND NOT IS_SYMLINK "${TO}")
    configure_file("${FROM}" "${TO}.laying" COPYONLY)
    file(RENAME "${TO}.laying" "${TO}")
endif()
