// greeting.hpp: a greeting for one name.
#pragma once

#include <string>

class Greeting {
 public:
  explicit Greeting(std::string name);
  // The greeting text, for example "Hello, world!".
  std::string text() const;

 private:
  std::string name_;
};
