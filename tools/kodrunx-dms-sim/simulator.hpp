#pragma once
// The stand-in's DMS: answers the `get` and `set` lists of a request against the plant; other
// operation kinds are not served and get no results. Safe to call from several threads.
#include <cstddef>
#include <mutex>
#include <string>

#include "dms/dms_messages.hpp"
#include "kodrunx-dms-sim/plant.hpp"

namespace kodrun::dmssim {

class Simulator {
  public:
    // `page_limit` caps every query page (0: no cap).
    explicit Simulator(Plant plant, size_t page_limit = 0);

    struct Answer {
        dms::Response Response;
        // Some set stored a value.
        bool Changed = false;
    };
    Answer Handle(const dms::Request& request);

    // The plant in its file form, as it stands now.
    std::string Dump() const;

  private:
    mutable std::mutex mutex_;
    Plant plant_;
    size_t page_limit_;
};

// Stores one write. An unknown path is an error unless the request asks to create it; the type is the
// request's, else the value's (a double written to an "int" point keeps it an "int").
dms::ResSet AnswerSet(Plant& plant, const dms::ReqSet& request, bool& changed);

}  // namespace kodrun::dmssim
