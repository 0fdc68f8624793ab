// The directory step of Config::resolve: documentation root, samples and install directories.
#include "config/config.h"

void resolveDirectories(Config& config) { (void)config; }
