/*
 * Hands the arguments to RunStartup and exits with its result.
 */
#include "service/startup.hpp"

int main(int argc, char** argv) {
    return kodrun::service::RunStartup(argc, argv);
}
