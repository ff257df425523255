#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cmath>
#include <optional>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/currency_formatter.h"

// The counter's bounds, kept below the back-office screens too: a quantity or an amount that
// no shop handles is refused with a Portuguese message before anything is written.
namespace LimitesRetaguarda {

inline constexpr double kQuantidadeMaxima = 99999;         // the counter's limit per item
inline constexpr qint64 kValorMaximoCentavos = 999999999;  // R$ 9.999.999,99

inline QString quantidadeTexto(double q) {
  if (!std::isfinite(q)) return QStringLiteral("não numérica");
  return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(q, 'g', 15);
}

namespace detalhe {
inline void limitesDaQuantidade(double q) {
  if (std::fabs(q) > kQuantidadeMaxima)
    throw AppException(
        QStringLiteral("Quantidade inválida: %1. O limite por operação é 99.999.").arg(quantidadeTexto(q)));
  const double milesimos = q * 1000.0;
  if (std::fabs(milesimos - std::round(milesimos)) > 1e-6)
    throw AppException(
        QStringLiteral("Quantidade inválida: %1. Use no máximo 3 casas decimais.").arg(quantidadeTexto(q)));
}
}  // namespace detalhe

// What a movement moves: above 0 and up to 99.999, with at most 3 decimals.
inline void validarQuantidade(double q) {
  if (!std::isfinite(q) || !(q > 0)) throw AppException(QStringLiteral("Informe uma quantidade maior que zero."));
  detalhe::limitesDaQuantidade(q);
}

// A counted balance: any sign (a count may set a balance at zero or below), within 99.999 and
// with at most 3 decimals.
inline void validarContagem(double q) {
  if (!std::isfinite(q)) throw AppException(QStringLiteral("Informe a quantidade contada."));
  detalhe::limitesDaQuantidade(q);
}

// `oQue` names the amount in the message ("O valor do título").
inline void validarValor(qint64 centavos, const QString& oQue, bool zeroPermitido = false) {
  if (centavos < 0 || (!zeroPermitido && centavos == 0))
    throw AppException(zeroPermitido ? QStringLiteral("%1 não pode ser negativo.").arg(oQue)
                                     : QStringLiteral("%1 deve ser maior que zero.").arg(oQue));
  if (centavos > kValorMaximoCentavos)
    throw AppException(
        QStringLiteral("%1 passa do limite de %2.").arg(oQue, CurrencyFormatter::formatCentavos(kValorMaximoCentavos)));
}

// A text about to be written and how the message names it ("O motivo").
struct CampoTexto {
  QString coluna;
  QString texto;
  QString rotulo;
};

// Each text within the length its column declares on the servers, counted in characters (code
// points) as their varchar does, refused with a Portuguese message before anything is written.
// On a server the lengths are the ones its catalogue declares (a database migrated from an older
// version keeps VARCHAR(64) and VARCHAR(255) columns); on the local file, the ones the program
// builds on both servers, so a text typed on a terminal reaches every other one whole (and so
// through a transaction's executor, whose catalogue is not asked).
void validarTextos(DatabaseExecutor& db, const QString& tabela, const QList<CampoTexto>& campos);

// A secret stored sealed (ProtecaoSegredos) in a text column: what is stored (`guardado`) within
// the width its column declares, refused before anything is written with a message in the terms
// of the typed secret (`claro`): how many characters of it fit once sealed.
void validarSegredo(DatabaseExecutor& db, const QString& tabela, const QString& coluna, const QString& claro,
                    const QString& guardado);

// The shared step every repository writer takes with the row it is about to write: each value
// checked by its column's kind, as the table of kinds declares it for every numeric column of the
// writers' tables (elsewhere known by the column's name), and refused with a Portuguese message
// naming the field as its form labels it, before anything is written:
// - money: whole centavos from 0 up to R$ 9.999.999,99 (a balance or a difference either way);
// - quantities: within 99.999 with at most 3 decimals, not below zero (a count either way);
// - measures (a route's kilometres, a vehicle's weights, a factor): from 0 up to 99.999;
// - percentages: from 0 to 100;
// - counts (days, minutes, attempts, positions): whole, from 0 up to 99.999;
// - options: 0 or 1;
// - references, official codes and the program's numbering: whole, from 0 up to 15 digits;
// - figures the program derives: only finite;
// - access keys of fiscal documents (`chave_nfe`, `chave_acesso*`): empty or 44 digits;
// - any number: neither NaN nor infinite, whatever its column;
// - texts: validarTextos, and no NUL character (one engine would cut the text there).
// Nulls pass. A writer's own rules (above zero, within the open balance) come on top.
void validarLinha(DatabaseExecutor& db, const QString& tabela, const QVariantMap& linha);

enum class TipoColuna { outro, dinheiro, quantidade, percentual, chave, medida, contagem, marca, numero, calculado };
struct TipoDeclarado {
  TipoColuna tipo;
  bool comSinal;  // may be below zero
};
// The kind the table of kinds declares for a numeric column; none for a column it does not list.
std::optional<TipoDeclarado> tipoDeclarado(const QString& tabela, const QString& coluna);
// The tables whose numeric columns the table of kinds declares, and a table's declared columns.
QStringList tabelasComTipos();
QStringList colunasComTipos(const QString& tabela);
// What validarLinha takes a column for: its declared kind, else by its name alone.
TipoColuna tipoDaColuna(const QString& coluna);
TipoColuna tipoDaColuna(const QString& tabela, const QString& coluna);
// Balances and differences may be below zero; amounts and quantities may not.
bool colunaComSinal(const QString& coluna);
bool colunaComSinal(const QString& tabela, const QString& coluna);
// How a refusal names the column, as its form labels it ("O limite de crédito"); the declared
// label, none for a column the labels do not list.
std::optional<QString> rotuloDeclarado(const QString& tabela, const QString& coluna);
QString rotuloDaColuna(const QString& coluna);
QString rotuloDaColuna(const QString& tabela, const QString& coluna);

// Moves a money account's stored balance by `efeito` centavos in the caller's transaction; a
// balance that would pass R$ 9.999.999,99 either way is refused in Portuguese and the caller's
// transaction rolls back with nothing written (the engine would overflow, or turn it into a float).
void moverSaldoDaConta(DatabaseExecutor& tx, const QString& contaId, qint64 efeito, const QString& agoraIso);

}  // namespace LimitesRetaguarda
