/*
 * Finds, creates and repairs the customer row flagged is_padrao and keeps a copy of it in memory.
 * getClientePadrao answers from the cache or the database; ensureClientePadrao builds on it with
 * forced reads and writes when the row is missing or does not fit the company. The assert methods
 * refuse changes to that customer. mutex_ guards the cache alone and is not held during a query,
 * and the writes made here are followed by limparCache so that the next read sees them.
 */
#include "services/clientes/cliente_padrao_service.h"

#include "core/database/escopo_de_operacao.h"

#include "core/database/cliente_padrao_regra.h"
#include "core/database/database_helper.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "repositories/empresa_repository.h"

namespace {

// Absent and blank text both become a null QVariant, so the column gets NULL and not an empty
// string. With maiusculas, " sp " gives "SP".
QVariant textoAparadoOuNulo(const std::optional<QString>& t, bool maiusculas = false) {
  if (!t || t->trimmed().isEmpty()) return {};
  return maiusculas ? t->trimmed().toUpper() : t->trimmed();
}

ClientePadraoRegra::Endereco enderecoDaEmpresa(const std::optional<EmpresaModel>& e) {
  ClientePadraoRegra::Endereco out;
  // Without a company the whole address stays null.
  if (!e) return out;
  out.cidadeNome = textoAparadoOuNulo(e->cidade);
  out.estadoSigla = textoAparadoOuNulo(e->uf, true);
  out.codigoMunicipioIbge = textoAparadoOuNulo(e->codigoMunicipioIbge);
  // only where the notes are issued: the shop's street, district and CEP are not the consumer's,
  // and a note for him would otherwise offer them as the recipient's address
  return out;
}

void logPadrao(const QString& texto) { Log::info(QStringLiteral("[ClientePadraoService] ") + texto); }

}  // namespace

ClientePadraoService& ClientePadraoService::instance() {
  static ClientePadraoService s;
  return s;
}

ClientePadraoService::ClientePadraoService(std::shared_ptr<Database> database) : database_(std::move(database)) {}

std::shared_ptr<Database> ClientePadraoService::db() const {
  // Asked at each call and not kept from the constructor, so the shared instance uses the database
  // DatabaseHelper has at that moment.
  return database_ ? database_ : DatabaseHelper::instance().database();
}

void ClientePadraoService::limparCache() {
  std::lock_guard lock(mutex_);
  cache_.reset();
}

std::optional<ClienteModel> ClientePadraoService::getClientePadrao(bool forceRefresh) {
  {
    std::lock_guard lock(mutex_);
    // The lock ends with this block and the query runs without it. Two threads that find the cache
    // empty may both query; the last to finish fills it.
    if (cache_ && !forceRefresh) return cache_;
  }
  try {
    const DbRows rows =
        db()->rawQuery(QStringLiteral("SELECT * FROM clientes WHERE is_padrao = 1 AND deletado_em IS NULL LIMIT 1"));
    // Absence is not cached: while the cache is empty, each call queries again.
    if (rows.isEmpty()) return std::nullopt;
    ClienteModel c = ClienteModel::fromMap(rows.first());
    std::lock_guard lock(mutex_);
    cache_ = c;
    return c;
  } catch (const std::exception& e) {
    logPadrao(QStringLiteral("Erro ao buscar Cliente Padrão: ") + QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

ClienteModel ClientePadraoService::ensureClientePadrao() {
  // the default customer is the program's own row, made when missing whoever is logged in
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("cliente padrão"));
  auto d = db();
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  std::optional<EmpresaModel> empresa;
  // The company only supplies the address, so failing to read it does not stop the customer from
  // being made.
  try {
    empresa = EmpresaRepository(d).getEmpresaPrincipal();
  } catch (const std::exception&) {
    empresa.reset();
  }
  const ClientePadraoRegra::Endereco endereco = enderecoDaEmpresa(empresa);

  // Forced, because a cached copy could hide a row changed elsewhere.
  std::optional<ClienteModel> atual = getClientePadrao(true);
  if (!atual) {
    // Asked before garantir writes, as afterwards the legacy row may already carry the flag. The
    // answer only chooses the wording of the log.
    const bool haviaLegado = !d->rawQuery(QStringLiteral("SELECT id FROM clientes WHERE nome LIKE ? AND deletado_em IS "
                                                         "NULL AND (is_padrao IS NULL OR is_padrao = 0) LIMIT 1"),
                                          {QStringLiteral("%Consumidor Final%")})
                                  .isEmpty();
    const QString id =
        d->transaction([&](DatabaseTransaction& tx) { return ClientePadraoRegra::garantir(tx, agora, {}, endereco); });
    limparCache();
    atual = getClientePadrao(true);
    // The row is read back to prove it was stored. A failed read also arrives here as no row, and
    // so throws.
    if (!atual || atual->id != id) throw AppException(QStringLiteral("Não foi possível gravar o Cliente Padrão."));
    logPadrao((haviaLegado ? QStringLiteral("Cliente Padrão promovido do legado: ")
                           : QStringLiteral("Cliente Padrão criado: ")) +
              id);
    return *atual;
  }

  const bool semDocumento = DocumentNormalizer::normalizeDigits(atual->cpfCnpj.value_or(QString())).isEmpty();
  const QString ufEmpresa = empresa ? empresa->uf : QString();
  // Without a document and with "SP" on both sides the row is returned untouched; "MG" against
  // "SP" goes on to the update. When the company or its state is unknown there is nothing to
  // compare, so only a document leads to the update.
  if (semDocumento && (!empresa || ufEmpresa.isEmpty() || atual->estadoSigla.value_or(QString()) == ufEmpresa))
    return *atual;

  // it carries a document, or lies in another state than the company
  d->update(QStringLiteral("clientes"),
            {{QStringLiteral("cpf_cnpj"), QVariant()},
             {QStringLiteral("cidade_nome"), endereco.cidadeNome},
             {QStringLiteral("estado_sigla"), endereco.estadoSigla},
             {QStringLiteral("codigo_municipio_ibge"), endereco.codigoMunicipioIbge},
             {QStringLiteral("logradouro"), endereco.logradouro},
             {QStringLiteral("bairro"), endereco.bairro},
             {QStringLiteral("cep"), endereco.cep},
             {QStringLiteral("indicador_ie"), QStringLiteral("9")},
             {QStringLiteral("atualizado_em"), agora}},
            QStringLiteral("id = ?"), {atual->id});
  limparCache();
  // The re-read gives none when it fails; the row read before the update is then returned.
  if (auto relido = getClientePadrao(true)) return *relido;
  return *atual;
}

void ClientePadraoService::assertNaoPadrao(const ClienteModel& cliente) {
  if (cliente.isPadrao) throw ClientePadraoException(QStringLiteral("alterado"));
}

void ClientePadraoService::assertIdNaoPadrao(const QString& id) {
  // The cached copy is enough here. When no default is found, no id is refused.
  const auto padrao = getClientePadrao();
  if (padrao && padrao->id == id) throw ClientePadraoException(QStringLiteral("excluído"));
}
