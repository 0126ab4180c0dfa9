#pragma once

#include <QString>

#include <optional>
#include <utility>

// A failure's message for the user; it turns into a failed Result of any type.
struct Failure {
    QString message;
};

// A value, or a message for the user saying why there is none. The library reports every
// failure this way; Result<> (Result<void>) carries success alone.
template <typename T = void> class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_error(std::move(failure.message)) {}

    explicit operator bool() const { return m_value.has_value(); }
    const T &value() const & { return *m_value; }
    T &value() & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    const QString &error() const { return m_error; }
    // The failure, to hand on as a failed Result of another type.
    Failure failure() const { return {m_error}; }

private:
    std::optional<T> m_value;
    QString m_error;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : m_failed(true), m_error(std::move(failure.message)) {}

    explicit operator bool() const { return !m_failed; }
    const QString &error() const { return m_error; }
    Failure failure() const { return {m_error}; }

private:
    bool m_failed = false;
    QString m_error;
};
