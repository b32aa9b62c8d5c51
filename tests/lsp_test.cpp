// The language server: the message framing, the protocol's error answers and
// lifecycle, and the diagnostics, hover, outline and completion it gives for the
// built-in scenario, in process; and `binario lsp` as a process.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/document_store.h"
#include "lsp/json_limits.h"
#include "lsp/language_server.h"
#include "lsp/message_framing.h"
#include "lsp/text_positions.h"
#include "test_support.h"

namespace binario {
namespace {

using nlohmann::json;

// The names of the two files that `binario example` writes into a folder: SetUp and the process
// test look for them there. Their spaces also make each URI built from them need %20 escapes.
const std::string nome_linea = "Lavena_Torre Alta_linea.txt";
const std::string nome_treno = "Lavena_Torre Alta_A 1-.txt";

// Dumps the JSON to compact text and frames it, giving the bytes a client would put on the wire.
// Tests that need a malformed body or header skip this and call lsp::frame on raw text, or write
// the header by hand.
std::string messaggio(const json& j) {
    return lsp::frame(j.dump());
}

// ---- Framing ---------------------------------------------------------------------

std::vector<lsp::framed_message> tutti(lsp::message_reader& r) {
    // Drains the reader until next() has nothing complete to give. Faults come out in the same
    // list as messages, in order, with ok false, so callers can check where in the stream a fault
    // was reported.
    std::vector<lsp::framed_message> out;
    while (auto m = r.next()) out.push_back(*m);
    return out;
}

// Splitting must not matter at any place: within a header, between the two messages, or inside the
// two bytes of "è".
TEST(LspFraming, BodiesComeWholeHoweverTheBytesAreSplit) {
    // The second body has 9 characters but 10 bytes, so a reader that took Content-Length for
    // characters would stop one byte short and spoil the message.
    const std::string due = lsp::frame("{\"a\":1}") + lsp::frame("{\"b\":\"\xC3\xA8\"}");
    // One read with both messages, then every split point, then byte by byte.
    for (size_t taglio = 0; taglio <= due.size(); ++taglio) {
        // A new reader for each split, so nothing left from the last one can help or hurt. The
        // splits at 0 and at due.size() also feed an empty piece, which must change nothing.
        lsp::message_reader r;
        r.feed(due.substr(0, taglio));
        auto a = tutti(r);
        r.feed(due.substr(taglio));
        auto b = tutti(r);
        a.insert(a.end(), b.begin(), b.end());
        // ASSERT and not EXPECT, because the next lines index a[0] and a[1].
        ASSERT_EQ(a.size(), 2u) << "split at " << taglio;
        EXPECT_EQ(a[0].body, "{\"a\":1}");
        EXPECT_EQ(a[1].body, "{\"b\":\"\xC3\xA8\"}");
        // Nothing may stay buffered once both bodies are out: a leftover byte would be glued to
        // the next header.
        EXPECT_EQ(r.pending(), 0u);
    }
    lsp::message_reader r;
    std::vector<lsp::framed_message> a;
    for (char c : due) {
        r.feed(std::string(1, c));
        // Drained after each byte, so next() is asked many times while a message is still
        // incomplete and must answer with nothing rather than with a fault.
        for (auto& m : tutti(r)) a.push_back(m);
    }
    EXPECT_EQ(a.size(), 2u);
}

// Each case puts a good message after the bad bytes. The fault must be reported once, and the good
// message must still be read after it.
TEST(LspFraming, BadHeadersAreReportedAndReadingGoesOn) {
    struct caso {
        const char* nome;
        std::string byte;
        // In the order the reader gives them. An empty string is a message with an empty body,
        // which is not a fault.
        std::vector<std::string> attesi;  // bodies; "!" for a fault
    };
    // The valid message that shows the reader has found its place again; its body is the "{}" that
    // ends the expected lists.
    const std::string buono = lsp::frame("{}");
    // Two cases turn on byte counts. With length 5 over the 7 bytes {"a":1}, the first five are
    // delivered as a body, and the remaining "1}" stands before the next header and gives the
    // fault. With length 8 and a bad line, {"a":99} is exactly 8 bytes, so the whole body can be
    // skipped by count and gives no second fault.
    const std::vector<caso> casi = {
        {"header names ignore case, other headers pass",
         "content-length: 2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{}",
         {"{}"}},
        {"no length", "Content-Type: x\r\n\r\n" + buono, {"!", "{}"}},
        {"length not a number", "Content-Length: 12a\r\n\r\n" + buono, {"!", "{}"}},
        {"negative length", "Content-Length: -2\r\n\r\n" + buono, {"!", "{}"}},
        {"line without colon", "Content-Length 2\r\n\r\n" + buono, {"!", "{}"}},
        {"empty body", "Content-Length: 0\r\n\r\n" + buono, {"", "{}"}},
        // Where a bad header's body ends is unknown: the reader finds the next header.
        {"misspelt length, its body glued to the next header",
         "Content-Lenght: 7\r\n\r\n{\"a\":1}" + buono + buono,
         {"!", "{}", "{}"}},
        {"a body that names the header is no header",
         "X: y\r\n\r\n{\"t\":\"Content-Length: 9\\r\\n\"}" + buono,
         {"!", "{}"}},
        {"garbage glued before a header", "garbage" + buono, {"!", "{}"}},
        {"a length shorter than the body",
         "Content-Length: 5\r\n\r\n{\"a\":1}" + buono,
         {"{\"a\":", "!", "{}"}},
        {"a known length with a bad line: its body is dropped",
         "Content-Length: 8\r\nbad\r\n\r\n{\"a\":99}" + buono,
         {"!", "{}"}},
        {"a header too long",
         std::string(lsp::message_reader::max_header + 1, 'h') + buono,
         {"!", "{}"}},
    };
    for (const caso& c : casi) {
        // Whole, and byte by byte: the same messages either way.
        lsp::message_reader r, a_byte;
        r.feed(c.byte);
        std::vector<std::string> visti, visti_a_byte;
        // Bodies and faults are flattened into one list of strings, so a single comparison checks
        // the texts, their number and their order.
        for (auto& m : tutti(r)) visti.push_back(m.ok ? m.body : "!");
        for (char b : c.byte) {
            // Draining after each byte makes the reader decide with as little input as possible.
            // It must not report a fault early, nor report the same one again as more of the bad
            // bytes arrive.
            a_byte.feed(std::string(1, b));
            for (auto& m : tutti(a_byte)) visti_a_byte.push_back(m.ok ? m.body : "!");
        }
        EXPECT_EQ(visti, c.attesi) << c.nome;
        EXPECT_EQ(visti_a_byte, c.attesi) << c.nome;
        EXPECT_EQ(r.pending(), 0u) << c.nome;
    }
}

// Memory must stay bounded whatever length a client announces: a body over the limit is refused
// from its header alone, and a header that never ends is cut off.
TEST(LspFraming, OversizedBodiesAndEndlessHeadersAreDroppedNotHeld) {
    lsp::message_reader r;
    // Just over the limit, so the refusal is tested close to the boundary. The loop below must
    // then send exactly this many bytes for the count to come out right.
    const size_t grande = lsp::message_reader::max_body + 10;
    // Only the header is sent here. The fault has to come now, before a single byte of the body
    // has arrived.
    r.feed("Content-Length: " + std::to_string(grande) + "\r\n\r\n");
    auto f = tutti(r);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_FALSE(f[0].ok);
    // The body's bytes arrive and are skipped, then the next message is read.
    const std::string pezzo(1 << 20, 'x');
    // Sends the announced bytes in pieces of 1 MiB, the last one cut to what remains. After each
    // piece pending() must be under 64, which shows that the skipped bytes are dropped and not
    // gathered.
    for (size_t dato = 0; dato < grande;) {
        const size_t n = std::min(pezzo.size(), grande - dato);
        r.feed(std::string_view(pezzo).substr(0, n));
        dato += n;
        EXPECT_LT(r.pending(), 64u);
    }
    // This is read as a message only if the reader skipped exactly `grande` bytes: one too few or
    // too many would break this header.
    r.feed(lsp::frame("{}"));
    f = tutti(r);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].body, "{}");

