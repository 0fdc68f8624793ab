// The program's entry point.
#include "server/run.h"

int main(int argc, char** argv) { return runProgram(argc, argv); }
