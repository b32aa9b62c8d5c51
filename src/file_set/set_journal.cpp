#include "file_set/set_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/temp_files.h"

namespace binario {
namespace {

constexpr std::string_view intestazione = "binario journal 1\n";
constexpr std::string_view chiusura = "end\n";

// A field as its length, a space, its bytes and a newline: names may hold spaces.
void metti_campo(std::string& s, const std::string& campo) {
    s += std::to_string(campo.size());
    s += ' ';
    s += campo;
    s += '\n';
}

bool prendi_numero(std::string_view& t, char fine, size_t& n) {
    const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
    if (r.ec != std::errc() || r.ptr == t.data() || r.ptr == t.data() + t.size() || *r.ptr != fine)
        return false;
    t.remove_prefix(static_cast<size_t>(r.ptr - t.data()) + 1);
    return true;
}

bool prendi_campo(std::string_view& t, std::string& campo) {
    size_t n = 0;
    if (!prendi_numero(t, ' ', n) || t.size() < n + 1 || t[n] != '\n') return false;
    campo.assign(t.substr(0, n));
    t.remove_prefix(n + 1);
    return true;
}

// A plain name in the folder: nothing that reaches elsewhere.
bool nome_semplice(const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
           n.find('\0') == std::string::npos;
}

// A temporary or second name of `bersaglio`, as nome_temporaneo makes them.
bool temporaneo_di(const std::string& n, const std::string& bersaglio) {
    const auto b = bersaglio_del_temporaneo(n);
    return nome_semplice(n) && b && *b == bersaglio;
}

bool esiste(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// A regular file and not a link: the only kind a journal's names may stand for.
bool file_semplice(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string in_cartella(const std::string& cartella, const std::string& nome) {
    return cartella.empty() ? nome : cartella + "/" + nome;
}

}  // namespace

std::string serializza_giornale(const std::vector<voce_giornale>& voci) {
    std::string s(intestazione);
    s += std::to_string(voci.size());
    s += '\n';
    for (const voce_giornale& v : voci) {
        metti_campo(s, v.bersaglio);
        metti_campo(s, v.temporaneo);
        metti_campo(s, v.copia);
    }
    s += chiusura;
    return s;
}

std::optional<std::vector<voce_giornale>> analizza_giornale(std::string_view t) {
    if (!t.starts_with(intestazione)) return std::nullopt;
    t.remove_prefix(intestazione.size());
    size_t n = 0;
    if (!prendi_numero(t, '\n', n) || n > 64) return std::nullopt;
    std::vector<voce_giornale> voci(n);
    for (voce_giornale& v : voci) {
        if (!prendi_campo(t, v.bersaglio) || !prendi_campo(t, v.temporaneo) ||
            !prendi_campo(t, v.copia))
            return std::nullopt;
        if (!nome_semplice(v.bersaglio) || !temporaneo_di(v.temporaneo, v.bersaglio) ||
            (!v.copia.empty() && !temporaneo_di(v.copia, v.bersaglio)))
            return std::nullopt;
    }
    if (t != chiusura) return std::nullopt;
    return voci;
}

namespace {

// Puts the old bytes kept at `copia` back at `bersaglio` through a fresh second
// name, so that `copia` stays until the journal is gone and a recovery cut short
// can be made again. Where there are no hard links, `copia` itself goes back.
int rimetti(const std::string& copia, const std::string& bersaglio, const file_ops& ops) {
    for (int prova = 0; prova < 16; ++prova) {
        const std::string t = nome_temporaneo(bersaglio);
        if ((ops.link ? ops.link(copia.c_str(), t.c_str()) : ::link(copia.c_str(), t.c_str())) ==
            0) {
            const int r = ops.rename(t.c_str(), bersaglio.c_str());
            const int e = errno;
            // Still there when it already was the target (a rename to itself).
            ops.unlink(t.c_str());
            errno = e;
            return r;
        }
        if (errno != EEXIST) break;
    }
    return ops.rename(copia.c_str(), bersaglio.c_str());
}

}  // namespace

esito_rimessa rimetti_vecchi(const std::string& cartella, const std::vector<voce_giornale>& voci,
                             const file_ops& ops, size_t rinominati) {
    esito_rimessa esito;
    const size_t n = std::min(rinominati, voci.size());
    // A replaced file (its temporary gone) whose second name is gone too: its old
    // bytes cannot come back, and neither can the old set.
    for (size_t i = 0; i < n; ++i) {
        const voce_giornale& v = voci[i];
        if (!v.copia.empty() && !esiste(in_cartella(cartella, v.copia)) &&
            !esiste(in_cartella(cartella, v.temporaneo)))
            esito.mancanti.push_back(v.bersaglio);
    }
    if (!esito.mancanti.empty()) return esito;
    auto nota = [&esito](int r) {
        if (r != 0 && errno != ENOENT && esito.errore == 0) esito.errore = errno;
    };
    for (size_t i = 0; i < voci.size(); ++i) {
        const voce_giornale& v = voci[i];
        const std::string bersaglio = in_cartella(cartella, v.bersaglio);
        const std::string temporaneo = in_cartella(cartella, v.temporaneo);
        if (i < n) {
            if (!v.copia.empty())
                nota(rimetti(in_cartella(cartella, v.copia), bersaglio, ops));
            else if (!esiste(temporaneo))
                // No old file, and the new one went in: it goes. (A temporary still
                // there was never renamed, and whatever stands at the target is not
                // this set's.)
                nota(ops.unlink(bersaglio.c_str()));
        }
        nota(ops.unlink(temporaneo.c_str()));
    }
    return esito;
}

int chiudi_giornale(const std::string& cartella, const std::vector<voce_giornale>& voci,
                    const file_ops& ops, const blocco_cartella& blocco) {
    const std::string giornale = in_cartella(cartella, nome_giornale);
    if (ops.unlink(giornale.c_str()) != 0 && errno != ENOENT) return errno;
    // Without the journal's removal durable, second names removed could leave a
    // journal whose old files are gone; they are left for a later sweep then.
    if (blocco.sincronizza() != 0) return 0;
    for (const voce_giornale& v : voci)
        if (!v.copia.empty()) ops.unlink(in_cartella(cartella, v.copia).c_str());
    return 0;
}

bool giornale_presente(const std::string& cartella) {
    struct stat st {};
    return ::lstat(in_cartella(cartella, nome_giornale).c_str(), &st) == 0;
}

namespace {

// The journal of `cartella`, when this program may act on it; throws file_error
// saying why not. Nothing is changed before it returns.
std::vector<voce_giornale> giornale_affidabile(const std::string& cartella,
                                               const std::string& giornale) {
    const std::string tocca = "; nothing was changed";
    struct stat st {};
    if (::lstat(giornale.c_str(), &st) != 0) throw file_error(giornale, std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        throw file_error(giornale, "a symbolic link, not a journal this program wrote" + tocca +
                                       "; remove it by hand");
    if (!S_ISREG(st.st_mode))
        throw file_error(giornale, "not a regular file, not a journal this program wrote" + tocca);
#ifndef _WIN32
    if (st.st_uid != ::geteuid())
        throw file_error(giornale, "belongs to another user (uid " + std::to_string(st.st_uid) +
                                       "), not to this one" + tocca +
                                       "; only its owner may mend this folder");
#endif
    // Far larger than any journal: a file this size is not one.
    const std::string testo = leggi_file(giornale, 1 << 20);
    const auto voci = analizza_giornale(testo);
    if (!voci) throw file_error(giornale, "not a journal of this program; remove it by hand");
    // What it would rename or remove: regular files, never links.
    for (const voce_giornale& v : *voci)
        for (const std::string* nome : {&v.bersaglio, &v.temporaneo, &v.copia}) {
            if (nome->empty()) continue;
            const std::string p = in_cartella(cartella, *nome);
            if (esiste(p) && !file_semplice(p))
                throw file_error(giornale, "names '" + *nome + "', which is not a regular file" +
                                               tocca + "; remove the journal by hand");
        }
    return *voci;
}

}  // namespace

esito_ripristino ripristina_cartella(const std::string& cartella, const blocco_cartella& blocco,
                                     const file_ops& ops, const std::vector<std::string>* nomi) {
    esito_ripristino esito;
    const std::string giornale = in_cartella(cartella, nome_giornale);
    if (giornale_presente(cartella)) {
        const std::vector<voce_giornale> voci = giornale_affidabile(cartella, giornale);
        const esito_rimessa r = rimetti_vecchi(cartella, voci, ops);
        if (!r.mancanti.empty()) {
            std::string elenco;
            for (const std::string& m : r.mancanti)
                elenco += (elenco.empty() ? "'" : ", '") + m + "'";
            throw file_error(giornale,
                             "the earlier set cannot come back whole: the kept earlier " +
                                 std::string(r.mancanti.size() == 1 ? "file" : "files") + " of " +
                                 elenco +
                                 " is gone; nothing was changed, and the folder holds parts of "
                                 "two sets; remove the journal and compile again");
        }
        if (r.errore != 0)
            throw file_error(giornale, std::string("cannot put the earlier files back: ") +
                                           std::strerror(r.errore));
        // The old files durable in place before the journal that brings them back goes.
        if (const int e = blocco.sincronizza(); e != 0)
            throw file_error(giornale, std::strerror(e));
        if (const int e = chiudi_giornale(cartella, voci, ops, blocco); e != 0)
            throw file_error(giornale, std::strerror(e));
        esito.giornale = true;
    }
    // Where writers are not kept apart, a temporary may be a live writer's.
    if (!blocco.esclusivo()) return esito;
    for (const std::string& nome : names_in_folder(cartella.empty() ? "." : cartella)) {
        const auto bersaglio = bersaglio_del_temporaneo(nome);
        if (!bersaglio) continue;
        if (nomi != nullptr && *bersaglio != nome_giornale &&
            std::find(nomi->begin(), nomi->end(), *bersaglio) == nomi->end())
            continue;
        const std::string p = in_cartella(cartella, nome);
        if (owned_regular_file(p) && !temporaneo_in_uso(p) && ops.unlink(p.c_str()) == 0)
            ++esito.temporanei_rimossi;
    }
    return esito;
}

}  // namespace binario