    lsp::message_reader h;
    // One byte over the header limit and no blank line. The reader must give up, report one fault
    // and empty its buffer instead of waiting for the end of the header.
    h.feed(std::string(lsp::message_reader::max_header + 1, 'h'));
    f = tutti(h);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_FALSE(f[0].ok);
    EXPECT_EQ(h.pending(), 0u);
}

TEST(LspJsonLimits, DeepNestingAndFloodsOfValuesAreRefusedBeforeParsing) {
    // Depth 4 and 6 values, small enough to count by hand. [[{"a":[1]}]] opens four levels and
    // passes, and one more pair of brackets makes five and is refused. Five numbers in an array
    // pass and six do not, which fits counting the array itself as a value.
    const lsp::json_limits piccoli{4, 6};
    struct caso {
        const char* nome;
        std::string corpo;
        bool rifiutato;
    };
    // The string cases hold more brackets than the depth limit, so they pass only if the scan
    // knows where a string ends, escaped quotes included. In "]]]]]][[[[1]]]]" the six leading
    // brackets must leave the depth at zero, so that the four opening ones reach 4 and no more.
    // Text that is not JSON but stays within the limits is left for the parser to refuse.
    const std::vector<caso> casi = {
        {"at the depth limit", "[[{\"a\":[1]}]]", false},
        {"one level deeper", "[[{\"a\":[[1]]}]]", true},
        {"brackets in strings are text", "{\"a\":\"[[[[[[[[\\\"[[[[\"}", false},
        {"an escaped quote does not end the string", "[\"\\\"\",\"[[[[[[\"]", false},
        {"closing brackets never go below zero", "]]]]]][[[[1]]]]", false},
        {"at the value limit", "[1,2,3,4,5]", false},
        {"one value more", "[1,2,3,4,5,6]", true},
        {"not JSON passes to the parser", "[[[[", false},
    };
    // A value in the result means the text is refused; an empty optional means it may go on to the
    // parser.
    for (const caso& c : casi)
        EXPECT_EQ(lsp::beyond_json_limits(c.corpo, piccoli).has_value(), c.rifiutato) << c.nome;
    // The defaults: the message that used to overflow the stack.
    EXPECT_TRUE(lsp::beyond_json_limits(std::string(150000, '[') + std::string(150000, ']')));
    // The other side of the default limit: 128 levels must still be accepted, so lowering the
    // default below that fails here.
    EXPECT_FALSE(lsp::beyond_json_limits(std::string(128, '[') + std::string(128, ']')));
}

// ---- Positions and URIs ---------------------------------------------------------

TEST(LspPositions, ColumnsAreUtf16UnitsOfTheEditorText) {
    // "a", "è" (2 bytes, 1 unit), "€" (3 bytes, 1 unit), "𝄞" (4 bytes, 2 units), "b"
    const std::string riga =
        "a\xC3\xA8\xE2\x82\xAC\xF0\x9D\x84\x9E"
        "b";
    // The second argument counts characters, not bytes. Three characters, "a", "è" and "€", are 3
    // units; the fourth takes two, so 4 characters give 5.
    EXPECT_EQ(lsp::utf16_column(riga, 0), 0u);
    EXPECT_EQ(lsp::utf16_column(riga, 3), 3u);
    EXPECT_EQ(lsp::utf16_column(riga, 4), 5u);
    // A position past the end is held to the end of the line, which is 6 units long.
    EXPECT_EQ(lsp::utf16_column(riga, 99), 6u);
    // The way back: 5 units are the four characters before "b", and these take 1 + 2 + 3 + 4 = 10
    // bytes. chars_before then turns the same 10 bytes into 4 characters.
    EXPECT_EQ(lsp::byte_of_utf16_column(riga, 5), 10u);
    EXPECT_EQ(lsp::chars_before(riga, 10), 4u);
    // Each of the three line endings, CR LF, a lone CR and a lone LF, ends one line, so the text
    // has four. Lines are numbered from 0, exclude their ending, and a number past the last gives
    // an empty line.
    const lsp::line_index righe("uno\r\ndue\rtre\nquattro");
    ASSERT_EQ(righe.line_count(), 4u);
    EXPECT_EQ(righe.line(1), "due");
    EXPECT_EQ(righe.line(3), "quattro");
    EXPECT_EQ(righe.line(4), "");
}

