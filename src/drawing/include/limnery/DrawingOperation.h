#pragma once

#include "limnery/Shape.h"
#include "limnery/ShapeTransform.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

namespace limnery {

class Drawing;
class DrawingOperationStack;
class TextShape;

/**
 * One undoable change of a drawing. An operation never changes once
 * recorded; it holds its shape strongly, so a removed shape survives for undo.
 */
class DrawingOperation
{
public:
    virtual ~DrawingOperation() = default;
    /** Whether the stack records and applies this operation; may change shapes (see EditTextOperation). */
    virtual bool shouldAdd(const DrawingOperationStack &) const { return true; }
    virtual void apply(Drawing &drawing) const = 0;
    virtual void revert(Drawing &drawing) const = 0;
};

/** Adds a shape on top; undo removes every occurrence of it. */
class AddShapeOperation final : public DrawingOperation
{
public:
    explicit AddShapeOperation(ShapePtr shape) : m_shape(std::move(shape)) {}
    const ShapePtr &shape() const { return m_shape; }
    void apply(Drawing &drawing) const override;
    void revert(Drawing &drawing) const override;

private:
    ShapePtr m_shape;
};

/** Removes every occurrence of a shape; undo adds it back on top. */
class RemoveShapeOperation final : public DrawingOperation
{
public:
    explicit RemoveShapeOperation(ShapePtr shape) : m_shape(std::move(shape)) {}
    const ShapePtr &shape() const { return m_shape; }
    void apply(Drawing &drawing) const override;
    void revert(Drawing &drawing) const override;

private:
    ShapePtr m_shape;
};

/** Sets a shape's transform (a move, resize or rotation), restoring the original on undo. */
class ChangeTransformOperation final : public DrawingOperation
{
public:
    ChangeTransformOperation(ShapePtr shape, const ShapeTransform &transform, const ShapeTransform &originalTransform)
        : m_shape(std::move(shape)), m_transform(transform), m_originalTransform(originalTransform)
    {
    }
    const ShapePtr &shape() const { return m_shape; }
    const ShapeTransform &transform() const { return m_transform; }
    const ShapeTransform &originalTransform() const { return m_originalTransform; }
    void apply(Drawing &drawing) const override;
    void revert(Drawing &drawing) const override;

private:
    ShapePtr m_shape;
    ShapeTransform m_transform;
    ShapeTransform m_originalTransform;
};

/**
 * Sets a text shape's text. The first text of a shape that the step just
 * before added is folded into that add instead of becoming a step of its own.
 */
class EditTextOperation final : public DrawingOperation
{
public:
    EditTextOperation(std::shared_ptr<TextShape> shape, QString originalText, QString text)
        : m_shape(std::move(shape)), m_originalText(std::move(originalText)), m_text(std::move(text))
    {
    }
    const std::shared_ptr<TextShape> &shape() const { return m_shape; }
    const QString &originalText() const { return m_originalText; }
    const QString &text() const { return m_text; }
    bool shouldAdd(const DrawingOperationStack &stack) const override;
    void apply(Drawing &drawing) const override;
    void revert(Drawing &drawing) const override;

private:
    std::shared_ptr<TextShape> m_shape;
    QString m_originalText;
    QString m_text;
};

/** Sets a text shape's explicit width together with its box, restoring both on undo. */
class ChangeExplicitWidthOperation final : public DrawingOperation
{
public:
    ChangeExplicitWidthOperation(std::shared_ptr<TextShape> shape,
                                 std::optional<double> originalWidth,
                                 const QRectF &originalBoundingRect,
                                 std::optional<double> newWidth,
                                 const QRectF &newBoundingRect)
        : m_shape(std::move(shape))
        , m_originalWidth(originalWidth)
        , m_originalBoundingRect(originalBoundingRect)
        , m_newWidth(newWidth)
        , m_newBoundingRect(newBoundingRect)
    {
    }
    const std::shared_ptr<TextShape> &shape() const { return m_shape; }
    void apply(Drawing &drawing) const override;
    void revert(Drawing &drawing) const override;

private:
    std::shared_ptr<TextShape> m_shape;
    std::optional<double> m_originalWidth;
    QRectF m_originalBoundingRect;
    std::optional<double> m_newWidth;
    QRectF m_newBoundingRect;
};

} // namespace limnery
