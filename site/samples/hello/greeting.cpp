// greeting.cpp: the greeting class.
#include "greeting.hpp"

#include <utility>

Greeting::Greeting(std::string name) : name_(std::move(name)) {}

std::string Greeting::text() const { return "Hello, " + name_ + "!"; }