// Server and editor match files by URI, so a path must come back unchanged from its own URI. What
// names no local file, such as another scheme, another host or a path with a zero byte, must give
// no path at all.
TEST(LspPositions, FileUrisRoundTripThroughPaths) {
    EXPECT_EQ(lsp::uri_of_path("/tmp/Lavena_Torre Alta_A 1-.txt"),
              "file:///tmp/Lavena_Torre%20Alta_A%201-.txt");
    EXPECT_EQ(lsp::path_of_uri("file:///tmp/Lavena_Torre%20Alta_A%201-.txt"),
              "/tmp/Lavena_Torre Alta_A 1-.txt");
    // "localhost" counts as no host, and escapes in lower case hex are read like those in upper
    // case.
    EXPECT_EQ(lsp::path_of_uri("file://localhost/a%c3%a8"), "/a\xC3\xA8");
    EXPECT_EQ(lsp::path_of_uri("untitled:Untitled-1"), std::nullopt);
    EXPECT_EQ(lsp::path_of_uri("file://server/share/x"), std::nullopt);
    EXPECT_EQ(lsp::path_of_uri("file:///a%00b"), std::nullopt);
#ifdef _WIN32
    // Drive letters: the editor's form ("%3A" for the colon) and the plain one.
    EXPECT_EQ(lsp::uri_of_path("C:\\Scenari\\Citt\xC3\xA0_linea.txt"),
              "file:///C:/Scenari/Citt%C3%A0_linea.txt");
    // Decoding keeps the drive letter in the case the editor sent, and the path comes back with
    // forward slashes.
    EXPECT_EQ(lsp::path_of_uri("file:///c%3A/Scenari/Citt%C3%A0_linea.txt"),
              "c:/Scenari/Citt\xC3\xA0_linea.txt");
    EXPECT_EQ(lsp::path_of_uri(lsp::uri_of_path("D:/a b.txt")), "D:/a b.txt");
#endif
}

// ---- The server in process ------------------------------------------------------

class LspServer : public ::testing::Test {
  protected:
    // The server has no output stream of its own: it hands its framed output to this callback,
    // which gathers it in `uscita` for invia to read.
    LspServer() : server([this](const std::string& m) { uscita.append(m); }) {}

    // Each test starts from a fresh example scenario on disk, with the text of both files in
    // memory. Tests build their faulty buffers from these texts, so the files stay as they are
    // unless a test writes to them itself.
    void SetUp() override {
        ASSERT_EQ(test::esegui_binario({"example", cartella.percorso()}).stato, 0);
        linea = cartella.file(nome_linea);
        treno = cartella.file(nome_treno);
        testo_linea = test::leggi(linea);
        testo_treno = test::leggi(treno);
    }

    // Feeds the messages and returns what the server sent back.
    std::vector<json> invia(const std::vector<json>& messaggi) {
        // All messages go to the server in one receive, as when a client sends them without
        // waiting. The answers returned are therefore those to the whole batch.
        std::string byte;
        for (const json& m : messaggi) byte += messaggio(m);
        server.receive(byte);
        lsp::message_reader r;
        r.feed(uscita);
        // Emptied on each call, so that a later one sees only what its own messages caused.
        uscita.clear();
        std::vector<json> out;
        while (auto m = r.next()) out.push_back(json::parse(m->body));
        return out;
    }

    // The id is what makes a message a request; the server repeats it in its answer.
    json richiesta(int id, const std::string& metodo, json params = json::object()) {
        return {{"jsonrpc", "2.0"}, {"id", id}, {"method", metodo}, {"params", params}};
    }
    // Without an id there is nothing to answer, so what a notification causes shows only in
    // messages such as published diagnostics.
    json notifica(const std::string& metodo, json params = json::object()) {
        return {{"jsonrpc", "2.0"}, {"method", metodo}, {"params", params}};
    }
    json apri(const std::string& percorso, const std::string& testo) {
        return notifica("textDocument/didOpen", {{"textDocument",
                                                  {{"uri", lsp::uri_of_path(percorso)},
                                                   {"languageId", "binario"},
                                                   {"version", 1},
                                                   {"text", testo}}}});
    }
    // A change without a range replaces the whole document, so `testo` is the full new text and
    // not an edit. Callers raise the version with each change.
    json cambia(const std::string& percorso, const std::string& testo, int versione) {
        return notifica(
            "textDocument/didChange",
            {{"textDocument", {{"uri", lsp::uri_of_path(percorso)}, {"version", versione}}},
             {"contentChanges", json::array({{{"text", testo}}})}});
    }
    // Puts the server in the state in which it serves requests. Two messages go in and one answer
    // is expected: "initialized" is a notification.
    void inizializza() {
        auto r = invia({richiesta(1, "initialize", {{"capabilities", json::object()}}),
                        notifica("initialized")});
        ASSERT_EQ(r.size(), 1u);
        ASSERT_TRUE(r[0].contains("result"));
    }
    // The diagnostics published for a file, from the messages.
    static std::optional<json> diagnostiche(const std::vector<json>& messaggi,
                                            const std::string& percorso) {
        // Each publication for a file replaces the one before, so the last in the batch is what
        // the editor would show. No value means nothing was published for the file, which is
        // different from an empty list, which clears it.
        std::optional<json> ultime;
        for (const json& m : messaggi)
            if (m.value("method", "") == "textDocument/publishDiagnostics" &&
                m["params"]["uri"] == lsp::uri_of_path(percorso))
                ultime = m["params"]["diagnostics"];
        return ultime;
    }

    test::cartella_temporanea cartella;
    std::string linea, treno, testo_linea, testo_treno;
    // Declared before `server`, whose callback appends to it: members are destroyed in reverse
    // order, so the buffer outlives the server.
    std::string uscita;
    lsp::language_server server;
};

