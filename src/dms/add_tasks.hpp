#pragma once
// Assigning the plant's programs to the tasks of the generated definition, once the DMS has said which
// program every object runs in.
#include <vector>

#include "catalogue/plc_definition.hpp"
#include "catalogue/plc_general.hpp"
#include "common/result.hpp"
#include "dms/dms_object.hpp"

namespace kodrun::dms {

// For each application: every program of the plant (grouped over all objects read) that no task of the
// application's list calls gets an automatic task; then each task with programs, none of which has
// objects, is dropped unless its name contains "Init". Automatic tasks and tasks without programs stay;
// the remaining tasks keep their order. An object without program fails before anything changes.
Result<void> AddTasks(catalogue::PLCDefinition& definition, const DMSObjects& objects,
                      const std::vector<catalogue::Application>& applications);

}  // namespace kodrun::dms
