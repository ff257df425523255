#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// A supervisor's release an act was given (GuardaDeAcesso): it is spent in the first transaction
// that writes while the act is open, as that transaction ends (TrilhaDoAto), so an act that fails
// leaves it unspent and of two acts holding one release, the second is rolled back. Kept per
// thread, as the acts are.
namespace LiberacaoPendente {

struct Gasto {
  QString liberacaoId;
  QString documentoId;  // what it is spent on; empty: none named
  QString codigo;       // the right it releases
  QString descricao;    // what the act does, in words
};

// `ato`: the act's id (EscopoDeOperacao::concessaoDe).
void agendar(std::uint64_t ato, Gasto gasto);
// The innermost act still open holding a release to spend (0: none); those of acts closed are dropped.
std::uint64_t abertoComGasto();
// The release act `ato` is to spend, taken (none: it spends none, or spent it already).
std::optional<Gasto> tomar(std::uint64_t ato);

}  // namespace LiberacaoPendente

// The act an administrator released at that moment to move the shop's database (its copy to
// another database, another database made active): those moves refuse without it open.
namespace LiberacaoDoBanco {
inline const QString kMoverBanco = QStringLiteral("ADMIN_DATABASE_MOVE");
}