TEST_F(LspServer, ProtocolFaultsGetErrorAnswersAndTheServerGoesOn) {
    struct caso {
        const char* nome;
        std::string byte;
        // Null where no id could be read. In the bad JSON case the text does contain an id of 1,
        // but the body does not parse, so the answer cannot repeat it.
        json id;
        int codice;
    };
    // The codes are those of JSON-RPC: -32700 for what cannot be parsed, -32600 for an invalid
    // request. -32002 is the protocol's own code for a request that comes before initialize.
    const std::vector<caso> casi = {
        {"bad JSON", lsp::frame("{\"jsonrpc\":\"2.0\",\"id\":1,"), nullptr, -32700},
        {"a JSON array", lsp::frame("[1,2]"), nullptr, -32600},
        {"no method", messaggio({{"jsonrpc", "2.0"}, {"id", 4}}), 4, -32600},
        {"request before initialize", messaggio(richiesta(5, "textDocument/hover")), 5, -32002},
        {"bad header", "Content-Type: x\r\n\r\n", nullptr, -32700},
    };
    // All the cases go to the same server, one after the other, and each must get exactly one
    // answer. That inizializza succeeds afterwards shows that none of them left the server in a
    // bad state.
    for (const caso& c : casi) {
        server.receive(c.byte);
        lsp::message_reader r;
        r.feed(uscita);
        uscita.clear();
        auto m = r.next();
        ASSERT_TRUE(m && m->ok) << c.nome;
        const json j = json::parse(m->body);
        EXPECT_EQ(j["id"], c.id) << c.nome;
        EXPECT_EQ(j["error"]["code"], c.codice) << c.nome;
        EXPECT_FALSE(r.next()) << c.nome;
    }
    inizializza();
    // Four messages and three answers: the unknown notification is passed over in silence, while
    // the unknown request gets -32601. Parameters of the wrong type give -32602, and a second
    // initialize is refused with -32600.
    auto r = invia({richiesta(6, "no/such/method"), notifica("no/such/notification"),
                    richiesta(7, "textDocument/hover", {{"textDocument", 3}}),
                    richiesta(8, "initialize")});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0]["error"]["code"], -32601);
    EXPECT_EQ(r[1]["error"]["code"], -32602);
    EXPECT_EQ(r[2]["error"]["code"], -32600);
    // A method name of a megabyte is echoed by its start and its length.
    r = invia({richiesta(9, std::string(1 << 20, 'm'))});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["error"]["message"],
              "unknown method '" + std::string(20, 'm') + "\u2026 (1048576 bytes)'");
}

// The exit status follows the protocol: 0 if a shutdown request came before exit, 1 if not.
TEST_F(LspServer, ExitCodeTellsWhetherShutdownCameFirst) {
    inizializza();
    invia({notifica("exit")});
    EXPECT_TRUE(server.exited());
    EXPECT_EQ(server.exit_code(), 1);

    // A second server is needed because the fixture's has already exited. Its output is thrown
    // away, since only its state matters here.
    lsp::language_server ordinato([](const std::string&) {});
    ordinato.receive(messaggio(richiesta(1, "initialize")) + messaggio(richiesta(2, "shutdown")));
    // Shutdown alone must not end the server: it goes on until the exit notification arrives.
    EXPECT_FALSE(ordinato.exited());
    ordinato.receive(messaggio(notifica("exit")));
    EXPECT_TRUE(ordinato.exited());
    EXPECT_EQ(ordinato.exit_code(), 0);
}

TEST_F(LspServer, RequestsAfterShutdownAreRefused) {
    inizializza();
    // Both requests travel in one batch, so the refusal must take effect from the very next
    // message. The answer to shutdown is a null result, not an error.
    auto r = invia({richiesta(2, "shutdown"), richiesta(3, "textDocument/documentSymbol")});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0]["result"].is_null());
    EXPECT_EQ(r[1]["error"]["code"], -32600);
}

// Replaces only the first occurrence. A text that is not found fails the test by name, as
// otherwise the test would go on with an unchanged buffer and its later failures would be hard to
// explain. To insert a record before another, callers end `a` with `da` itself.
std::string sostituisci(std::string testo, const std::string& da, const std::string& a) {
    const size_t p = testo.find(da);
    EXPECT_NE(p, std::string::npos) << da;
    if (p != std::string::npos) testo.replace(p, da.size(), a);
    return testo;
}

int riga_di(const std::string& testo, const std::string& pezzo) {
    const size_t p = testo.find(pezzo);
    int riga = 0;
    for (size_t i = 0; i < p && i < testo.size(); ++i) riga += testo[i] == '\n';
    return riga;
}

// `binario check` is the reference here: the server must give the same messages, lines, severities
// and codes, and no others, for texts that exist only in its buffers.
TEST_F(LspServer, DiagnosticsAreThoseOfCheckForTheUnsavedTexts) {
    inizializza();
    // Opening the line file alone publishes for the train file too: the two are compiled together,
    // the train file being read from disk.
    auto r = invia({apri(linea, testo_linea)});
    ASSERT_TRUE(diagnostiche(r, linea));
    EXPECT_EQ(*diagnostiche(r, linea), json::array());
    EXPECT_EQ(*diagnostiche(r, treno), json::array());

    // A keyword typo in the line file and a signal on a taken cell in the train
    // file, only in the editor's buffers.
    const std::string linea_errata = sostituisci(testo_linea, "pendenza,  450", "pendensa,  450");
    // Adds a signal at 12110 m before the one at 12100 m. Both fall in cell 243, so the second one
    // read, at 12100 m, is the one that gets the error.
    const std::string treno_errato =
        sostituisci(testo_treno, "segnale,   12100",
                    "segnale,   12110,   1, 5, 1,  0, 0,    0,  0,0,0, 0\r\nsegnale,   12100");
    // Both messages are in one batch, and `diagnostiche` keeps the last list for each file, so
    // what is compared is the state with both faulty texts in place.
    r = invia({cambia(linea, linea_errata, 2), apri(treno, treno_errato)});
    const auto dl = diagnostiche(r, linea), dt = diagnostiche(r, treno);
    ASSERT_TRUE(dl && dt);

    // The same texts on disk, through binario check.
    test::cartella_temporanea altra;
    // Written to a second folder, so that the fixture's files stay clean and the server cannot
    // have found the faults on disk.
    test::scrivi(altra.file(nome_linea), linea_errata);
    test::scrivi(altra.file(nome_treno), treno_errato);
    const auto c =
        test::esegui_binario({"check", "--json", altra.file(nome_linea), altra.file(nome_treno)});
    const json attese = json::parse(c.out)["diagnostics"];
    ASSERT_GE(attese.size(), 2u);
    size_t viste = 0;
    for (const json& d : attese) {
        const bool di_linea = d["file"] == altra.file(nome_linea);
        const json& lista = di_linea ? *dl : *dt;
        // A message that names the other record names it by path: check ran on the
        // copies in `altra`, the server on the files of `cartella`.
        std::string messaggio = d["message"].get<std::string>();
        for (const std::string& nome : {nome_linea, nome_treno})
            for (size_t p = messaggio.find(altra.file(nome)); p != std::string::npos;
                 p = messaggio.find(altra.file(nome), p + 1))
                messaggio.replace(p, altra.file(nome).size(), cartella.file(nome));
        bool trovata = false;
        // The message text is the key that pairs the two lists. Then the line is compared, from 1
        // in check and from 0 in the protocol, and the severity, as 1 for an error, 2 for a
        // warning and 3 for information. An error's code is its number, that of the others their
        // name.
        for (const json& e : lista) {
            if (e["message"] != messaggio) continue;
            trovata = true;
            EXPECT_EQ(e["range"]["start"]["line"], d["line"].get<int>() - 1);
            EXPECT_EQ(e["severity"], d["severity"] == "error"     ? 1
                                     : d["severity"] == "warning" ? 2
                                                                  : 3);
            EXPECT_EQ(e["code"], d["severity"] == "error" ? d["numero"] : d["name"]);
            EXPECT_EQ(e["source"], "binario");
        }
        EXPECT_TRUE(trovata) << d.dump();
        ++viste;
    }
    // The loop shows that nothing is missing; equal totals show that the server reports nothing
    // beyond what check does.
    EXPECT_EQ(dl->size() + dt->size(), viste);
    // The signal on a taken cell points at the one read before it, which took it.
    bool legata = false;
    for (const json& e : *dt) {
        if (e.value("code", 0) != 16) continue;
        ASSERT_TRUE(e.contains("relatedInformation")) << e.dump();
        const json& l = e["relatedInformation"][0]["location"];
        EXPECT_EQ(l["uri"], lsp::uri_of_path(treno));
        EXPECT_EQ(l["range"]["start"]["line"], riga_di(treno_errato, "segnale,   12110"));
        EXPECT_EQ(e["range"]["start"]["line"], riga_di(treno_errato, "segnale,   12100"));
        legata = true;
    }
    // Without this the test would pass even if no error 16 had been published, since the loop
    // would then check nothing.
    EXPECT_TRUE(legata);
    EXPECT_EQ((*dl)[0]["range"]["start"]["line"], riga_di(linea_errata, "pendensa"));

    // Fixed in the buffers: the diagnostics clear; closing both clears them too.
    r = invia({cambia(linea, testo_linea, 3), cambia(treno, testo_treno, 2)});
    EXPECT_EQ(*diagnostiche(r, linea), json::array());
    EXPECT_EQ(*diagnostiche(r, treno), json::array());
    // The fault is put back before closing, so that the empty list after didClose comes from the
    // close and not from the correction before it.
    r = invia({cambia(treno, treno_errato, 3)});
    EXPECT_FALSE(diagnostiche(r, treno)->empty());
    r = invia({notifica("textDocument/didClose",
                        {{"textDocument", {{"uri", lsp::uri_of_path(treno)}}}})});
    // The line stays open: compiled again with the train file on disk, which is clean.
    EXPECT_EQ(*diagnostiche(r, treno), json::array());
}

