/*
 * Gives each error kind a fixed text that lives as long as the program, so callers may keep the
 * pointer.
 */
#include "common/result.hpp"

namespace kodrun {

const char* ErrorKindName(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Internal:
            return "internal";
        case ErrorKind::InvalidInput:
            return "invalid input";
        case ErrorKind::NotFound:
            return "not found";
        case ErrorKind::IO:
            return "io";
        case ErrorKind::Remote:
            return "remote";
        case ErrorKind::Timeout:
            return "timeout";
        case ErrorKind::MissingTag:
            return "missing tag";
        case ErrorKind::Cancelled:
            return "cancelled";
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // about a kind not listed.
    return "internal";
}

}  // namespace kodrun
