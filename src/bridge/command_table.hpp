// The commands the pages may call: name → argument checks → typed body.
// A command is declared once, with its handler: the table reads the handler's
// parameter types and derives the checks from them, so the bridge rejects a
// missing or ill-typed argument before the body runs and no body reads its
// arguments out of JSON itself.
//
//   table.add("resize_window", &resize_window, "width", "height");
//   Status resize_window(CommandContext& ctx, double width, double height);
//
// Parameters: an optional leading CommandContext&, then one per argument name
// (std::string, double, bool, JsonObject, Json; std::optional<...> for an argument that
// may be left out), then an optional trailing Reply for a body that answers
// later. The answer is a Result<T> (T convertible to JSON), a Status (null on
// success) or, for a body that answers later, whatever it passes to Reply.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "bridge/reply.hpp"

namespace orvik {

enum class ArgType { String, Number, Boolean, Object, Array, Any };

struct ArgSpec {
    std::string name;
    ArgType type;
    bool required = true;
};

// Who is calling: defined by the shell that dispatches (its window and
// application), and only passed through here, so the table knows no window.
struct CommandContext;

// An argument that must be a JSON object (a plain Json parameter takes any value).
struct JsonObject {
    Json value;
};

struct Command {
    std::string name;
    std::vector<ArgSpec> args;
    // Synchronous body; exactly one of run / run_async is set.
    std::function<Result<Json>(CommandContext&, const Json& args)> run;
    std::function<void(CommandContext&, const Json& args, Reply reply)> run_async;
};

// The answer of a command that has nothing to say: null, or the failure's text.
inline Result<Json> null_or_error(const Status& s) {
    if (!s) return s.take_error();
    return Json(nullptr);
}

namespace command_detail {

template <class T>
struct Arg;
template <>
struct Arg<std::string> {
    static constexpr ArgType type = ArgType::String;
    static constexpr bool required = true;
    static std::string read(const Json& v) { return v.get<std::string>(); }
};
template <>
struct Arg<double> {
    static constexpr ArgType type = ArgType::Number;
    static constexpr bool required = true;
    static double read(const Json& v) { return v.get<double>(); }
};
template <>
struct Arg<bool> {
    static constexpr ArgType type = ArgType::Boolean;
    static constexpr bool required = true;
    static bool read(const Json& v) { return v.get<bool>(); }
};
template <>
struct Arg<Json> {
    static constexpr ArgType type = ArgType::Any;
    static constexpr bool required = true;
    static Json read(const Json& v) { return v; }
};
template <>
struct Arg<JsonObject> {
    static constexpr ArgType type = ArgType::Object;
    static constexpr bool required = true;
    static JsonObject read(const Json& v) { return JsonObject{v}; }
};
template <class T>
struct Arg<std::optional<T>> {
    static constexpr ArgType type = Arg<T>::type;
    static constexpr bool required = false;
    static std::optional<T> read(const Json& v) {
        if (v.is_null()) return std::nullopt;
        return Arg<T>::read(v);
    }
};

template <class T>
using Plain = std::remove_cvref_t<T>;

template <class... P>
struct Params {};

template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class R, class... P>
struct Signature<R (*)(P...)> {
    using Return = R;
    using List = Params<P...>;
};
template <class R, class... P>
struct Signature<R(P...)> : Signature<R (*)(P...)> {};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...) const> : Signature<R (*)(P...)> {};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...)> : Signature<R (*)(P...)> {};

template <class T>
Result<Json> to_answer(T&& value) {
    using V = Plain<T>;
    if constexpr (std::is_same_v<V, Status>) {
        return null_or_error(value);
    } else if constexpr (std::is_same_v<V, Result<Json>>) {
        return std::forward<T>(value);
    } else if constexpr (requires { value.take_error(); value.value(); }) {
        if (!value) return value.take_error();
        return Json(std::move(value.value()));
    } else {
        return Json(std::forward<T>(value));
    }
}

inline const Json& arg_of(const Json& args, const std::string& name) {
    static const Json kNull;
    auto it = args.find(name);
    return it == args.end() ? kNull : *it;
}

template <class... P>
struct First {
    using type = void;
};
template <class A, class... P>
struct First<A, P...> {
    using type = Plain<A>;
};
template <class... P>
struct Last {
    using type = void;
};
template <class A>
struct Last<A> {
    using type = Plain<A>;
};
template <class A, class B, class... P>
struct Last<A, B, P...> : Last<B, P...> {};

// The parameter list split into the context flag, the argument types and the
// reply flag.
template <class List>
struct Split;
template <class... P>
struct Split<Params<P...>> {
    using Types = std::tuple<Plain<P>...>;
    static constexpr std::size_t count = sizeof...(P);
    static constexpr bool has_context = std::is_same_v<typename First<P...>::type, CommandContext>;
    static constexpr bool has_reply = std::is_same_v<typename Last<P...>::type, Reply>;
    static constexpr std::size_t first = has_context ? 1 : 0;
    static constexpr std::size_t args = count - first - (has_reply ? 1 : 0);
};

}  // namespace command_detail

class CommandTable {
public:
    void add(Command command);

    // Declares a command by its handler and the names of its arguments, in
    // the order of the handler's parameters.
    template <class F, class... Names>
    void add(std::string name, F handler, Names... names);

    bool has(std::string_view name) const;
    // Checks the arguments, then runs the body; the reply is called exactly once.
    void dispatch(std::string_view name, const Json& args, CommandContext& ctx, Reply reply) const;
    // Rejection text of the bridge's own checks, or empty when the call may run.
    std::string check(std::string_view name, const Json& args) const;

private:
    std::map<std::string, Command, std::less<>> commands_;
};

template <class F, class... Names>
void CommandTable::add(std::string name, F handler, Names... names) {
    using namespace command_detail;
    using Sig = Signature<std::conditional_t<std::is_function_v<std::remove_pointer_t<F>>, std::remove_pointer_t<F>, F>>;
    using S = Split<typename Sig::List>;
    static_assert(sizeof...(Names) == S::args, "one argument name per handler parameter");

    const std::vector<std::string> arg_names{std::string(names)...};
    Command c;
    c.name = name;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (c.args.push_back(ArgSpec{arg_names[I], Arg<std::tuple_element_t<S::first + I, typename S::Types>>::type,
                                  Arg<std::tuple_element_t<S::first + I, typename S::Types>>::required}),
         ...);
    }(std::make_index_sequence<S::args>{});

    auto call = [handler, arg_names](CommandContext& ctx, const Json& args, auto&&... reply) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            if constexpr (S::has_context)
                return handler(ctx, Arg<std::tuple_element_t<S::first + I, typename S::Types>>::read(
                                        arg_of(args, arg_names[I]))...,
                               std::forward<decltype(reply)>(reply)...);
            else
                return handler(Arg<std::tuple_element_t<S::first + I, typename S::Types>>::read(
                                   arg_of(args, arg_names[I]))...,
                               std::forward<decltype(reply)>(reply)...);
        }(std::make_index_sequence<S::args>{});
    };
    if constexpr (S::has_reply) {
        c.run_async = [call](CommandContext& ctx, const Json& args, Reply reply) { call(ctx, args, std::move(reply)); };
    } else {
        c.run = [call](CommandContext& ctx, const Json& args) { return to_answer(call(ctx, args)); };
    }
    add(std::move(c));
}

}  // namespace orvik
