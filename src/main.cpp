#include "common/program_arguments.hpp"
#include "service/startup.hpp"

int main(int argc, char** argv) {
    return kodrun::service::RunStartup(kodrun::ProgramArguments(argc, argv));
}
