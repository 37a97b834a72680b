#pragma once
// The integer and floating-point types that array formats store numbers in, under the names TRX
// array files ("int8" .. "float64") and VTK XML DataArrays ("Int8" .. "Float64") give them.

#include <cstddef>
#include <string_view>

enum class NumberKind { Signed, Unsigned, Float };

struct NumberType {
    const char* trxName;  // "uint16"
    const char* vtkName;  // "UInt16"; null for a type VTK does not have (float16)
    size_t size;          // bytes
    NumberKind kind;
};

// The type of a TRX array file's name suffix: int8, int16, int32, int64, uint8, uint16, uint32,
// uint64, float16, float32, float64; null for any other.
const NumberType* trxNumberType(std::string_view name);

// The type of a VTK XML type attribute: Int8 .. Int64, UInt8 .. UInt64, Float32, Float64; null
// for any other.
const NumberType* vtkNumberType(std::string_view name);
