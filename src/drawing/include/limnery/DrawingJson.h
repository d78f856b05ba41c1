#pragma once

#include "limnery/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace limnery {

class Drawing;

/** How a read treats an element that no kind accepts. An option of each read, never a process-wide switch. */
enum class DecodingMode {
    /** The element is dropped and the others remain, in order. */
    Lenient,
    /** The whole read fails. A host that would overwrite a stored file must not do so after a failed read. */
    Strict,
};

struct ReadOptions
{
    DecodingMode mode = DecodingMode::Lenient;
};

/** Why a document did not read. */
struct DecodingError
{
    enum class Kind {
        /** A required key is missing. */
        KeyNotFound,
        /** A required value is null or an array is too short. */
        ValueNotFound,
        /** A value of the wrong JSON type. */
        TypeMismatch,
        /** Not JSON, or a value out of range (a non-finite number, sides outside 3...1000, a bad arrow style). */
        DataCorrupted,
        /** Strict only: an element whose "type" no kind accepted; typeWord holds the word. */
        UnknownShapeType,
        /** A kind's reader given another kind's element; absorbed inside a read, never returned by one. */
        WrongShapeType,
    };

    Kind kind = Kind::DataCorrupted;
    /** Where: "size", "shapes[2].strokeWidth", ... (empty for the document as a whole). */
    QString path;
    /** The element's "type" word for UnknownShapeType. */
    QString typeWord;
    QString detail;

    /** The engine's own errors, as opposed to the JSON reading's. */
    bool isEngineError() const { return kind == Kind::UnknownShapeType || kind == Kind::WrongShapeType; }
    QString message() const;
};

/** Why a document was not written. Nothing is partly written. */
struct EncodingError
{
    QString message;
};

struct WriteOptions
{
    /** Indented with four spaces. */
    bool pretty = false;
    /** Keys in sorted order (as the annotation files are stored); otherwise in the order the kinds give. */
    bool sortedKeys = false;
};

/** The largest document a read takes (32 MiB): a host may check a file's size before loading it. */
inline constexpr qsizetype maxDocumentBytes = qsizetype(32) * 1024 * 1024;
/** How deep arrays and objects may nest; the deepest of a written document is 6. */
inline constexpr int maxNestingDepth = 64;

/**
 * Reads a document from its JSON form. Pure and reentrant: safe on any thread
 * and concurrently. Elements are read in stored order; a number that is not
 * finite, or a polygon's sides outside 3...1000, makes its element malformed.
 * A document larger than maxDocumentBytes or nested deeper than maxNestingDepth
 * is data corrupted as a whole, in either mode.
 */
Result<std::shared_ptr<Drawing>, DecodingError> readDrawing(QByteArrayView json, ReadOptions options = {});

/**
 * Writes a document's JSON form. Fails, writing nothing, when the document
 * holds a number that is not finite or a polygon whose sides are out of
 * range, since such a file could not be read back.
 */
Result<QByteArray, EncodingError> writeDrawing(const Drawing &drawing, WriteOptions options = {});

} // namespace limnery
