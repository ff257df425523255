#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The act the writes of this thread belong to, opened by whoever starts it: a guarded act (the
// rights the access guard granted for the user as stored now) or a named operation of the program
// itself (a sync pull, the column pass, the start-up's reconciliation, the demonstration's seeding).
// The write guard asks here on every write, so an answer is a look-up in what is open, never a
// query. Scopes nest; every scope open on the thread counts. A scope belongs to the thread that
// opened it: work handed to another thread opens its own.
class EscopoDeOperacao {
 public:
  // `descricao` says what the act does, in words ("realizar sangria"): its audit row names it.
  static EscopoDeOperacao concedido(QStringList codigos, QString descricao = {});
  // An act whose writes draft what a later act completes and records (the counter's cart saved as it
  // grows, which the checkout records): the right holds, it leaves no audit row of its own.
  static EscopoDeOperacao rascunho(QStringList codigos);
  static EscopoDeOperacao sistema(QString nome);
  // A structure operation of the program met at run time (a table a feature makes on first use, a
  // column a late file lacks, a test's own fixture): a change of structure passes inside it, the
  // writes it holds are judged as any other and the engine's triggers stay on.
  static EscopoDeOperacao estrutura(QString nome);

  EscopoDeOperacao(EscopoDeOperacao&& outro) noexcept;
  EscopoDeOperacao& operator=(EscopoDeOperacao&&) = delete;
  EscopoDeOperacao(const EscopoDeOperacao&) = delete;
  EscopoDeOperacao& operator=(const EscopoDeOperacao&) = delete;
  ~EscopoDeOperacao();

  // Whether an operation of the program is open on this thread.
  static bool sistemaAberto();
  // Whether a change of structure may run: a structure operation or an operation of the program.
  static bool estruturaAberta();
  // Whether an open act holds `codigo`.
  static bool concede(const QString& codigo);
  // Whether any act or operation (a structure operation aside) is open on this thread.
  static bool algumAberto();
  // Whether the act or operation `id` is still open on this thread.
  static bool aberto(std::uint64_t id);

  // The innermost open act holding `codigo` (id 0: none), for the trail of what it wrote.
  struct Concessao {
    std::uint64_t ato = 0;
    QString descricao;
    bool rascunho = false;
  };
  static Concessao concessaoDe(const QString& codigo);

 private:
  explicit EscopoDeOperacao(std::uint64_t id) : id_(id) {}
  std::uint64_t id_ = 0;  // 0: moved from
};
