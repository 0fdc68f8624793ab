// hello.cpp: prints the greeting of the sample.
#include <cstdio>

#include "config.h"
#include "greeting.hpp"

int main() {
  Greeting greeting(HELLO_NAME);
  std::puts(greeting.text().c_str());
  return 0;
}
