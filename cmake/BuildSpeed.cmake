# What a clean build costs: docs/BUILDING.md has the measurements behind each choice here.

# lld links the test programs in a fraction of the time ld.bfd takes with their debug information;
# gold where lld is missing. Both are drop-in for what we link (plug-ins, --no-as-needed, rpaths).
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TAMSIO_LINKER_LLD)
if(TAMSIO_LINKER_LLD)
    add_link_options(-fuse-ld=lld)
else()
    check_linker_flag(CXX -fuse-ld=gold TAMSIO_LINKER_GOLD)
    if(TAMSIO_LINKER_GOLD)
        add_link_options(-fuse-ld=gold)
    endif()
endif()

# Files compiled as one translation unit per batch (below): 8 to a batch, or a whole target at once;
# or, with TAMSIO_BATCHES off, each file alone, as a reader sees it: a file that misses an include
# then fails to compile instead of borrowing it from the file before it in its batch (the clang leg
# of scripts/test builds so), and an edit recompiles the one file, not its batch.
option(TAMSIO_BATCHES "Compile files in batches of 8 (OFF: each file alone)" ON)
option(TAMSIO_WHOLE_TARGET_BATCHES "Compile each target's files as one translation unit (finds name clashes)" OFF)
if(TAMSIO_WHOLE_TARGET_BATCHES)
    set(TAMSIO_BATCH_SIZE 0)
else()
    set(TAMSIO_BATCH_SIZE 8)
endif()

# The test programs' own code: most of a clean build's processor time went into optimising it,
# although it only drives the libraries (which keep the build type's optimisation). Unoptimised it
# compiles in about two thirds of the time and steps better in a debugger; NDEBUG stays as it is, so
# inline code in our headers behaves the same in a test and in a library.
set(TAMSIO_TEST_COMPILE_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O0>)

# Each test program compiles its sources as one translation unit per batch: they share their headers
# and most template instantiations (gtest's printers and comparisons above all), which otherwise cost
# every file again.
function(tamsio_batch_test_sources target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${TAMSIO_BATCHES} UNITY_BUILD_BATCH_SIZE ${TAMSIO_BATCH_SIZE})
endfunction()

# Debug information of line tables only in RelWithDebInfo: a backtrace, a sanitizer's report and a
# profile keep their file and line, while full -g (variables, types, inlined scopes) cost a library
# file about a fifth of its compile time and a test batch (gtest's templates) close to a third, and
# made the links write several times the bytes. For stepping and variables, configure a Debug build.
option(TAMSIO_LINE_TABLES_ONLY "RelWithDebInfo with line tables only (-g1)" ON)
if(TAMSIO_LINE_TABLES_ONLY)
    add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

# The libraries, the device and the tools compile their files in batches too: most of a library
# file's time beyond optimising went into reading the same standard and project headers again.
# The top-level CMakeLists turns this off again before the tests and benches, which choose their
# own. A batch is one translation unit, so the file-local names (anonymous namespaces, `static`) of
# one target must differ from file to file, whichever files end up in a batch together: a helper that
# two files need lives in a shared header, and a clash shows as a redefinition or an ambiguity error
# at compile time. `-DTAMSIO_WHOLE_TARGET_BATCHES=ON` puts each target's files into one batch, which
# finds every clash at once.
set(CMAKE_UNITY_BUILD ${TAMSIO_BATCHES})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${TAMSIO_BATCH_SIZE})
