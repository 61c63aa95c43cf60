/*
 * Runs lodestarctl on a Linux platform with the arguments after the program name, returning its
 * exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "ctl/LodestarCtl.h"
#include "platform/linux/LinuxPlatform.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return lodestar::RunLodestarCtl(arguments, std::cout, std::cerr, lodestar::MakeLinuxPlatform());
}