// Approach marks a later signal overwrites: the warning points at the earlier
// signal, and the hover of each names the other; a slowdown close to the start has
// no warning board, and its hover says so from what the compile wrote.
TEST_F(LspServer, OverwritesArePointedAtAndExplained) {
    inizializza();
    // In the numbers of this scenario a cell is 50 m and the count starts at 1: 12100 / 50 + 1 =
    // 243 and 12300 / 50 + 1 = 247. The marks stand 2, 4, 6 and 8 cells before each signal, so
    // 241, 239, 237, 235 and 245, 243, 241, 239. The two signals share 241 and 239, and the later
    // one replaces the marks there.
    const std::string t = sostituisci(
        sostituisci(testo_treno, "segnale,   13000",
                    "segnale,   12300,   1, 5, 1,  0, 0,    0,  0,0,0, 0\r\nsegnale,   13000"),
        "rallentamento,   25500",
        "rallentamento,    1000,    15,  100, 1,  1,  15\r\n"
        "rallentamento,   25500");
    auto r = invia({apri(linea, testo_linea), apri(treno, t)});
    const std::optional<json> dt = diagnostiche(r, treno);
    ASSERT_TRUE(dt);
    // Taken from `t` and not from the file on disk: the inserted records move the lines that
    // follow them.
    const int prima = riga_di(t, "segnale,   12100"), dopo = riga_di(t, "segnale,   12300");
    bool vista = false;
    for (const json& e : *dt) {
        if (e.value("code", "") != "event-overwritten") continue;
        vista = true;
        // The warning stands on the later signal, the one that overwrites, and its related
        // information leads back to the earlier one.
        EXPECT_EQ(e["range"]["start"]["line"], dopo);
        ASSERT_TRUE(e.contains("relatedInformation")) << e.dump();
        ASSERT_EQ(e["relatedInformation"].size(), 1u);
        const json& l = e["relatedInformation"][0];
        EXPECT_EQ(l["location"]["uri"], lsp::uri_of_path(treno));
        EXPECT_EQ(l["location"]["range"]["start"]["line"], prima);
        EXPECT_EQ(l["message"], "the record whose approach marks are replaced (cells 241, 239)");
    }
    EXPECT_TRUE(vista) << dt->dump();
    // The warnings that concern no other record have none.
    for (const json& e : *dt) {
        if (e.value("code", "") != "event-overwritten") {
            EXPECT_FALSE(e.contains("relatedInformation")) << e.dump();
        }
    }

    // Returns the hover's text for a line of the train file, or an empty string when the result is
    // null. Character 14 lies in the position of a signal record and just after the first comma of
    // a slowdown.
    auto hover = [&](int riga) {
        auto h = invia({richiesta(30, "textDocument/hover",
                                  {{"textDocument", {{"uri", lsp::uri_of_path(treno)}}},
                                   {"position", {{"line", riga}, {"character", 14}}}})});
        EXPECT_EQ(h.size(), 1u);
        return h.empty() || h[0]["result"].is_null()
                   ? std::string()
                   : h[0]["result"]["contents"]["value"].get<std::string>();
    };
    const int vicino = riga_di(t, "rallentamento,    1000"),
              lontano = riga_di(t, "rallentamento,   25500");
    // The hover's text counts lines from 1, as a person reads them, while riga_di counts from 0.
    const std::string riga_dopo = std::to_string(dopo + 1), riga_prima = std::to_string(prima + 1);
    struct caso {
        int riga;
        std::vector<std::string> attesi, assenti;
    };
    // The slowdown at 25500 m starts in cell 511 and has its warning board in 487, 24 cells
    // before. The one at 1000 m starts in cell 1000 / 50 + 1 = 21, and 24 cells before that would
    // lie ahead of cell 0, so it has no board and no approach steps.
    const std::vector<caso> casi = {
        {prima,
         {"approach marks in cells 241, 239, 237, 235",
          "cell 241: its approach mark is overwritten by the signal at 12300 m (train file, "
          "line " +
              riga_dopo + ")",
          "cell 239: its approach mark is overwritten"},
         {"it overwrites"}},
        {dopo,
         {"approach marks in cells 245, 243, 241, 239",
          "cell 241: it overwrites the approach mark of the signal at 12100 m (train file, "
          "line " +
              riga_prima + ")"},
         {"is overwritten"}},
        {vicino,
         {"start board in cell 21, end board in cell 23.", "no warning board"},
         {"warning board in cell", "approach steps"}},
        {lontano,
         {"warning board in cell 487", "approach steps in cells 486, 485, 484, 483"},
         {"no warning board"}},
    };
    for (const caso& c : casi) {
        const std::string h = hover(c.riga);
        for (const std::string& a : c.attesi)
            EXPECT_NE(h.find(a), std::string::npos) << c.riga << ": " << a << "\n" << h;
        // The absent phrases matter as much: each signal must tell only its own side of the
        // overwriting, and the two slowdowns must not get each other's text.
        for (const std::string& a : c.assenti)
            EXPECT_EQ(h.find(a), std::string::npos) << c.riga << ": " << a << "\n" << h;
    }
}

