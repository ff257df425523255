/*
 * Keeps a list, per thread, of the scopes open on it and answers the write guard's questions from
 * that list alone. Each factory takes the next id, appends an entry and returns a handle carrying
 * only that id; the handle's destructor removes the entry by the same id. A handle must therefore
 * end on the thread that opened it: another thread's list lacks the entry, or holds a different
 * one under the same number, since ids are counted per thread.
 */
#include "core/database/escopo_de_operacao.h"

#include <algorithm>
#include <vector>

namespace {

struct Aberto {
  std::uint64_t id;
  bool sistema;
  QString nome;
  QStringList codigos;
  QString descricao;
  bool rascunho = false;
  bool estrutura = false;
};

// a handful at most: a vector beats a hash here
thread_local std::vector<Aberto> t_abertos;
// Incremented before use, so the first id is 1 and 0 stays free to mean a moved-from handle or, in
// a Concessao, no act.
thread_local std::uint64_t t_proximo = 0;

}  // namespace

EscopoDeOperacao EscopoDeOperacao::concedido(QStringList codigos, QString descricao) {
  const std::uint64_t id = ++t_proximo;
  t_abertos.push_back(Aberto{id, false, {}, std::move(codigos), std::move(descricao)});
  return EscopoDeOperacao(id);
}

EscopoDeOperacao EscopoDeOperacao::rascunho(QStringList codigos) {
  const std::uint64_t id = ++t_proximo;
  t_abertos.push_back(Aberto{id, false, {}, std::move(codigos), {}, true});
  return EscopoDeOperacao(id);
}

EscopoDeOperacao EscopoDeOperacao::sistema(QString nome) {
  const std::uint64_t id = ++t_proximo;
  t_abertos.push_back(Aberto{id, true, std::move(nome), {}, {}});
  return EscopoDeOperacao(id);
}

EscopoDeOperacao EscopoDeOperacao::estrutura(QString nome) {
  const std::uint64_t id = ++t_proximo;
  Aberto a{id, false, std::move(nome), {}, {}};
  a.estrutura = true;
  t_abertos.push_back(std::move(a));
  return EscopoDeOperacao(id);
}

// Zeroing the source keeps its destructor from closing the scope that the new handle now owns.
EscopoDeOperacao::EscopoDeOperacao(EscopoDeOperacao&& outro) noexcept : id_(outro.id_) { outro.id_ = 0; }

EscopoDeOperacao::~EscopoDeOperacao() {
  if (id_ == 0) return;
  // usually the last one; a scope moved into a longer-lived holder may close out of order
  const auto it = std::find_if(t_abertos.rbegin(), t_abertos.rend(), [this](const Aberto& a) { return a.id == id_; });
  // A reverse iterator's base() points one element past it, so the step forward comes first:
  // closing id 2 in [1, 2, 3], it.base() is entry 3 and std::next(it).base() is entry 2.
  if (it != t_abertos.rend()) t_abertos.erase(std::next(it).base());
}

bool EscopoDeOperacao::sistemaAberto() {
  return std::any_of(t_abertos.cbegin(), t_abertos.cend(), [](const Aberto& a) { return a.sistema; });
}

bool EscopoDeOperacao::estruturaAberta() {
  return std::any_of(t_abertos.cbegin(), t_abertos.cend(), [](const Aberto& a) { return a.sistema || a.estrutura; });
}

bool EscopoDeOperacao::concede(const QString& codigo) {
  return std::any_of(t_abertos.cbegin(), t_abertos.cend(),
                     [&codigo](const Aberto& a) { return !a.sistema && a.codigos.contains(codigo); });
}

bool EscopoDeOperacao::algumAberto() {
  // a structure operation is no act: a write inside it belongs to whatever act holds it
  return std::any_of(t_abertos.cbegin(), t_abertos.cend(), [](const Aberto& a) { return !a.estrutura; });
}

bool EscopoDeOperacao::aberto(std::uint64_t id) {
  return std::any_of(t_abertos.cbegin(), t_abertos.cend(), [id](const Aberto& a) { return a.id == id; });
}

// Searched from the newest back: when acts 1 and 2 both hold the code, the write is credited to 2.
EscopoDeOperacao::Concessao EscopoDeOperacao::concessaoDe(const QString& codigo) {
  for (auto it = t_abertos.crbegin(); it != t_abertos.crend(); ++it)
    if (!it->sistema && it->codigos.contains(codigo)) return Concessao{it->id, it->descricao, it->rascunho};
  return {};
}
