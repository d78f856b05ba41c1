#pragma once

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace plumbrook {

/** Why an operation failed: an optional short message for the user. */
struct GeneralError
{
    /** What the caller may do about it: a busy or full store can take the same work later. */
    enum class Cause { Other, StoreBusy, StoreFull };

    std::optional<QString> message;
    Cause cause = Cause::Other;

    GeneralError() = default;
    explicit GeneralError(std::optional<QString> text, Cause why = Cause::Other)
        : message(std::move(text))
        , cause(why)
    {
    }

    /** Another program holds the store's write lock. */
    static GeneralError storeBusy()
    {
        return GeneralError(QStringLiteral("The store is busy. Try again in a moment."), Cause::StoreBusy);
    }
    /** The disk has no room for the store's writes. */
    static GeneralError storeFull()
    {
        return GeneralError(QStringLiteral("The disk is full. Free some space and try again."), Cause::StoreFull);
    }

    /** The store could not take the work now, but may later: nothing is wrong with the work itself. */
    bool isTransient() const { return cause != Cause::Other; }

    /** The message, or `fallback` when there is none, so no toast is ever empty. */
    QString messageOr(const QString &fallback) const { return message.value_or(fallback); }

    friend bool operator==(const GeneralError &, const GeneralError &) = default;
};

/**
 * The outcome of a repository or data-source operation: a value, or a GeneralError.
 * A plain value type; safe to pass between threads.
 */
template <typename T>
class [[nodiscard]] TaskResult
{
public:
    /** A failure without a message (futures need a default). */
    TaskResult()
        : m_state(std::in_place_index<1>, GeneralError())
    {
    }

    static TaskResult success(T value) { return TaskResult(std::in_place_index<0>, std::move(value)); }
    static TaskResult failure(GeneralError error = {}) { return TaskResult(std::in_place_index<1>, std::move(error)); }
    static TaskResult failure(const QString &message) { return failure(GeneralError(message)); }

    bool isSuccess() const { return m_state.index() == 0; }
    explicit operator bool() const { return isSuccess(); }

    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    /** By value, so `fetch().value().member` stays valid in a range-for. */
    T value() && { return std::get<0>(std::move(m_state)); }
    const GeneralError &error() const { return std::get<1>(m_state); }

    /** Turns a success into `f(value)`; a failure passes through unchanged. */
    template <typename F>
    auto map(F &&f) const -> TaskResult<std::invoke_result_t<F, const T &>>
    {
        using U = std::invoke_result_t<F, const T &>;
        if (!isSuccess())
            return TaskResult<U>::failure(error());
        if constexpr (std::is_void_v<U>) {
            f(value());
            return TaskResult<U>::success();
        } else {
            return TaskResult<U>::success(f(value()));
        }
    }

    friend bool operator==(const TaskResult &, const TaskResult &) = default;

private:
    template <typename Index, typename Arg>
    TaskResult(Index index, Arg &&arg)
        : m_state(index, std::forward<Arg>(arg))
    {
    }

    std::variant<T, GeneralError> m_state;
};

/** The outcome of an operation that yields no value. */
template <>
class [[nodiscard]] TaskResult<void>
{
public:
    TaskResult() = default;

    static TaskResult success() { return TaskResult(std::nullopt); }
    static TaskResult failure(GeneralError error = {}) { return TaskResult(std::move(error)); }
    static TaskResult failure(const QString &message) { return failure(GeneralError(message)); }

    bool isSuccess() const { return !m_error.has_value(); }
    explicit operator bool() const { return isSuccess(); }
    const GeneralError &error() const { return *m_error; }

    friend bool operator==(const TaskResult &, const TaskResult &) = default;

private:
    explicit TaskResult(std::optional<GeneralError> error)
        : m_error(std::move(error))
    {
    }

    // A default-made result is a failure without a message, as for TaskResult<T>.
    std::optional<GeneralError> m_error = GeneralError();
};

} // namespace plumbrook
