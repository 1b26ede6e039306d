#pragma once

namespace kodrun::service {

// The kodrunx entry point: command line, configuration, catalogue; returns the process exit status.
int RunStartup(int argc, char** argv);

}  // namespace kodrun::service
