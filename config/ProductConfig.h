// The product configuration file. The tray takes no value from it: its shape
// decides whether the web console settings are read.
#pragma once

#include <string>

struct ProductState;

// homeDir + "\conf\BVConfiguration.conf".
std::string ProductConfigPath(const std::string &homeDir);

// Reads the web console settings into state unless the file is an XML
// document without the element path Brimvault, Configuration, Module. A
// missing, empty or non-XML file (the older line form) lets them be read.
void ReadConfiguration(const std::string &homeDir, ProductState &state);
void ReadConfiguration();  // on productState and the home directory
