#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// Qt's event handling does not let an exception pass through it. Every slot and event handler
// that can raise runs its work through guarded() (slots are connected with connectGuarded), and
// an error that escapes the work is reported here; the program then goes on.

// How an escaped error reaches the user; the shell installs its message box. The error's own text
// always goes to the log.
void setErrorReport(std::function<void(const QString &message)> report);
// Reports an error as every escaped one is reported: an error of the notes' file in the words of
// Failure::message, any other with its own text; the silent abort is dropped.
void reportError(const std::exception &error);

template<typename Work>
void guarded(Work &&work)
{
    try {
        std::forward<Work>(work)();
    } catch (const std::exception &error) {
        reportError(error);
    }
}

namespace GuardedDetail {

// A slot run through guarded(). It takes as many of the signal's arguments as the slot does.
template<typename Slot>
struct Call
{
    Slot slot;
    template<typename... Args>
    auto operator()(Args &&...args)
        -> decltype(std::invoke(std::declval<Slot &>(), std::forward<Args>(args)...), void())
    {
        guarded([&] { std::invoke(slot, std::forward<Args>(args)...); });
    }
};

template<typename Object, typename Method>
struct MemberCall
{
    Object *object;
    Method method;
    template<typename... Args>
    auto operator()(Args &&...args)
        -> decltype(std::invoke(std::declval<Method>(), std::declval<Object *>(),
                                std::forward<Args>(args)...),
                    void())
    {
        guarded([&] { std::invoke(method, object, std::forward<Args>(args)...); });
    }
};

} // namespace GuardedDetail

// QObject::connect for a slot that can raise: a member function of receiver, or a functor that
// lives as long as receiver.
template<typename Sender, typename Signal, typename Receiver, typename Slot>
QMetaObject::Connection connectGuarded(const Sender *sender, Signal signal, Receiver *receiver,
                                       Slot slot)
{
    if constexpr (std::is_member_function_pointer_v<Slot>) {
        return QObject::connect(sender, signal, receiver,
                                GuardedDetail::MemberCall<Receiver, Slot>{receiver, slot});
    } else {
        return QObject::connect(sender, signal, receiver,
                                GuardedDetail::Call<Slot>{std::move(slot)});
    }
}
