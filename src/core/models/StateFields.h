#pragma once

// Notifying fields for the state objects of the main window. A class using them is a
// QObject that declares `enum class Field` (one enumerator per field, named like the
// field) and the signal `changed(Field)`.

// Declares a field with its getter and a setter that notifies when the value changes.
#define QUORVI_STATE_FIELD(Type, name, Name, ...)                                                                      \
public:                                                                                                                \
    const Type& name() const                                                                                           \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void set##Name(const Type& value)                                                                                  \
    {                                                                                                                  \
        if (m_##name == value)                                                                                         \
            return;                                                                                                    \
        m_##name = value;                                                                                              \
        Q_EMIT changed(Field::name);                                                                                   \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    Type m_##name __VA_OPT__(= __VA_ARGS__);

// The same for values without equality: every set notifies.
#define QUORVI_STATE_FIELD_ALWAYS(Type, name, Name, ...)                                                               \
public:                                                                                                                \
    const Type& name() const                                                                                           \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void set##Name(const Type& value)                                                                                  \
    {                                                                                                                  \
        m_##name = value;                                                                                              \
        Q_EMIT changed(Field::name);                                                                                   \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    Type m_##name __VA_OPT__(= __VA_ARGS__);
