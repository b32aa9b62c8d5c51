#include "compiler/warning_names.h"

#include <array>

namespace binario {

namespace {

constexpr std::array<nome_avviso, 29> avvisi = {{
    {"unknown-keyword", "an item that is no keyword, with values after it or close to a keyword"},
    {"trailing-text", "text after a record's values, which is not read (\"5 km\" reads 5)"},
    {"missing-values", "a record whose values run on into the next line"},
    {"curve-hand",
     "a curve keyword with an \"s\" that is not its hand letter (a left curve), or with no "
     "hand letter (a right curve)"},
    {"beyond-line-end", "a record or a station mark beyond the end of the line"},
    {"no-general-section", "a train file without a \"[generale]\" line: nothing of it is read"},
    {"event-overwritten",
     "an event or approach mark replaced by a later record (a station mark over a signal)"},
    {"value-truncated", "a value stored by its low bits because it does not fit its field"},
    {"out-of-order", "profile, curve or station records not in ascending chainage"},
    {"not-multiple-of-50", "a profile chainage that is not a multiple of 50"},
    {"first-not-at-zero", "a profile whose first record is not at chainage 0"},
    {"curve-overlap", "a curve that starts before the previous one ends"},
    {"tunnel-overlap", "a tunnel that starts before the previous one ends"},
    {"repeated-record", "a record that sets one value, given again: the later one is kept"},
    {"last-record-unread", "a record on the file's last line, which is never read"},
    {"utf8-source", "note: a UTF-8 file whose texts are stored as Windows-1252"},
    {"too-many-errors", "note: the check after the stop gave up after 50 further errors"},
    {"timetable-impossible",
     "a section timetabled below the least time the speed limits allow (binario timetable)"},
    {"timetable-tight", "note: a section timetabled below the estimated run (binario timetable)"},
    {"slowdown-backwards", "a slowdown of negative length, which ends before it starts"},
    {"decimal-comma",
     "a value written with a decimal comma (\"25,5\" reads 25, then 5 is ignored)"},
    {"timetable-order", "a station that departs or arrives before the previous one departs"},
    {"clock-impossible", "a clock time with hours above 23, or minutes or seconds above 59"},
    {"clock-after-departure", "a clock that starts the run after the first station's departure"},
    {"station-unnamed", "a station record whose name is empty"},
    {"station-name-repeated", "a station with the name of an earlier station"},
    {"line-length-unit", "a line length in kilometres where metres are meant (\"7\" for 7 km)"},
    {"unknown-section", "a header close to \"[generale]\" in a line file that has none"},
    {"not-text", "a description file in UTF-16 or with NUL bytes: no text the loader can read"},
}};

}  // namespace

std::span<const nome_avviso> avvisi_noti() {
    return avvisi;
}

bool avviso_noto(std::string_view nome) {
    for (const nome_avviso& a : avvisi)
        if (nome == a.nome) return true;
    return false;
}

}  // namespace binario
