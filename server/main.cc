// The program's entry point.
#include "server/front.h"

int main(int argc, char** argv) { return runProgram(argc, argv); }