TEST_F(LspServer, ALineFileAloneIsCheckedOnItsOwn) {
    // Removed before the server sees any document, so the line file has no train file to be
    // compiled with.
    std::filesystem::remove(treno);
    inizializza();
    auto r = invia({apri(linea, sostituisci(testo_linea, "pendenza,  450", "pendensa,  450"))});
    ASSERT_TRUE(diagnostiche(r, linea));
    ASSERT_EQ(diagnostiche(r, linea)->size(), 1u);
    EXPECT_EQ((*diagnostiche(r, linea))[0]["severity"], 2);
    // No publication at all, not even an empty list: there is no train file to report on.
    EXPECT_FALSE(diagnostiche(r, treno));
}

TEST_F(LspServer, NonAsciiTextKeepsItsColumnsAndBytes) {
    inizializza();
    // A station name with a Windows-1252 letter, a comment line with characters
    // the code page has not, and then a typo on the line after it. The file on disk
    // is plain ASCII, so the buffer is read as the UTF-8 an editor saves.
    std::string t = sostituisci(testo_treno, "DOGANA", "D\xC3\x92GANA");
    // The new line comes straight after the section header: two characters foreign to the code
    // page, then a misspelt keyword. Both faults are on one line, so their columns depend on how
    // those characters are counted.
    t = sostituisci(t, "[segnali]", "[segnali]\r\n\xF0\x9D\x84\x9E\xE2\x86\x92 sagnale, 1, 2");
    auto r = invia({apri(treno, t)});
    ASSERT_TRUE(diagnostiche(r, treno));
    const json d = *diagnostiche(r, treno);
    // A note, an error and the typo, in the order of their lines. The arrow is not in the code
    // page either, yet it adds no entry of its own.
    ASSERT_EQ(d.size(), 3u) << d.dump();
    const int riga = riga_di(t, "sagnale");
    // The note on the first character beyond ASCII, "\xC3\x92".
    EXPECT_EQ(d[0]["severity"], 3);
    EXPECT_EQ(d[0]["code"], "utf8-source");
    EXPECT_EQ(d[0]["range"]["start"]["line"], riga_di(t, "D\xC3\x92GANA"));
    const size_t lettera = t.find("D\xC3\x92GANA") + 1;
    // Bytes counted from the start of the line. They can stand for UTF-16 units here because all
    // that precedes the letter on its line is ASCII.
    EXPECT_EQ(d[0]["range"]["start"]["character"], lettera - (t.rfind('\n', lettera) + 1));
    // "\xF0\x9D\x84\x9E" has no Windows-1252 byte: the error marks it, two UTF-16 units.
    EXPECT_EQ(d[1]["code"], 104);
    EXPECT_EQ(d[1]["range"]["start"]["line"], riga);
    EXPECT_EQ(d[1]["range"]["start"]["character"], 0);
    EXPECT_EQ(d[1]["range"]["end"]["character"], 2);
    // "𝄞" is two UTF-16 units, "→" one, then " sagnale, 1, 2".
    EXPECT_EQ(d[2]["range"]["start"]["line"], riga);
    // The 14 are the characters of " sagnale, 1, 2", all of one unit, so the range ends at 17, the
    // end of the line. Counted in characters it would end at 16, in bytes at 21.
    EXPECT_EQ(d[2]["range"]["end"]["character"], 2 + 1 + 14);

    const int stazione = riga_di(t, "D\xC3\x92GANA");
    r = invia({richiesta(9, "textDocument/hover",
                         {{"textDocument", {{"uri", lsp::uri_of_path(treno)}}},
                          {"position", {{"line", stazione}, {"character", 12}}}})});
    ASSERT_EQ(r.size(), 1u);
    const std::string testo = r[0]["result"]["contents"]["value"];
    // The name must come back in UTF-8, as the buffer holds it, even though the text passes
    // through the code page.
    EXPECT_NE(testo.find("Station \"D\xC3\x92GANA\" at 14000 m"), std::string::npos) << testo;
    EXPECT_NE(testo.find("table row"), std::string::npos) << testo;
}

