/*
 * Hands the arguments to RunLodestar and returns its exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv) {
    return lodestar::RunLodestar(argc, argv);
}
