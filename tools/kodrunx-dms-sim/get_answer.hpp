#pragma once
// Answers to read requests.
//
// Without a query a read answers its own path only: the stored point, an inner node (no value, hasChild
// true), or the code "error" for a path the plant does not know. With a query it selects, in path order,
// the points at and below its path (empty path: all) that pass every given filter: `regExPath` on the
// path, `regExValue` on the value's text (non-text values in their JSON form, points without value never
// match), `isType` on the type, `maxDepth` levels below the path (0 or absent: any depth). `offset` and
// `limit` cut one page out of the selection; when more follow, the page's last result carries
// `nextOffset`. Other query keys are accepted and ignored.
#include <cstddef>
#include <vector>

#include "dms/dms_messages.hpp"
#include "kodrunx-dms-sim/plant.hpp"

namespace kodrun::dmssim {

// Appends the results of one read to `out`. `page_limit` caps every page (0: no cap), as a DMS with a
// result limit does even when the client asks for more.
void AnswerGet(const Plant& plant, const dms::ReqGet& request, size_t page_limit,
               std::vector<dms::ResGet>& out);

}  // namespace kodrun::dmssim
