#pragma once

#include "JsonReader_p.h"
#include "JsonWriter_p.h"
#include "limnery/Shape.h"

namespace limnery::detail {

/** Each kind's JSON object: its keys, in the order written, and the rules for reading them back. */
class ShapeCodec
{
public:
    /** Throws WriteFailure for a value that could not be read back. */
    static OrderedJson encode(const Shape &shape);
    /** Reads an element whose "type" word names the kind; throws ReadFailure. */
    static ShapePtr decode(ShapeKind kind, const ObjectReader &object);
};

} // namespace limnery::detail
