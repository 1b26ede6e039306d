#pragma once
// Binding the fields of a record with a field table (common/field_table.hpp) under their names, in table
// order; the record's methods are bound after them.
#include "common/field_table.hpp"
#include "templating/binding.hpp"

namespace kodrun::templating {

template <fields::Record T>
RecordBinder<T>& BindFields(RecordBinder<T>& b) {
    fields::VisitFields<T>([&](const auto& field) { b.Field(field.Name(), field.member); });
    return b;
}

}  // namespace kodrun::templating
