/*
 * Answers a whole request under one lock: first the gets, then the sets in their order. A get
 * therefore sees the values from before the sets of its own request, while a later set sees what
 * an earlier one stored. A refused set becomes an "error" result and does not stop the others.
 */
#include "kodrunx-dms-sim/simulator.hpp"

#include <fmt/format.h>

#include "kodrunx-dms-sim/get_answer.hpp"

namespace kodrun::dmssim {

dms::ResSet AnswerSet(Plant& plant, const dms::ReqSet& request, bool& changed) {
    dms::ResSet result;
    result.Tag = request.Tag;
    result.Path = request.Path;
    const Point* existing = plant.Find(request.Path);
    if (request.Path.empty() || (!request.Create && !plant.Exists(request.Path))) {
        result.Code = "error";
        result.Message =
            request.Path.empty() ? "empty path" : fmt::format("path '{}' not found", request.Path);
        return result;
    }
    // Starting from a copy keeps whatever else the point holds; only type and value are replaced.
    Point point = existing ? *existing : Point{};
    point.Type = request.Type;
    if (point.Type.empty()) {
        const std::string inferred = InferType(request.Value);
        // Writing 2.5 without a type to an "int" point infers "double" but keeps "int", and
        // ValueForType then gets "int".
        const bool stays_int = inferred == "double" && existing && existing->Type == "int";
        point.Type = stays_int ? "int" : inferred;
    }
    point.Value = ValueForType(request.Value, point.Type);
    result.Code = "ok";
    result.Value = point.Value;
    result.Type = point.Type;
    plant.Store(request.Path, std::move(point));
    // Only ever raised, so one flag serves all sets of a request.
    changed = true;
    return result;
}

Simulator::Simulator(Plant plant, size_t page_limit) : plant_(std::move(plant)), page_limit_(page_limit) {}

Simulator::Answer Simulator::Handle(const dms::Request& request) {
    Answer answer;
    std::lock_guard lock(mutex_);
    answer.Response.Get.reserve(request.Get.size());
    answer.Response.Set.reserve(request.Set.size());
    for (const auto& get : request.Get) AnswerGet(plant_, get, page_limit_, answer.Response.Get);
    for (const auto& set : request.Set) answer.Response.Set.push_back(AnswerSet(plant_, set, answer.Changed));
    return answer;
}

std::string Simulator::Dump() const {
    std::lock_guard lock(mutex_);
    return plant_.Dump();
}

}  // namespace kodrun::dmssim
