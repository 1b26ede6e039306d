#include "dms/initial_value_check.hpp"

#include <charconv>

#include <fmt/format.h>

#include "common/iec_types.hpp"
#include "common/text_case.hpp"
#include "dms/dms_path.hpp"
#include "dms/typed_literal.hpp"

namespace kodrun::dms {
namespace {

class Misfits {
  public:
    explicit Misfits(Progress& progress) : progress_(progress) {}

    void Report(const std::string& object, const std::string& point, const std::string& type,
                const std::string& reason) {
        const std::string row =
            fmt::format("object '{}' point '{}' ({}): {}; the variable keeps its declared default", object,
                        point, AsciiUpper(type), reason);
        progress_.UpdateWarning(kInitialValuesStep, row);
        if (count_++ == 0) first_ = row;
    }

    Result<void> Outcome(bool strict) const {
        if (!strict || count_ == 0) return {};
        return fail(ErrorKind::InvalidInput,
                    "{} plant value{} not fit the declared type (strict values); first: {}", count_,
                    count_ == 1 ? " does" : "s do", first_);
    }

  private:
    Progress& progress_;
    std::size_t count_ = 0;
    std::string first_;
};

void CheckValue(const Value& value, const std::string& object, const std::string& point, Misfits& misfits) {
    if (value.Array) {
        if (auto elements = value.ElementLiterals(); !elements)
            misfits.Report(object, point, value.PLCType, elements.error().text);
        return;
    }
    if (!value.HasInitialValue()) return;
    if (auto literal = value.Literal(); !literal)
        misfits.Report(object, point, value.PLCType, literal.error().text);
}

// The digits as the number they are; beyond 64 bits as the text, which no integer type takes.
Any ConstantValue(const std::string& digits) {
    uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return Any(digits);
    return Any(number);
}

// Resolution leaves a constant as it was given, all digits, with the holding item's own type.
void CheckConstants(std::optional<ParameterSlice>& slice, const std::string& object, Misfits& misfits) {
    if (!slice) return;
    for (std::size_t i = 0; i < slice->Items.size();) {
        Parameter& parameter = slice->Items[i];
        if (!dms_path::IsAllDigits(parameter.Value) || parameter.ValueBaseType != parameter.BaseType) {
            ++i;
            continue;
        }
        auto literal = TypedLiteral(ConstantValue(parameter.Value), parameter.BaseType);
        if (literal) {
            // Integers and reals keep their digits as given; a duration becomes its literal.
            const std::optional<IecType> type = FindElementaryType(parameter.BaseType);
            if (type && type->kind == IecTypeKind::Duration) parameter.Value = *literal;
            ++i;
            continue;
        }
        misfits.Report(object, parameter.Name, parameter.BaseType, literal.error().text);
        slice->RemoveParameter(i);
    }
}

}  // namespace

Result<void> CheckInitialValues(DMSObjects& objects, Progress& progress, bool strict) {
    Misfits misfits(progress);
    for (auto& [key, list] : objects.Items) {
        for (const DMSObjectPtr& object : list.Objects) {
            for (const Value& value : object->Values) {
                if (value.IsParameter || value.NoInit) continue;
                CheckValue(value, object->Path, value.Name, misfits);
            }
            for (const auto& [structure, members] : object->StructureValues) {
                for (const Value& member : members) {
                    if (member.NoInit) continue;
                    CheckValue(member, object->Path, structure + ":" + member.Name, misfits);
                }
            }
            if (object->Parameters) {
                CheckConstants(object->Parameters->PAR_IN, object->Path, misfits);
                CheckConstants(object->Parameters->PAR_DATA, object->Path, misfits);
            }
        }
    }
    return misfits.Outcome(strict);
}

}  // namespace kodrun::dms
