#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/clock_time.h"
#include "common/windows_1252.h"
#include "lsp/editor_features.h"
#include "lsp/text_positions.h"
#include "model/format_facts.h"

namespace binario::lsp {

namespace {

using enum record_id;

std::string number(int64_t v) {
    return std::to_string(v);
}

std::string signed_number(int64_t v) {
    return (v > 0 ? "+" : "") + std::to_string(v);
}

// A cell as `binario inspect` lists it: at the chainage its events were written for.
std::string cell_text(const scenario_result& r, int64_t c) {
    if (c < 0 || c >= static_cast<int64_t>(r.celle.size()))
        return "cell " + number(c) + ": outside the cell array (0 to " +
               number(static_cast<int64_t>(r.celle.size()) - 1) + ")";
    const cella& z = r.celle[static_cast<size_t>(c)];
    const char* name = nome_evento_cella(z.evento);
    std::string s = "cell " + number(c) + " (" + number(progressiva_evento(c)) + " m): " +
                    (z.evento == evento_nessuno ? std::string("no event")
                     : name != nullptr          ? std::string(name)
                                                : "event " + number(z.evento));
    s += "; dato1 " + number(z.dato1) + ", dato2 " + number(z.dato2) + ", dato3 " +
         number(z.dato3) + ", dato4 " + number(z.dato4) + ", tempo " + number(z.tempo) +
         ", marca " + number(z.marca) + ", galleria " + number(z.galleria) + "; speed " +
         number(kmh_di_velocita(z.velocita)) + " km/h, gradient " +
         signed_number(per_mille_di_pendenza(z.pendenza)) + ", adhesion " + number(z.aderenza) +
         " %";
    return s;
}

std::string row_values(const voce& v) {
    return "valore1 " + number(v.valore1) + ", valore2 " + number(v.valore2) + ", valore3 " +
           number(v.valore3);
}

// What a record is and does, in words, and the cells it writes.
struct reading {
    std::string words;
    std::vector<int64_t> cells;
    std::vector<std::string> compiled;  // lines about the compiled table
};

// The record under the cursor, with the compiled result when there is one.
struct record_view {
    const record_kind& k;
    const record_line& l;
    const scenario_result* r;
    uint8_t file;  // 1 the line file, 2 the train file
    int32_t riga;  // its line, from 1

