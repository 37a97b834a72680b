/*
 * Finds a number type by its TRX or VTK name in one shared table, so both formats get the same
 * size and kind. Names must match exactly, including case, and the returned pointers stay valid
 * for the whole program.
 */
#include "formats/NumberTypes.h"

namespace {

const NumberType kNumberTypes[] = {
    {"int8", "Int8", 1, NumberKind::Signed},       {"int16", "Int16", 2, NumberKind::Signed},
    {"int32", "Int32", 4, NumberKind::Signed},     {"int64", "Int64", 8, NumberKind::Signed},
    {"uint8", "UInt8", 1, NumberKind::Unsigned},   {"uint16", "UInt16", 2, NumberKind::Unsigned},
    {"uint32", "UInt32", 4, NumberKind::Unsigned}, {"uint64", "UInt64", 8, NumberKind::Unsigned},
    {"float16", nullptr, 2, NumberKind::Float},    {"float32", "Float32", 4, NumberKind::Float},
    {"float64", "Float64", 8, NumberKind::Float},
};

}  // namespace

const NumberType* trxNumberType(std::string_view name) {
    for (const NumberType& type : kNumberTypes) {
        if (name == type.trxName) {
            return &type;
        }
    }
    return nullptr;
}

const NumberType* vtkNumberType(std::string_view name) {
    for (const NumberType& type : kNumberTypes) {
        // The null test must come first, since comparing a string_view with a null pointer is
        // undefined.
        if (type.vtkName != nullptr && name == type.vtkName) {
            return &type;
        }
    }
    return nullptr;
}
