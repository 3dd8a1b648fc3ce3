/*
 * Turns the JSON arguments of a call into typed values, or into one error text. The overload
 * taking a name looks up the command and hands its spec to the other, which walks the declared
 * arguments in order and has convert check each value against its type. When a value does not fit,
 * expected_text and shown_value supply the two halves of the message. Nothing is kept between
 * calls.
 */
#include "commands/argument_decoding.h"

#include <cstdint>
#include <limits>

namespace pimlet {
namespace {

using nlohmann::json;

constexpr size_t kShownStringBytes = 40;

// Built by appending: g++ 12 at -O2 sees a false overlap (-Wrestrict) in "`" + std::string.
std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '`';
    out += text;
    out += '`';
    return out;
}

std::string_view expected_text(ArgumentType type) {
    switch (type) {
        case ArgumentType::string:
            return "a string";
        case ArgumentType::optional_string:
            return "a string or null";
        case ArgumentType::u16:
            return "an unsigned 16-bit integer";
        case ArgumentType::u32:
            return "an unsigned 32-bit integer";
        case ArgumentType::u64:
            return "an unsigned 64-bit integer";
        case ArgumentType::boolean:
            return "a boolean";
    }
    // The switch has no default, so a compiler can warn when a new type is missing from it; this
    // line only serves a value outside the enum.
    return "a value";
}

// A short description of a rejected value. Containers are named, not printed: printing recurses,
// and an argument nested a million levels deep must not take the stack with it.
std::string shown_value(const json& value) {
    switch (value.type()) {
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        case json::value_t::binary:
            return "binary data";
        case json::value_t::discarded:
            return "an invalid value";
        case json::value_t::string: {
            const auto& text = value.get_ref<const json::string_t&>();
            if (text.size() <= kShownStringBytes) {
                // Bytes that are not valid UTF-8 are printed as U+FFFD; the default handler would
                // throw on them.
                return value.dump(-1, ' ', false, json::error_handler_t::replace);
            }
            // The cut counts bytes and may split a character, whose remains the replace handler
            // prints as U+FFFD. The dots are inserted before the closing quote: a string of 41
            // letters shows its first 40, then the dots, then the quote.
            json prefix = text.substr(0, kShownStringBytes);
            std::string shown = prefix.dump(-1, ' ', false, json::error_handler_t::replace);
            shown.insert(shown.size() - 1, "...");
            return shown;
        }
        default:
            return value.dump();
    }
}

// A JSON integer that is not negative. Floats are refused even when integral: the caller wrote
// them with a fraction or an exponent.
std::optional<uint64_t> non_negative_integer(const json& value) {
    if (value.is_number_unsigned()) return value.get<uint64_t>();
    // Parsed text stores 5 as unsigned, but a json value built from a C++ int holds it as signed,
    // so both forms are accepted. -1 and 5.0 are not.
    if (value.is_number_integer()) {
        auto signed_value = value.get<int64_t>();
        if (signed_value >= 0) return static_cast<uint64_t>(signed_value);
    }
    return std::nullopt;
}

template <class Unsigned>
std::optional<Arguments::Value> unsigned_value(const json& value) {
    auto number = non_negative_integer(value);
    // For uint16_t, 65535 passes and 70000 is rejected instead of wrapping round to 4464.
    if (!number || *number > std::numeric_limits<Unsigned>::max()) return std::nullopt;
    // The cast selects the variant alternative of exactly this width, which is the one Arguments
    // looks for when the value is read.
    return static_cast<Unsigned>(*number);
}

// The value of one present key, or nothing when its JSON does not fit the type.
std::optional<Arguments::Value> convert(ArgumentType type, const json& value) {
    switch (type) {
        case ArgumentType::string:
            if (!value.is_string()) return std::nullopt;
            return value.get<std::string>();
        case ArgumentType::optional_string:
            // A present result that holds an empty optional string: null is a valid value here,
            // whereas std::nullopt would mean that the JSON does not fit.
            if (value.is_null()) return std::optional<std::string>();
            if (!value.is_string()) return std::nullopt;
            return std::optional<std::string>(value.get<std::string>());
        case ArgumentType::u16:
            return unsigned_value<uint16_t>(value);
        case ArgumentType::u32:
            return unsigned_value<uint32_t>(value);
        case ArgumentType::u64:
            return unsigned_value<uint64_t>(value);
        case ArgumentType::boolean:
            if (!value.is_boolean()) return std::nullopt;
            return value.get<bool>();
    }
    return std::nullopt;
}

// Pairs the error with fresh Arguments, so values decoded before it are not handed out.
DecodedArguments failure(std::string error) { return {Arguments{}, std::move(error)}; }

}  // namespace

std::string unknown_command_error(std::string_view command) {
    return "unknown command " + quoted(command);
}

DecodedArguments decode_arguments(const CommandSpec& command, const json& args) {
    if (!args.is_object() && !args.is_null()) {
        return failure("invalid args for command " + quoted(command.name) +
                       ": expected a JSON object, got " + shown_value(args));
    }
    DecodedArguments decoded;
    for (const ArgumentSpec& argument : command.arguments) {
        auto found = args.is_object() ? args.find(argument.key) : args.end();
        if (!args.is_object() || found == args.end()) {
            // Absence is recorded as an empty value, the same as an explicit null, so a successful
            // result holds each declared key. Arguments aborts when asked for a key it lacks.
            if (argument.type == ArgumentType::optional_string) {
                decoded.arguments.add(argument.key, std::optional<std::string>());
                continue;
            }
            return failure("missing required key " + quoted(argument.key) + " for command " +
                           quoted(command.name));
        }
        auto value = convert(argument.type, *found);
        if (!value) {
            return failure("invalid args " + quoted(argument.key) + " for command " +
                           quoted(command.name) + ": expected " +
                           std::string(expected_text(argument.type)) + ", got " +
                           shown_value(*found));
        }
        // The stored key is the spec's view, not text from args, because Arguments keeps only the
        // view and args may be gone by the time it is read.
        decoded.arguments.add(argument.key, std::move(*value));
    }
    return decoded;
}

DecodedArguments decode_arguments(std::string_view command, const json& args) {
    const CommandSpec* spec = find_command(command);
    if (spec == nullptr) return failure(unknown_command_error(command));
    return decode_arguments(*spec, args);
}

}  // namespace pimlet
