#include "limnery/DrawingJson.h"

#include "JsonReader_p.h"
#include "JsonWriter_p.h"
#include "ShapeCodec_p.h"
#include "limnery/Drawing.h"

#include <exception>

namespace limnery {

using detail::Json;
using detail::JsonPath;
using detail::ObjectReader;
using detail::OrderedJson;
using detail::ReadFailure;

QString DecodingError::message() const
{
    QString text;
    switch (kind) {
    case Kind::KeyNotFound:
        text = QStringLiteral("key not found");
        break;
    case Kind::ValueNotFound:
        text = QStringLiteral("value not found");
        break;
    case Kind::TypeMismatch:
        text = QStringLiteral("type mismatch");
        break;
    case Kind::DataCorrupted:
        text = QStringLiteral("data corrupted");
        break;
    case Kind::UnknownShapeType:
        text = QStringLiteral("unknown shape type \"%1\"").arg(typeWord);
        break;
    case Kind::WrongShapeType:
        text = QStringLiteral("wrong shape type");
        break;
    }
    if (!path.isEmpty())
        text += QStringLiteral(" at ") + path;
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text;
}

namespace {

using Kind = DecodingError::Kind;

// One element, read by the kind its "type" word names. Reading every kind in
// turn, as the stored order of kinds suggests, comes to the same: every kind
// reads "type" first and passes on any element not its own.
ShapePtr readElement(const Json &element, const JsonPath &path, DecodingMode mode)
{
    // An element that is not an object, or has no string "type", fails the
    // read in either mode: it cannot be skipped as an element of some kind.
    const ObjectReader object(element, path);
    const QString word = object.get("type", detail::readString);
    const std::optional<ShapeKind> kind = shapeKindForTypeWord(word);
    if (!kind) {
        if (mode == DecodingMode::Strict)
            throw ReadFailure{DecodingError{Kind::UnknownShapeType, path.toString(), word, {}}};
        return nullptr;
    }
    try {
        return detail::ShapeCodec::decode(*kind, object);
    } catch (const ReadFailure &failure) {
        if (mode == DecodingMode::Lenient)
            return nullptr;
        // A null where a value is required means that no kind accepted the element.
        if (failure.error.kind == Kind::ValueNotFound)
            throw ReadFailure{DecodingError{Kind::UnknownShapeType, path.toString(), word, failure.error.message()}};
        throw;
    }
}

} // namespace

Result<std::shared_ptr<Drawing>, DecodingError> readDrawing(QByteArrayView bytes, ReadOptions options)
{
    try {
        // Bounded before parsing: a document over the limits costs neither time nor stack.
        if (bytes.size() > maxDocumentBytes)
            return DecodingError{Kind::DataCorrupted, {}, {}, QStringLiteral("larger than %1 bytes").arg(maxDocumentBytes)};
        const std::string_view text(bytes.data(), std::size_t(bytes.size()));
        if (detail::nestsDeeperThan(text, maxNestingDepth))
            return DecodingError{Kind::DataCorrupted, {}, {}, QStringLiteral("nested deeper than %1 levels").arg(maxNestingDepth)};
        const std::optional<std::string> marked = detail::markOverflowingNumbers(text);
        const Json root = marked ? Json::parse(*marked, nullptr, false) : Json::parse(text, nullptr, false);
        if (root.is_discarded())
            return DecodingError{Kind::DataCorrupted, {}, {}, QStringLiteral("not valid JSON")};

        const JsonPath rootPath;
        const ObjectReader document(root, rootPath);
        auto drawing = std::make_shared<Drawing>(document.get("size", detail::readSize));
        const Json &elements = document.get("shapes", detail::readArray);
        const JsonPath shapesPath = rootPath.child("shapes");
        std::vector<ShapePtr> shapes;
        shapes.reserve(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (ShapePtr shape = readElement(elements[i], shapesPath.at(i), options.mode))
                shapes.push_back(std::move(shape));
        }
        drawing->setShapes(std::move(shapes));
        return drawing;
    } catch (const ReadFailure &failure) {
        return failure.error;
    } catch (const std::exception &error) {
        return DecodingError{Kind::DataCorrupted, {}, {}, QString::fromUtf8(error.what())};
    }
}

Result<QByteArray, EncodingError> writeDrawing(const Drawing &drawing, WriteOptions options)
{
    try {
        const detail::ValueWriter writer;
        OrderedJson document = OrderedJson::object();
        document["size"] = writer.size(drawing.size(), "size");
        OrderedJson shapes = OrderedJson::array();
        for (const ShapePtr &shape : drawing.shapes())
            shapes.push_back(detail::ShapeCodec::encode(*shape));
        document["shapes"] = std::move(shapes);

        const int indent = options.pretty ? 4 : -1;
        const auto handler = nlohmann::detail::error_handler_t::replace;
        const std::string text = options.sortedKeys ? Json(document).dump(indent, ' ', false, handler)
                                                    : document.dump(indent, ' ', false, handler);
        return QByteArray::fromStdString(text);
    } catch (const detail::WriteFailure &failure) {
        return EncodingError{failure.message};
    } catch (const std::exception &error) {
        return EncodingError{QString::fromUtf8(error.what())};
    }
}

} // namespace limnery
