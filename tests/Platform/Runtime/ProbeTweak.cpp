// A library for the loader's tests: its constructor leaves a class behind, so a test can tell it ran.
#include <Runtime/Runtime.h>

__attribute__((constructor)) static void probeTweakLoaded() { platform::defineClass("ProbeTweakLoaded", ""); }
