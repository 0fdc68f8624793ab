// The program's entry point.
#include "request/front.h"

int main(int argc, char** argv) { return runProgram(argc, argv); }
