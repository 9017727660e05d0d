# Read when cpack runs: a package built only to be inspected (the package test) may be compressed fast.
if(DEFINED ENV{KESTRIX_PACKAGE_COMPRESSION})
    set(CPACK_DEBIAN_COMPRESSION_TYPE $ENV{KESTRIX_PACKAGE_COMPRESSION})
endif()