// The diagnostics of a buffer are those binario check gives for it saved: the file on
// disk tells whether the editor saves it as UTF-8 or in Windows-1252.
TEST_F(LspServer, TheEncodingOfTheSavedFileDecidesAsCheckDoes) {
    // The foreign characters stand in a comment line this time, with the typo on a line of its
    // own. The typo is therefore reported under both encodings, while the note and the character
    // error depend on the file on disk.
    const std::string utf8 =
        sostituisci(sostituisci(testo_treno, "DOGANA", "D\xC3\x92GANA"), "[segnali]",
                    "[segnali]\r\n-- x \xE2\x86\x92 y \xF0\x9D\x84\x9E\r\nsagnale, 1, 2");
    struct caso {
        const char* nome;
        std::string su_disco;  // the file's bytes; the buffer is always `utf8`
        size_t diagnostiche;
    };
    const caso casi[] = {
        // UTF-8 on disk: the note, the two characters without a byte, the typo.
        {"utf-8", utf8, 3},
        // Windows-1252 on disk: no note, and the characters the editor could not save in
        // the code page stand as "?", as the reading of the file would give them.
        {"windows-1252", sostituisci(testo_treno, "DOGANA", "D\xD2GANA"), 1},
    };
    // What an editor saves of `utf8` in the code page: "?" for what it cannot hold.
    const auto come_windows_1252 = [](const std::string& t) {
        return sostituisci(
            sostituisci(sostituisci(t, "D\xC3\x92GANA", "D\xD2GANA"), "\xE2\x86\x92", "?"),
            "\xF0\x9D\x84\x9E", "?");
    };
    const lsp::line_index righe(utf8);
    inizializza();
    int versione = 1;
    for (const caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The file must be on disk before the message is sent, as the server works out the
        // encoding from it while handling the buffer. The second case changes the file under a
        // document that is already open, so an encoding remembered from the first case would fail
        // here.
        test::scrivi(treno, c.su_disco);
        auto r = invia({versione == 1 ? apri(treno, utf8) : cambia(treno, utf8, versione)});
        ++versione;
        ASSERT_TRUE(diagnostiche(r, treno));
        const json dt = *diagnostiche(r, treno);
        EXPECT_EQ(dt.size(), c.diagnostiche) << dt.dump();

        // The buffer saved as the editor saves it, through binario check.
        test::cartella_temporanea altra;
        test::scrivi(altra.file(nome_linea), testo_linea);
        // Saves the buffer in the encoding of the file on disk: unchanged if that is UTF-8,
        // converted otherwise.
        test::scrivi(altra.file(nome_treno), c.su_disco == utf8 ? utf8 : come_windows_1252(utf8));
        const auto k = test::esegui_binario(
            {"check", "--json", altra.file(nome_linea), altra.file(nome_treno)});
        const json report = json::parse(k.out);
        json attese = json::array();
        // Check runs on both files, but only the train file's entries are comparable with the list
        // published for it.
        for (const json& x : report["diagnostics"])
            if (x["file"] == altra.file(nome_treno)) attese.push_back(x);
        ASSERT_EQ(attese.size(), dt.size()) << k.err << dt.dump();
        // Compared by index, so the order of the entries must agree too, not just their content.
        for (size_t i = 0; i < dt.size(); ++i) {
            const json& e = dt[i];
            const json& a = attese[i];
            EXPECT_EQ(e["message"], a["message"]);
            EXPECT_EQ(e["code"], a["severity"] == "error" ? a["numero"] : a["name"]);
            EXPECT_EQ(e["range"]["start"]["line"], a["line"].get<int>() - 1);
            // Null when check gives no column for an entry; the server's column is then left
            // unchecked.
            if (!a["column"].is_null()) {
                // Columns count characters; the editor counts UTF-16 units.
                const std::string riga_testo(righe.line(a["line"].get<size_t>() - 1));
                EXPECT_EQ(e["range"]["start"]["character"],
                          lsp::utf16_column(riga_testo, a["column"].get<size_t>() - 1));
            }
        }
    }
}

TEST_F(LspServer, HoverOutlineAndCompletionDescribeTheRecords) {
    inizializza();
    invia({apri(linea, testo_linea), apri(treno, testo_treno)});
    // As the other hover helper, but with the file and the column chosen by the case, since the
    // answer depends on which part of the record the cursor is on.
    auto hover = [&](const std::string& percorso, int riga, int colonna) {
        auto r = invia({richiesta(20, "textDocument/hover",
                                  {{"textDocument", {{"uri", lsp::uri_of_path(percorso)}}},
                                   {"position", {{"line", riga}, {"character", colonna}}}})});
        EXPECT_EQ(r.size(), 1u);
        return r.empty() || r[0]["result"].is_null()
                   ? std::string()
                   : r[0]["result"]["contents"]["value"].get<std::string>();
    };
    struct caso {
        std::string file, pezzo;
        int colonna;
        std::vector<std::string> attesi;
    };
    // On the keyword the hover explains the fields of the record; on a value it also says what the
    // record wrote in the compiled scenario. A signal at 12100 m is in cell 12100 / 50 + 1 = 243,
    // a slowdown at 25500 m in cell 511. The empty list for "[fine]" stands for no hover at all.
    const std::vector<caso> casi = {
        {treno, "segnale,   12100", 1, {"`posizione`", "`tempo`", "error 16"}},
        {treno,
         "segnale,   12100",
         12,
         {"field `posizione` = 12100", "cell 243", "cell 243 (12100 m): signal; dato1 50, dato2 10",
          "speed 75 km/h, gradient +12, adhesion 98 %"}},
        {treno, "rallentamento,   25500", 20, {"start board in cell 511", "slowdown start"}},
        {linea, "pendenza,  450", 12, {"Gradient -2 per mille from 450 m", "gradient -2"}},
        {linea, "cartello_indicatore,  3400", 25, {"table row 80", "COLONNELLA"}},
        {linea, "lunghezza percorso", 22, {"34100 m long", "cells 0 to 822"}},
        {linea, "[fine]", 1, {}},
    };
    for (const caso& c : casi) {
        const std::string testo = c.file == linea ? testo_linea : testo_treno;
        const std::string h = hover(c.file, riga_di(testo, c.pezzo), c.colonna);
        // An empty list would make the loop below check nothing, so the absence of a hover needs a
        // test of its own.
        if (c.attesi.empty()) {
            EXPECT_EQ(h, "") << c.pezzo;
        }
        for (const std::string& a : c.attesi)
            EXPECT_NE(h.find(a), std::string::npos) << c.pezzo << "\n" << h;
    }

    auto r = invia({richiesta(21, "textDocument/documentSymbol",
                              {{"textDocument", {{"uri", lsp::uri_of_path(treno)}}}})});
    ASSERT_EQ(r.size(), 1u);
    std::vector<std::string> sezioni;
    std::string nomi;
    for (const json& s : r[0]["result"]) {
        sezioni.push_back(s["name"]);
        // The "|" after each name lets the searches below match up to its end: "signal 12100|"
        // does not match a name that goes on with further digits.
        for (const json& f : s["children"]) nomi += f["name"].get<std::string>() + "|";
    }
    EXPECT_EQ(sezioni,
              (std::vector<std::string>{"[generale]", "[aderenze]", "[vel_limite]", "[stazioni]",
                                        "[rallentamenti]", "[segnali]", "[codici]", "[fine]"}));
    EXPECT_NE(nomi.find("station 14000 DOGANA|"), std::string::npos) << nomi;
    EXPECT_NE(nomi.find("signal 12100|"), std::string::npos) << nomi;
    EXPECT_NE(nomi.find("slowdown 25500|"), std::string::npos) << nomi;

    // Asks at column 0, before anything is typed, so the labels depend on the section the line is
    // in.
    auto etichette = [&](const std::string& percorso, int riga) {
        auto c = invia({richiesta(22, "textDocument/completion",
                                  {{"textDocument", {{"uri", lsp::uri_of_path(percorso)}}},
                                   {"position", {{"line", riga}, {"character", 0}}}})});
        std::string out;
        for (const json& i : c[0]["result"]) out += i["label"].get<std::string>() + "|";
        return out;
    };
    // The line numbers, from 0, are those of the example's own files, so a change in the layout of
    // the example can move them into another section. Each list is checked both for a keyword that
    // belongs to the section and for one that does not.
    const std::string generale = etichette(linea, 2), profili = etichette(linea, 20),
                      treni = etichette(treno, 20);
    EXPECT_NE(generale.find("lunghezza percorso|"), std::string::npos) << generale;
    EXPECT_EQ(generale.find("pendenza|"), std::string::npos) << generale;
    EXPECT_NE(profili.find("pendenza|"), std::string::npos) << profili;
    EXPECT_EQ(profili.find("sfondo uno|"), std::string::npos) << profili;
    EXPECT_NE(treni.find("segnale|"), std::string::npos) << treni;
    EXPECT_EQ(treni.find("pendenza|"), std::string::npos) << treni;
}

