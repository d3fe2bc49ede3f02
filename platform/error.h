// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <concepts>
#include <optional>
#include <utility>
#include <variant>

/** The one error that carries a text meant for the user; shown unchanged. */
struct OrbinError {
    QString message;
};

/** A member's key differs from the one remembered; carries no text. */
struct KeyChanged {};

/** An error of a platform facility (transport, JSON reader, crypto library), described in its own words. */
struct PlatformError {
    QString description;
};

class Error
{
public:
    Error(OrbinError e) : m_kind(std::move(e)) {}
    Error(KeyChanged e) : m_kind(e) {}
    Error(PlatformError e) : m_kind(std::move(e)) {}

    bool isOrbin() const { return std::holds_alternative<OrbinError>(m_kind); }
    bool isKeyChanged() const { return std::holds_alternative<KeyChanged>(m_kind); }

    /** What a screen shows for this error. */
    QString description() const
    {
        if (auto orbin = std::get_if<OrbinError>(&m_kind))
            return orbin->message;
        if (auto platform = std::get_if<PlatformError>(&m_kind))
            return platform->description;
        return QStringLiteral("The member's key has changed.");
    }

private:
    std::variant<OrbinError, KeyChanged, PlatformError> m_kind;
};

/** A value or the error that prevented it. */
template<typename T>
class [[nodiscard]] Result
{
public:
    // Default-constructible so that awaiting helpers can hold a slot for one.
    Result() requires std::default_initializable<T> : m_value(T{}) {}
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_value(std::move(error)) {}
    Result(OrbinError error) : m_value(Error(std::move(error))) {}
    Result(PlatformError error) : m_value(Error(std::move(error))) {}
    Result(KeyChanged error) : m_value(Error(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }

    T &value() & { return std::get<T>(m_value); }
    const T &value() const & { return std::get<T>(m_value); }
    T &&value() && { return std::get<T>(std::move(m_value)); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }

    const Error &error() const { return std::get<Error>(m_value); }

private:
    std::variant<T, Error> m_value;
};

template<>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)) {}
    Result(OrbinError error) : m_error(Error(std::move(error))) {}
    Result(PlatformError error) : m_error(Error(std::move(error))) {}
    Result(KeyChanged error) : m_error(Error(error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};
