#pragma once
// The service's command line: "-name value", "-name=value", "--name value"; parsing stops at the first
// non-option or after "--", and what remains is ignored.
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "framework/config.hpp"

namespace kodrun::service {

struct Options {
    std::string service = "KodrunX";
    std::string ip;
    int port = 0;
    int srv_port_status_api = 0;  // accepted for compatibility, has no effect
    std::string allow_origins = "*";
    std::string plcdef = "../cfg/KodrunX/PLCDefinitions";
    std::string plctype = "../cfg/KodrunX/PLCTypes";
    std::string platforms = "../cfg/KodrunX/platforms.yaml";
    std::string plclibs = "../cfg/KodrunX/PLCLibs";
    std::string project = "../proj";
    std::string protocols = "../cfg/KodrunX/PLCProtocols";
    std::string templates = "../cfg/KodrunX/templates";
    std::string web;  // a folder with the status page's files; empty: the page built into the program
    std::string log_path;
    std::string log_type = "info";
    std::string iobuilder_config = "../cfg/KodrunX/IOMapBuilder";
    std::string riolibs_dir = "../cfg/KodrunX/RIOLibs";
    std::string discovery = "http://127.0.0.1:9090";
    std::string username = DefaultDiscoveryUsername();
    std::string password;        // secret: no default, never printed
    std::string password_file;   // a file holding the password, for what the process list must not show
    bool reproducible = false;   // name-based object ids and a fixed time in every generated file
    bool strict_checks = false;  // a finding of the project check fails the generation
    bool strict_values = false;  // a plant value that does not fit its type fails the generation
    // Limits on what clients may take.
    int state_list_bytes = 16 * 1024 * 1024;  // the state list's memory; posts beyond it are refused
    int request_head_timeout = 10;            // seconds for a request head to arrive
    int connections_per_address = 64;         // open connections of one client address
    int codesys_request_minutes = 30;         // longest wait for CODESYS to answer one request
    int codesys_line_mib = 16;                // longest answer line taken from a watch file
    int max_connections = 1000;               // open connections of all clients together

    static std::string DefaultDiscoveryUsername();
};

enum class ParseOutcome { Run, Help, Version, Error };

struct ParseResult {
    ParseOutcome outcome = ParseOutcome::Run;
    std::string error;              // why parsing failed, for ParseOutcome::Error
    std::vector<std::string> rest;  // arguments after the options, ignored by the service
};

// Text options beyond the service's own, such as those of a sub-command: name -> where its value goes.
using ExtraTextOptions = std::map<std::string, std::string*>;

// args excludes the program's own name.
ParseResult ParseCommandLine(const std::vector<std::string>& args, Options& options,
                             const ExtraTextOptions& extra = {});

// Every option with its type, default (as in `defaults`) and help; the password's value is never shown.
std::string Usage(const std::string& program_name, const Options& defaults = Options{});

// The limits must be above zero; the error names the option.
Result<void> CheckLimitOptions(const Options& options);

// The host, ":" and the port in decimal; defaults give ":0".
std::string ListenAddress(const Options& options);

// The event server's configuration as start-up fills it.
framework::Config EventServerConfig(const Options& options);

}  // namespace kodrun::service
