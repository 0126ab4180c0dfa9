#pragma once

#include <QString>

#include <optional>
#include <utility>

// A value or a message for the user; the library reports every failure this way.
template <typename T> class Result {
public:
    static Result ok(T value) { return Result(std::move(value), {}); }
    static Result fail(QString message) { return Result(std::nullopt, std::move(message)); }

    explicit operator bool() const { return m_value.has_value(); }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const QString &error() const { return m_error; }

private:
    Result(std::optional<T> value, QString error)
        : m_value(std::move(value)), m_error(std::move(error)) {}
    std::optional<T> m_value;
    QString m_error;
};

// Success, or a message for the user.
class Status {
public:
    static Status ok() { return Status({}); }
    static Status fail(QString message) { return Status(std::move(message)); }

    explicit operator bool() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }

private:
    explicit Status(QString error) : m_error(std::move(error)) {}
    QString m_error;
};
