/*
 * Lists, counts, saves, removes and switches carriers on and off in the transportadoras table.
 * Reads take only rows whose deletado_em is null. Saving and switching run in a transaction opened
 * here, while removal is left whole to TransporteCadastro::excluir. The database comes from deps_
 * on each call, so the methods share no open state.
 */
#include "repositories/transportadora_repository.h"

#include "core/database/interfaces/database_executor.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "models/transporte_leitura.h"
#include "repositories/limites_retaguarda.h"

namespace {
const QString kTabelaTransp = QStringLiteral("transportadoras");
}

// Without ativo both active and inactive carriers are listed. Conditions and args grow side by
// side, so each new placeholder needs its bind added in the same order.
QList<TransportadoraModel> TransportadoraRepository::listar(std::optional<bool> ativo,
                                                            const std::optional<QString>& busca) const {
  auto db = TransporteCadastro::banco(deps_);
  QStringList cond{QStringLiteral("deletado_em IS NULL")};
  QVariantList args;
  if (ativo) cond << (*ativo ? QStringLiteral("ativo = 1") : QStringLiteral("ativo = 0"));
  const QString termo = busca.value_or(QString()).trimmed();
  if (!termo.isEmpty()) {
    const QString like = QLatin1Char('%') + termo + QLatin1Char('%');
    // the canonical document: digits, or the letters of an alphanumeric CNPJ
    const QString doc = DocumentNormalizer::documentCharacters(termo);
    // The document is searched only when the term has a digit. For a plain name it would only add
    // noise, and an empty document text would make the pattern %% and match each row that has a
    // document.
    const bool temDigito = std::any_of(termo.begin(), termo.end(), [](QChar c) { return c.isDigit(); });
    const QString nomes = QStringLiteral("%1 OR %2")
                              .arg(TextoDobradoSql::contem(*db, QStringLiteral("razao_social")),
                                   TextoDobradoSql::contem(*db, QStringLiteral("nome_fantasia")));
    const QString dobrado = TextoDobradoSql::contendo(termo);
    if (temDigito) {
      // The parentheses hold the ORs together, so that a match on the plate cannot bring back a
      // deleted or filtered-out carrier.
      cond << QStringLiteral("(%1 OR cnpj_cpf LIKE ? OR placa_veiculo LIKE ?)").arg(nomes);
      args << dobrado << dobrado << QLatin1Char('%') + doc + QLatin1Char('%') << like;
    } else {
      cond << QStringLiteral("(%1 OR placa_veiculo LIKE ?)").arg(nomes);
      args << dobrado << dobrado << like;
    }
  }
  QueryOptions o;
  o.where = cond.join(QStringLiteral(" AND "));
  o.whereArgs = args;
  o.orderBy = QStringLiteral("ativo DESC, razao_social ASC");
  QList<TransportadoraModel> out;
  for (const DbRow& r : db->query(kTabelaTransp, o)) out << TransportadoraModel::fromMap(r);
  return out;
}

TransportadoraRepository::Estatisticas TransportadoraRepository::obterEstatisticas() const {
  auto db = TransporteCadastro::banco(deps_);
  Estatisticas e;
  e.total = static_cast<int>(
      db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM transportadoras WHERE deletado_em IS NULL")).value_or(0));
  e.ativas = static_cast<int>(
      db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM transportadoras WHERE deletado_em IS NULL AND ativo = 1"))
          .value_or(0));
  // Taken by subtraction, so a row with a null ativo falls among the inactive.
  e.inativas = e.total - e.ativas;
  return e;
}

// Works on a copy: the caller's model stays as it was, and the returned one carries the id given
// to a new carrier.
TransportadoraModel TransportadoraRepository::salvar(const TransportadoraModel& t) const {
  auto db = TransporteCadastro::banco(deps_);
  TransportadoraModel m = t;
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  m.tipoPessoa = DocumentNormalizer::tipoPessoa(m.cnpjCpf, m.tipoPessoa);
  // The map is a snapshot, so the id and the person type must be settled before it is built.
  const QVariantMap row = m.toMap();
  // Runs before the transaction opens, so a row refused here has touched nothing.
  LimitesRetaguarda::validarLinha(*db, kTabelaTransp, row);
  // gravar gets a pointer to m.version, and m is returned only after the transaction, so a version
  // set there reaches the caller.
  db->transaction(
      [&](DatabaseTransaction& tx) { TransporteCadastro::gravar(deps_, tx, kTabelaTransp, row, m.id, &m.version); });
  return m;
}

void TransportadoraRepository::excluir(const QString& id) const {
  TransporteCadastro::excluir(deps_, {kTabelaTransp,
                                      id,
                                      QStringLiteral("Exclusão/inativação de transportadora"),
                                      QStringLiteral("transportadora.excluida"),
                                      QStringLiteral("Exclusão lógica de transportadora"),
                                      {},
                                      {}});
}

// The number of rows changed is not looked at, so an unknown id raises no error from the update
// itself.
void TransportadoraRepository::alternarStatus(const QString& id, bool ativo) const {
  auto db = TransporteCadastro::banco(deps_);
  db->transaction([&](DatabaseTransaction& tx) {
    tx.update(
        kTabelaTransp,
        {{QStringLiteral("ativo"), ativo ? 1 : 0}, {QStringLiteral("atualizado_em"), TransporteLeitura::agoraIso()}},
        QStringLiteral("id = ?"), {id});
    // After the update and in the same transaction, so the change and its queue entry stand or
    // fall together.
    TransporteCadastro::enfileirar(deps_, tx, kTabelaTransp, id);
  });
}
