/*
 * Turns an elapsed-time field into seconds: a day count before the first dash, then a clock split
 * at colons, whose pieces get their units from how many of them parsed. Both parts are summed with
 * saturating helpers.
 */
#include "services/elapsed_time.h"

#include <limits>
#include <optional>
#include <vector>

#include "services/process_tool_output.h"

namespace pimlet {
namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// Absurd inputs saturate rather than wrap, so a garbage field can never look young.
uint64_t saturating_multiply(uint64_t a, uint64_t b) {
    // Dividing the maximum by a detects an overflow without causing one; the zero check keeps that
    // division defined.
    if (a != 0 && b > kMax / a) return kMax;
    return a * b;
}

uint64_t saturating_add(uint64_t a, uint64_t b) { return b > kMax - a ? kMax : a + b; }

}  // namespace

uint64_t parse_elapsed_seconds(std::string_view field) {
    uint64_t day_seconds = 0;
    std::string_view clock = field;
    if (size_t dash = field.find('-'); dash != std::string_view::npos) {
        day_seconds =
            saturating_multiply(parse_decimal(field.substr(0, dash), kMax).value_or(0), 86400);
        clock = field.substr(dash + 1);
    }

    std::vector<uint64_t> pieces;
    size_t start = 0;
    while (true) {
        size_t colon = clock.find(':', start);
        std::string_view piece = clock.substr(
            start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        // Dropping a piece changes the units of the others: "05:xx" leaves one piece and counts as
        // 5 seconds.
        if (auto number = parse_decimal(piece, kMax)) pieces.push_back(*number);
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }

    // For "2-03:04:05" the pieces 3, 4 and 5 make 11045 seconds, added to 172800 for the days:
    // 183845.
    uint64_t clock_seconds = 0;
    if (pieces.size() == 3) {
        clock_seconds = saturating_add(saturating_add(saturating_multiply(pieces[0], 3600),
                                                      saturating_multiply(pieces[1], 60)),
                                       pieces[2]);
    } else if (pieces.size() == 2) {
        clock_seconds = saturating_add(saturating_multiply(pieces[0], 60), pieces[1]);
    } else if (pieces.size() == 1) {
        clock_seconds = pieces[0];
    }
    return saturating_add(day_seconds, clock_seconds);
}

}  // namespace pimlet
