#pragma once
// The two large answers of a generation, to the plant's reads and to its Modbus write-back, decoded
// straight into what the reader uses of them: each read's request tag as a Tag, with no JSON tree per
// result, and of each write only what confirms it. Keys and kinds are those of ResGet and ResSet; a
// member kept out is still checked for its kind. Either decode gives up (returns false) wherever it
// would not give what Response::Decode and UnmarshalTag give: a tag that is not a Tag, a repeated key,
// a body it cannot read, one nested too deep. The caller then reads the answer through those, which
// word every problem.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/field_table.hpp"
#include "common/json_direct.hpp"
#include "dms/dms_messages.hpp"
#include "dms/dms_tag.hpp"

namespace kodrun::dms {

// One read result. Its passed-through keys the reader does not use (pcfErrors, limit, nextOffset,
// histData, changelog) take any value, so they are left to be skipped.
struct ReadAnswer {
    std::string Code;
    std::string Message;
    // Decoded as UnmarshalTag decodes the tag of a ResGet, whose numbers are doubles.
    json_fields::direct::NumbersAsDoubles<std::optional<dms::Tag>> Tag;
    bool Readonly = false;
    json_fields::direct::UnkeptText State;
    std::string Path;
    Any Value;
    std::string Type;
    bool HasChild = false;
    json_fields::direct::UnkeptText Stamp;
    Any ExtInfos;
};

constexpr auto Fields(fields::For<ReadAnswer>) {
    using R = ReadAnswer;
    return std::make_tuple(fields::Always("code", &R::Code), fields::OmitEmpty("message", &R::Message),
                           fields::OmitEmpty("tag", &R::Tag), fields::OmitEmpty("readonly", &R::Readonly),
                           fields::OmitEmpty("state", &R::State), fields::Always("path", &R::Path),
                           fields::Always("value", &R::Value), fields::OmitEmpty("type", &R::Type),
                           fields::OmitEmpty("hasChild", &R::HasChild), fields::OmitEmpty("stamp", &R::Stamp),
                           fields::OmitEmpty("extInfos", &R::ExtInfos));
}

// One write result: its code and the hash of its path, by which it confirms its write.
struct WriteAnswer {
    std::string Code;
    json_fields::direct::UnkeptText Message;
    bool Readonly = false;
    json_fields::direct::UnkeptText State;
    json_fields::direct::TextHash Path;
    json_fields::direct::UnkeptText Type;
    json_fields::direct::UnkeptText Stamp;
};

constexpr auto Fields(fields::For<WriteAnswer>) {
    using R = WriteAnswer;
    return std::make_tuple(fields::Always("code", &R::Code), fields::OmitEmpty("message", &R::Message),
                           fields::OmitEmpty("readonly", &R::Readonly), fields::OmitEmpty("state", &R::State),
                           fields::Always("path", &R::Path), fields::OmitEmpty("type", &R::Type),
                           fields::OmitEmpty("stamp", &R::Stamp));
}

// The results of an answer to reads, in answer order, with the reads' tags decoded (UnmarshalTag); the
// list's room is kept. False where Response::Decode must read the answer instead (the list is then
// emptied and its memory given back).
bool DecodeReadAnswers(std::string_view text, std::vector<ReadAnswer>& answers);
// The same for an answer to writes, which it also gives up on when a write failed ("error"): the error
// names that result's message and path.
bool DecodeWriteAnswers(std::string_view text, std::vector<WriteAnswer>& answers);

}  // namespace kodrun::dms