// ---- The process ----------------------------------------------------------------

TEST(LspProcess, EndsOnExitOrWhenTheInputEndsAndWritesNothing) {
    test::cartella_temporanea cartella;
    ASSERT_EQ(test::esegui_binario({"example", cartella.percorso()}).stato, 0);
    // The listing taken before the server runs. It must be the same after each case, which shows
    // that serving a scenario leaves no file behind in its folder.
    const auto prima = test::elenco(cartella.percorso());
    const std::string linea = cartella.file(nome_linea);
    const json apri = {
        {"jsonrpc", "2.0"},
        {"method", "textDocument/didOpen"},
        {"params",
         {{"textDocument",
           {{"uri", lsp::uri_of_path(linea)}, {"version", 1}, {"text", "[generale]\n"}}}}}};
    const std::string init = messaggio(
        {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}});
    struct caso {
        const char* nome;
        std::string ingresso;
        int stato;
    };
    // Input that ends without an exit counts like an exit without shutdown: status 1. Only the
    // orderly sequence gives 0.
    const std::vector<caso> casi = {
        {"exit without shutdown",
         init + messaggio(apri) + messaggio({{"jsonrpc", "2.0"}, {"method", "exit"}}), 1},
        {"input ends", init + messaggio(apri), 1},
        {"shutdown then exit",
         init + messaggio({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}}) +
             messaggio({{"jsonrpc", "2.0"}, {"method", "exit"}}),
         0},
    };
    for (const caso& c : casi) {
        // The input file goes in a folder of its own, since one written in `cartella` would change
        // the listing being compared.
        test::cartella_temporanea io;
        test::scrivi(io.file("in"), c.ingresso);
        const auto r = test::esegui_binario({"lsp"}, "", io.file("in"));
        EXPECT_EQ(r.stato, c.stato) << c.nome << "\n" << r.err;
        // The answer to initialize must have reached the output in each case, also when the
        // process ends with status 1.
        EXPECT_NE(r.out.find("\"capabilities\""), std::string::npos) << c.nome;
        EXPECT_EQ(test::elenco(cartella.percorso()), prima) << c.nome;
    }
}

// The bytes a careless or hostile client may send: a message nested 150,000 arrays
// deep (it once overflowed the stack), one of a million and more values, a header
// with a typo whose body is glued to the next header. Each gets a parse error, and
// the requests after them are answered, shutdown and exit included.
TEST(LspProcess, SurvivesDeepNestingAndGarbledHeaders) {
    const auto richiesta = [](int id, const std::string& metodo) {
        return json{{"jsonrpc", "2.0"}, {"id", id}, {"method", metodo}, {"params", json::object()}};
    };
    // The body is well-formed JSON and names an id, but it is refused before parsing, so the
    // answer is a plain parse error.
    const std::string profondo =
        "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"x\",\"params\":" + std::string(150000, '[') +
        std::string(150000, ']') + "}";
    // 1,000,001 zeros in a flat array: the depth is 1, so only the limit on the number of values
    // can refuse it.
    std::string tanti = "[0";
    for (int i = 0; i < 1000000; ++i) tanti += ",0";
    tanti += "]";
    // A request that would be valid under a correct header. As its header is misspelt, it must
    // never be acted upon, so only one -32601 is expected below, the one for request 4.
    const std::string storto = richiesta(3, "no/such/method").dump();
    const std::string ingresso =
        messaggio(richiesta(1, "initialize")) + lsp::frame(profondo) + lsp::frame(tanti) +
        "Content-Lenght: " + std::to_string(storto.size()) + "\r\n\r\n" + storto +
        messaggio(richiesta(4, "no/such/method")) + messaggio(richiesta(5, "shutdown")) +
        messaggio({{"jsonrpc", "2.0"}, {"method", "exit"}});
    test::cartella_temporanea io;
    test::scrivi(io.file("in"), ingresso);
    const auto r = test::esegui_binario({"lsp"}, "", io.file("in"));
    // Status 0 means that the shutdown and the exit at the end of the input were both understood
    // after all the faults.
    EXPECT_EQ(r.stato, 0) << r.err;
    lsp::message_reader uscita;
    uscita.feed(r.out);
    std::vector<std::string> risposte;
    while (auto m = uscita.next()) {
        ASSERT_TRUE(m->ok);
        const json j = json::parse(m->body);
        // An error is noted by its code and a success by its id, so one list of strings shows
        // which requests were served and in what order.
        risposte.push_back(j.contains("error") ? std::to_string(j["error"]["code"].get<int>())
                                               : j["id"].dump());
    }
    // Seven messages give six answers, as exit has none. The three -32700 are for the deep
    // message, the long array and the misspelt header; -32601 answers request 4, and "5" the
    // shutdown.
    const std::vector<std::string> attese = {"1", "-32700", "-32700", "-32700", "-32601", "5"};
    EXPECT_EQ(risposte, attese) << r.out.substr(0, 2000);
}

}  // namespace
}  // namespace binario
