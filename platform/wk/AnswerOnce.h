/*
 * Wraps the callback and its fallback arguments in one shared State, so every copy of a completion
 * shares a single answered flag. The first call through any copy runs the callback; later calls do
 * nothing. When the last copy is dropped, State's destructor runs the callback with the fallback
 * if nothing answered.
 */
#pragma once

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

namespace wk {

// A completion that answers exactly once: later calls are ignored, and when the last copy is
// dropped without an answer, the fallback given at creation answers.
template <typename... Args>
class AnswerOnce {
public:
    AnswerOnce() = default;
    AnswerOnce(std::function<void(Args...)> answer, Args... fallback)
        : m_state(std::make_shared<State>(std::move(answer), std::tuple<Args...>(std::move(fallback)...)))
    {
    }

    void operator()(Args... args) const
    {
        // A default-constructed completion has no state, so calling it does nothing and it tests
        // false.
        if (m_state)
            m_state->answer(std::move(args)...);
    }
    explicit operator bool() const { return m_state != nullptr; }
    bool answered() const { return m_state && m_state->answered; }

private:
    struct State {
        State(std::function<void(Args...)> function, std::tuple<Args...> fallback)
            : function(std::move(function))
            , fallback(std::move(fallback))
        {
        }
        ~State()
        {
            if (!answered && function)
                std::apply(function, fallback);
        }
        void answer(Args... args)
        {
            if (answered)
                return;
            answered = true;
            // The callback is moved out and cleared before it runs, so the destructor never finds
            // it to call again.
            auto call = std::move(function);
            function = nullptr;
            if (call)
                call(std::move(args)...);
        }
        std::function<void(Args...)> function;
        std::tuple<Args...> fallback;
        bool answered { false };
    };
    std::shared_ptr<State> m_state;
};

} // namespace wk