    // Field i as a number; 0 for a field the record lacks.
    int64_t n(size_t i) const { return i < l.numbers.size() ? l.numbers[i] : 0; }
    // The compiled table, or nullptr before a compile.
    const std::array<voce, numero_voci>* table() const {
        return r != nullptr ? &r->tabella : nullptr;
    }
    // What the compile noted this record wrote; none before a compile. The compile
    // places each write by its rules: the hover reads where they went.
    std::vector<scrittura> writes() const {
        std::vector<scrittura> out;
        if (r == nullptr) return out;
        const registro_provenienza& p = r->provenienza;
        for (uint32_t i = 0; i < p.registrazioni.size(); ++i)
            if (p.registrazioni[i].file == file && p.registrazioni[i].riga == riga)
                p.per_scrittura(i, [&](const scrittura& w) { out.push_back(w); });
        return out;
    }
    // The cells where it wrote `cosa` (the event `valore` only, when given).
    std::vector<int64_t> cells(bersaglio cosa, int valore = -1) const {
        std::vector<int64_t> out;
        for (const scrittura& w : writes())
            if (w.cosa == cosa && (valore < 0 || w.valore == valore))
                for (int64_t c = w.da; c <= w.a; ++c) out.push_back(c);
        return out;
    }
};

std::string cell_list(const std::vector<int64_t>& cells) {
    std::string s;
    for (size_t i = 0; i < cells.size(); ++i) s += (i > 0 ? ", " : "") + number(cells[i]);
    return s;
}

// A record as the provenance names it: "the signal at 12100 m (train file, line 30)".
std::string record_words(const registrazione& g) {
    return "the " + std::string(g.genere) + " at " + number(g.progressiva) + " m (" +
           (g.file == 1 ? "line file" : "train file") + ", line " + number(g.riga) + ")";
}

// The cells of this record that a later record wrote again, and those where it
// wrote over an earlier one.
std::vector<std::string> overwrites(const record_view& v) {
    std::vector<std::string> out;
    if (v.r == nullptr) return out;
    const registro_provenienza& p = v.r->provenienza;
    const auto ours = [&](uint32_t i) {
        return p.registrazioni[i].file == v.file && p.registrazioni[i].riga == v.riga;
    };
    for (const sovrascrittura& o : p.sovrascritture) {
        const char* what = o.cosa == bersaglio::marca ? "approach mark" : "event";
        if (ours(o.prima) && !ours(o.dopo))
            out.push_back("cell " + number(o.cella) + ": its " + what + " is overwritten by " +
                          record_words(p.registrazioni[o.dopo]));
        else if (ours(o.dopo) && !ours(o.prima))
            out.push_back("cell " + number(o.cella) + ": it overwrites the " + what + " of " +
                          record_words(p.registrazioni[o.prima]));
    }
    return out;
}

// The line's settings in [generale]: all in table rows, none in the cells.
reading read_line_settings(const record_view& v) {
    reading out;
    const auto* t = v.table();
    switch (v.k.id) {
        case lunghezza:
            out.words = "The line is " + number(v.n(0)) + " m long: cells 0 to " +
                        number(cella_profilo(v.n(0) + metri_oltre_la_fine)) + ", " +
                        number(metri_cella) + " m each, reaching " + number(metri_oltre_la_fine) +
                        " m past its end.";
            if (t)
                out.compiled.push_back("table row " + number(riga_valori_generali) +
                                       ": line length " +
                                       number((*t)[riga_valori_generali].valore2));
            break;
        case progressiva_tre:
        case progressiva_due:
        case progressiva_uno:
            out.words = "Kilometre-post reference: " + number(v.n(0)) + ", " + number(v.n(1)) +
                        ", " + number(v.n(2)) + ".";
            if (t)
                for (int row : {riga_progressiva_tre, riga_progressiva_due, riga_progressiva_uno})
                    out.compiled.push_back("table row " + number(row) + " (in sorted order): " +
                                           row_values((*t)[static_cast<size_t>(row)]));
            break;
        default:  // sfondo_uno, sfondo_due, sfondo_tre
            out.words = std::string(v.k.what) + ": " + number(v.n(0)) + ".";
            if (t)
                out.compiled.push_back("table row " + number(riga_linea) + ": scenery one " +
                                       number((*t)[riga_linea].valore1) + ", two " +
                                       number((*t)[riga_linea].valore3) + ", three " +
                                       number((*t)[riga_linea].valore2));
            break;
    }
    return out;
}

// The train's settings: all in table rows, none in the cells.
reading read_train_settings(const record_view& v) {
    reading out;
    const auto* t = v.table();
    switch (v.k.id) {
        case ripetizione:
            out.words =
                "Cab-signal repetition from " + number(v.n(0)) + " m to " + number(v.n(1)) + " m.";
            if (t)
                out.compiled.push_back("table row " + number(riga_treno) + ": " +
                                       row_values((*t)[riga_treno]) +
                                       " (valore3 is the number of codes)");
            break;
        case frenata:
        case vetture:
            out.words = std::string(v.k.what) + ": " + number(v.n(0)) + ".";
            if (t)
                out.compiled.push_back("table row " + number(riga_valori_generali) +
                                       ": braked mass " +
                                       number((*t)[riga_valori_generali].valore1) + " %, cars " +
                                       number((*t)[riga_valori_generali].valore3));
            break;
        default:  // orologio, sabbia
            out.words = v.k.id == orologio
                            ? "The run starts at " + orario_hms(v.n(0), v.n(1), v.n(2)) + "."
                            : "Sand supply " + number(v.n(0)) + ".";
            if (t)
                out.compiled.push_back("table row " + number(riga_treno) + ": sand " +
                                       number((*t)[riga_treno].intero1) + ", clock " +
                                       orario_hms((*t)[riga_treno].intero3,
                                                  (*t)[riga_treno].intero4,
                                                  (*t)[riga_treno].intero5));
            break;
    }
    return out;
}

// A profile value (gradient, speed limit, adhesion): it holds from its cell on.
reading read_profile(const record_view& v) {
    reading out;
    const std::string from =
        " from " + number(v.n(0)) + " m, from cell " + number(cella_profilo(v.n(0))) + " on.";
    if (v.k.id == pendenza)
        out.words = "Gradient " + signed_number(v.n(1)) + " per mille" + from;
    else if (v.k.id == velocita)
        out.words = "Speed limit " + number(v.n(1)) + " km/h" + from;
    else
        out.words = "Adhesion " + number(v.n(1)) + " %" + from;
    // Its value holds in the cells up to the next record's: the first one stands for them.
    for (const scrittura& w : v.writes())
        if (w.cosa != bersaglio::voce) {
            out.cells = {w.da};
            out.compiled.push_back("cells " + number(w.da) + " to " + number(w.a) +
                                   " take this value");
            break;
        }
    return out;
}

reading read_curve(const record_view& v) {
    reading out;
    double c = 0;
    for (int i = 0; i < 6 && c == 0; ++i)
        if (v.l.keyword.find(static_cast<char>('1' + i)) != std::string::npos)
            c = curvature_gradi[static_cast<size_t>(i)];
    const bool left = v.l.keyword.find_first_of("sS") != std::string::npos;
    char curvature[32];
    std::snprintf(curvature, sizeof curvature, "%g", c);
    out.words = c == 0 ? std::string("A curve without a degree digit 1 to 6 (error 103).")
                       : std::string(left ? "Left" : "Right") + " curve of " + curvature +
                             " rad/m from " + number(v.n(0)) + " m to " + number(v.n(0) + v.n(1)) +
                             " m. It shapes the track plan and "
                             "writes no cell.";
    return out;
}

reading read_tunnel(const record_view& v) {
    reading out;
    const int64_t first = cella_profilo(v.n(0)),
                  last = static_cast<int64_t>(std::nearbyint(v.n(1) / 50.0 - 1));
    out.words = "Tunnel of type " + number(v.n(2)) + " from " + number(v.n(0)) + " m to " +
                number(v.n(1)) + " m: cells " + number(first) + " to " + number(last) + ".";
    for (const scrittura& w : v.writes())
        if (w.cosa == bersaglio::galleria) out.cells = {w.da};
    return out;
}

reading read_speed_boards(const record_view& v) {
    reading out;
    out.words = "Maximum-speed boards at " + number(v.n(0)) + " m: left " + number(v.n(1)) + "/" +
                number(v.n(2)) + "/" + number(v.n(3)) + " km/h, right " + number(v.n(5)) + "/" +
                number(v.n(6)) + "/" + number(v.n(7)) + " km/h.";
    out.cells = v.cells(bersaglio::evento);
    return out;
}

// A direction board's cell names the table row that holds its text.
reading read_direction_board(const record_view& v) {
    reading out;
    out.words =
        "Direction board at " + number(v.n(0)) + " m: \"" + windows_1252_to_utf8(v.l.text) + "\".";
    out.cells = v.cells(bersaglio::evento);
    const int64_t c = out.cells.empty() ? -1 : out.cells.front();
    if (v.r && c >= 0 && c < static_cast<int64_t>(v.r->celle.size())) {
        const cella& z = v.r->celle[static_cast<size_t>(c)];
        if (z.evento == evento_cartello && z.dato1 > 0 && z.dato1 < numero_voci)
            out.compiled.push_back(
                "table row " + number(z.dato1) + ": \"" +
                windows_1252_to_utf8(v.r->tabella[static_cast<size_t>(z.dato1)].testo) + "\"");
    }
    return out;
}

reading read_signal(const record_view& v) {
    reading out;
    const int64_t c = cella_evento(v.n(0));
    out.words = "Signal at " + number(v.n(0)) + " m in cell " + number(c);
    out.cells = v.cells(bersaglio::evento);
    const std::vector<int64_t> marks = v.cells(bersaglio::marca);
    if (!marks.empty()) out.words += "; approach marks in cells " + cell_list(marks);
    out.words += ".";
    out.cells.insert(out.cells.end(), marks.begin(), marks.end());
    return out;
}

reading read_slowdown(const record_view& v) {
    reading out;
    const int64_t x = v.n(0), s = cella_evento(x), e = cella_evento(x + v.n(2));
    out.words = "Slowdown to " + number(v.n(1)) + " km/h from " + number(x) + " m over " +
                number(v.n(2)) + " m: start board in cell " + number(s) + ", end board in cell " +
                number(e);
    // Where the warning board and the approach steps went, the compile says.
    const std::vector<int64_t> warning = v.cells(bersaglio::evento, evento_avviso_rallentamento);
    const std::vector<int64_t> steps = v.cells(bersaglio::evento, evento_passo_avviso);
    if (!warning.empty()) out.words += ", warning board in cell " + number(warning.front());
    if (!steps.empty()) out.words += ", approach steps in cells " + cell_list(steps);
    out.words += ".";
    if (v.r != nullptr && warning.empty() && !v.writes().empty())
        out.words +=
            " It has no warning board: the slowdown starts too close to the start of "
            "the line.";
    out.cells = warning;
    for (int64_t c : v.cells(bersaglio::evento))
        if (std::find(out.cells.begin(), out.cells.end(), c) == out.cells.end() &&
            std::find(steps.begin(), steps.end(), c) == steps.end())
            out.cells.push_back(c);
    out.cells.insert(out.cells.end(), steps.begin(), steps.end());
    return out;
}

reading read_code_mark(const record_view& v) {
    reading out;
    out.words = "Code mark at " + number(v.n(0)) + " m in cell " + number(cella_profilo(v.n(0))) +
                (v.n(1) > 0 ? ", value " + number(v.n(1)) : std::string(", without value")) + ".";
    out.cells = v.cells(bersaglio::evento);
    return out;
}

// A station: its platform as the record gives it, and once compiled the table
// row and the cells it wrote.
reading read_station(const record_view& v) {
    reading out;
    const int64_t p = v.n(0), type = v.n(1), length = v.n(2);
    int64_t start = p - length / 2, end = p + length / 2 + (v.n(5) != 0 ? 50 : 0);
    if (type == 5 || type == 6) start = p - length, end = p + 150;
    if (type == 7 || type == 8) start = p - length, end = p + length;
    out.words = "Station \"" + windows_1252_to_utf8(v.l.text) + "\" at " + number(p) + " m, type " +
                number(type) + ", platform " + number(start) + " to " + number(end) + " m, stop " +
                number(v.n(12)) + " s, departure " + orario_hms(v.n(13), v.n(14), v.n(15)) + ".";
    if (v.r == nullptr) return out;
    for (const int64_t row : v.cells(bersaglio::voce)) {
        const voce& z = v.r->tabella[static_cast<size_t>(row)];
        out.compiled.push_back("table row " + number(row) + ": type " + number(z.genere) +
                               ", platform " + number(z.valore1) + " to " + number(z.valore2) +
                               ", departure " + orario(z.codice) + ", stop " + number(z.ottetto2) +
                               " s");
    }
    out.cells = v.cells(bersaglio::evento);
    for (int64_t c : v.cells(bersaglio::marca)) out.cells.push_back(c);
    return out;
}

reading read(const record_kind& k, const record_line& l, const scenario_result* r, uint8_t file,
             int32_t riga) {
    const record_view v{k, l, r, file, riga};
    switch (k.id) {
        case lunghezza:
        case progressiva_tre:
        case progressiva_due:
        case progressiva_uno:
        case sfondo_uno:
        case sfondo_due:
        case sfondo_tre:
            return read_line_settings(v);
        case ripetizione:
        case frenata:
        case vetture:
        case orologio:
        case sabbia:
            return read_train_settings(v);
        case pendenza:
        case velocita:
        case aderenza:
            return read_profile(v);
        case curva:
            return read_curve(v);
        case montagna:
            return read_tunnel(v);
        case indicatori:
            return read_speed_boards(v);
        case cartello:
            return read_direction_board(v);
        case segnale:
            return read_signal(v);
        case rallentamento:
            return read_slowdown(v);
        case abbattimento:
            return read_code_mark(v);
        case stazione:
            return read_station(v);
    }
    return {};
}

std::string keyword_text(const record_kind& k) {
    std::string s = "**" + std::string(k.keyword) + "**: " + std::string(k.what) + "\n\nFields: ";
    for (size_t i = 0; i < k.fields.size(); ++i)
        s += (i ? ", `" : "`") + std::string(k.fields[i]) + "`";
    s += "\n\n" + std::string(k.guide);
    return s;
}

nlohmann::json range_on(size_t line, std::string_view utf8_line, size_t from, size_t to) {
    return {{"start", {{"line", line}, {"character", utf16_column(utf8_line, from)}}},
            {"end", {{"line", line}, {"character", utf16_column(utf8_line, to)}}}};
}

}  // namespace

nlohmann::json hover_at(const document& doc, file_kind kind, size_t line, uint32_t character,
                        const scenario_result* compiled) {
    const std::string text = editor_text_as_1252(doc.text);
    const auto sections = sections_of_lines(kind, text);
    if (line >= sections.size() || !sections[line]) return nullptr;
    const line_index lines(text), utf8_lines(doc.text);
    const std::string_view utf8_line = utf8_lines.line(line);
    const record_line head = read_record_line(lines.line(line), nullptr);
    const record_kind* k = recognise(*sections[line], head.keyword);
    if (k == nullptr) return nullptr;
    const record_line l = read_record_line(lines.line(line), k);
    const size_t at = chars_before(utf8_line, byte_of_utf16_column(utf8_line, character));
    if (compiled != nullptr && !compiled->cells_built) compiled = nullptr;

    std::string value;
    nlohmann::json range;
    if (at >= l.keyword_column && at <= l.keyword_end) {
        value = keyword_text(*k);
        range = range_on(line, utf8_line, l.keyword_column, l.keyword_end);
    } else {
        const auto file = static_cast<uint8_t>(kind == file_kind::line ? 1 : 2);
        reading rd = read(*k, l, compiled, file, static_cast<int32_t>(line + 1));
        const std::vector<std::string> over =
            overwrites({*k, l, compiled, file, static_cast<int32_t>(line + 1)});
        rd.compiled.insert(rd.compiled.end(), over.begin(), over.end());
        value = "**" + std::string(k->what) + "**";
        // The field under the cursor.
        for (size_t i = l.columns.size(); i-- > 0;) {
            if (at >= l.columns[i]) {
                value +=
                    " (field `" + std::string(k->fields[i]) + "` = " + number(l.numbers[i]) + ")";
                break;
            }
        }
        value += "\n\n" + rd.words;
        if (!l.complete) value += "\n\nThe record is cut short: not every field is there.";
        if (compiled != nullptr) {
            if (!rd.cells.empty() || !rd.compiled.empty()) value += "\n\nAfter compiling:";
            for (int64_t c : rd.cells) value += "\n- " + cell_text(*compiled, c);
            for (const std::string& s : rd.compiled) value += "\n- " + s;
        }
        range =
            range_on(line, utf8_line, l.keyword_column, chars_before(utf8_line, utf8_line.size()));
    }
    return {{"contents", {{"kind", "markdown"}, {"value", value}}}, {"range", range}};
}

}  // namespace binario::lsp
