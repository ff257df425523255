/*
 * Turns the company's settings, a key/value table, into its row in `empresa` and keeps the rows
 * that depend on it in step. Reads of the current company go through principalEmpresa, which
 * returns a stored row that agrees with the settings and otherwise calls sincronizarEmpresa. That
 * rebuild takes the structure lock, derives each value from the settings or the stored row, writes
 * the row through gravarEmpresa, then sees to drafts, fiscal settings and the head store. An
 * edited company takes the other path, salvar, which holds the same lock and keeps a document
 * already stored. The database is the only state, so a read can also write.
 */
#include "repositories/empresa_repository.h"

#include "core/app_exception.h"
#include "core/data/localidades_embutidas.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/trava_da_estrutura.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "repositories/cidade_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/limites_retaguarda.h"

namespace {

// The company's row updated, else inserted; an insert that meets the row another terminal made
// at the same moment (its id, or its document) updates that row. Anything else is refused in
// Portuguese.
void gravarEmpresa(DatabaseExecutor& db, QVariantMap row, const QString& id) {
  // the row rebuilt from the settings is bounded as the form's: nothing written past the step
  LimitesRetaguarda::validarLinha(db, QStringLiteral("empresa"), row);
  // Puts the target's id into the row before writing, so updating a row found under another id
  // keeps that row's key. The first call also leaves `id` in the row for the insert that follows.
  const auto atualizar = [&](const QString& alvo) {
    row.insert(QStringLiteral("id"), alvo);
    return db.update(QStringLiteral("empresa"), row, QStringLiteral("id = ?"), {alvo}) > 0;
  };
  if (atualizar(id)) return;
  // With Ignore, a conflict shows as a count of zero instead of an exception, and the code goes on
  // to look for the row that caused it.
  if (db.insert(QStringLiteral("empresa"), row, ConflictAlgorithm::Ignore) > 0) return;
  const QString cnpj = row.value(QStringLiteral("cnpj")).toString();
  // The document counts only when it is not blank, otherwise two companies without one would be
  // taken for the same. When the id and the document match different rows, the older row is
  // chosen.
  const DbRows outra = db.rawQuery(
      QStringLiteral("SELECT id FROM empresa WHERE id = ? OR (cnpj = ? AND cnpj <> '') ORDER BY criado_em LIMIT 1"),
      {id, cnpj});
  // an unchanged row counts as not updated on some engines: it is there
  if (!outra.isEmpty()) {
    atualizar(outra.first().value(QStringLiteral("id")).toString());
    return;
  }
  // Reached only when the update and the insert changed nothing and no row has this id or
  // document, so there is nothing left to write to.
  throw AppException(QStringLiteral("Os dados da empresa não puderam ser gravados. Tente novamente."));
}

// A failure here is logged and swallowed: the caller goes on, and its own statement fails later if
// the table really cannot be used.
void garantirTabelaEmpresa(DatabaseExecutor& db) {
  try {
    DatabaseMigrations::garantirEstruturaFiscal(db);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[EMPRESA] Aviso ao preparar a estrutura fiscal: ") + QString::fromUtf8(e.what()));
  }
}

// Reads the whole settings table at once. A key that appears twice keeps the value of the row read
// last, and a null value stays in the map as null.
QVariantMap lerConfiguracoesEmpresa(DatabaseExecutor& db) {
  QVariantMap out;
  for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT chave, valor FROM configuracoes")))
    out.insert(r.value(QStringLiteral("chave")).toString(), r.value(QStringLiteral("valor")));
  return out;
}

// Placeholders and blanks both come back as empty text, so callers can chain fallbacks with
// isEmpty alone. A setting "TENANT-42" therefore counts as no name at all.
QString limpoConfig(const QVariantMap& configs, const char* chave) {
  const QVariant v = configs.value(QString::fromLatin1(chave));
  return EmpresaRepository::ehTenant(v) ? QString() : v.toString().trimmed();
}

// The company document in canonical form: an 11-digit CPF stays a CPF; a CNPJ whose
// leading zeros were lost is padded back to 14.
QString documentoDaEmpresa(const QVariant& valor) {
  // Only a text of 12 or 13 digits is padded: 1234567000195 becomes 01234567000195. Anything
  // holding a letter, and anything of 11 characters or fewer, stays as the normaliser returned it.
  // Comparisons of documents go through this function on both sides, or a lost zero would look
  // like another company.
  QString doc = DocumentNormalizer::normalizeCpfCnpj(valor.toString());
  const bool soDigitos = DocumentNormalizer::normalizeDigits(doc) == doc;
  if (soDigitos && doc.size() > 11 && doc.size() < 14) doc = doc.rightJustified(14, QLatin1Char('0'));
  return doc;
}

// A missing or null setting gives nullopt, while a setting stored as empty text gives an empty
// string. Callers that fall back on nullopt therefore do not fall back on a blank. Digits are
// filtered before the trim.
std::optional<QString> opcionalConfig(const QVariantMap& configs, const char* chave, bool soDigitos = false,
                                      bool aparar = false) {
  const QVariant v = configs.value(QString::fromLatin1(chave));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  QString t = v.toString();
  if (soDigitos) t = DocumentNormalizer::normalizeDigits(t);
  if (aparar) t = t.trimmed();
  return t;
}

// Absent becomes an invalid QVariant and stays distinct from an empty text, which is passed on as
// it is.
QVariant ouNuloRepoEmpresa(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

// The ok flag separates a real 0 from a value that is not a number, which would otherwise also
// read as 0.
std::optional<qint64> comoInteiroEmpresa(const QVariant& v) {
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

// One missing column is enough for false, and so is an empty set of columns. Names are compared
// with exact case.
bool temColunasEmpresa(DatabaseExecutor& db, const QString& tabela, std::initializer_list<const char*> colunas) {
  const QSet<QString> existentes = DatabaseMigrations::_getTableColumns(db, tabela);
  for (const char* c : colunas)
    if (!existentes.contains(QString::fromLatin1(c))) return false;
  return true;
}

// What the look-ups found. Each field stays empty when its search had no result, and
// codigoMunicipio is filled only by the search by name, never by the one by code.
struct Localizacao {
  std::optional<qint64> estadoId;
  std::optional<qint64> municipioId;
  std::optional<QString> codigoMunicipio;
  std::optional<qint64> regimeId;
};

// State, municipality and regime rows. A table that is not there leaves its id unknown;
// it is checked before the read so that no failed statement spoils an open transaction.
Localizacao localizarEmpresa(DatabaseExecutor& db, const QString& uf, const QString& codigoMunicipio,
                             const QString& cidade, const QString& regime) {
  Localizacao l;
  if (temColunasEmpresa(db, QStringLiteral("estados"), {"id", "sigla"}))
    if (auto id = db.firstIntValue(QStringLiteral("SELECT id FROM estados WHERE sigla = ? LIMIT 1"), {uf}))
      l.estadoId = id;
  const bool temMunicipios =
      temColunasEmpresa(db, QStringLiteral("municipios"), {"id", "estado_id", "nome", "codigo_ibge"});
  // The code is tried first because it names one municipality. The search by name runs only if
  // this left no id, and it runs even without the `municipios` table, since the built-in register
  // can still give the code.
  if (temMunicipios && !codigoMunicipio.isEmpty())
    if (auto id = db.firstIntValue(QStringLiteral("SELECT id FROM municipios WHERE codigo_ibge = ? LIMIT 1"),
                                   {codigoMunicipio}))
      l.municipioId = id;
  if (!l.municipioId && !cidade.isEmpty()) {
    // The whole name, ignoring case and accents: "Sorocaba" must not pick "Nova Sorocaba".
    const QString procurado = EmpresaRepository::nomeComparavel(cidade);
    // The state is required because the same municipality name occurs in several states. The names
    // are compared here and not in SQL, as the comparison folds case and accents through
    // nomeComparavel.
    if (temMunicipios && l.estadoId) {
      for (const DbRow& r : db.rawQuery(
               QStringLiteral("SELECT id, nome FROM municipios WHERE estado_id = ? ORDER BY id"), {*l.estadoId})) {
        if (EmpresaRepository::nomeComparavel(r.value(QStringLiteral("nome")).toString()) == procurado) {
          l.municipioId = comoInteiroEmpresa(r.value(QStringLiteral("id")));
          break;
        }
      }
    }
    // The code comes from the IBGE register: the seeded table's codes are not the official ones.
    for (const auto& m : LocalidadesEmbutidas::municipiosIbge()) {
      // The state code is compared exactly, so `uf` has to arrive trimmed and in upper case, as
      // sincronizarEmpresa passes it.
      if (m.estadoSigla == uf && EmpresaRepository::nomeComparavel(m.nome) == procurado) {
        l.codigoMunicipio = m.codigoIbge;
        break;
      }
    }
  }
  if (temColunasEmpresa(db, QStringLiteral("regimes_tributarios"), {"id", "nome", "crt"}))
    if (auto id = db.firstIntValue(
            QStringLiteral("SELECT id FROM regimes_tributarios WHERE nome LIKE ? OR crt = ? ORDER BY id LIMIT 1"),
            {QLatin1Char('%') + regime + QLatin1Char('%'), QStringLiteral("1")}))
      l.regimeId = id;
  return l;
}

// Drafts of another provider cannot be sent by the new company: cancelled, but only when the
// company really changed (a document stored before and a different one now).
void cancelarRascunhosDeOutroPrestador(DatabaseExecutor& db, const QString& anterior, const QString& novo) {
  if (anterior.isEmpty() || novo.isEmpty() || anterior == novo) return;
  if (!temColunasEmpresa(db, QStringLiteral("nfse_dps"),
                         {"id", "status", "deletado_em", "motivo_cancelamento", "atualizado_em", "prestador_cnpj_cpf"}))
    return;
  const QString agora = EmpresaModel::textoDataHora(QDateTime::currentDateTime());
  for (const DbRow& r : db.rawQuery(QStringLiteral(
           "SELECT id, prestador_cnpj_cpf FROM nfse_dps WHERE status = 'RASCUNHO' AND deletado_em IS NULL"))) {
    // The draft's document is brought to canonical form before the comparison; `novo` already is.
    // A draft stored without its leading zero still belongs to the new company and is kept.
    if (documentoDaEmpresa(r.value(QStringLiteral("prestador_cnpj_cpf"))) == novo) continue;
    // The status is tested again in the update, so a draft that left RASCUNHO after the list was
    // read is not cancelled. The same instant goes into both dates.
    db.rawUpdate(QStringLiteral("UPDATE nfse_dps SET status = 'CANCELADO', deletado_em = ?, atualizado_em = ?, "
                                "motivo_cancelamento = ? WHERE id = ? AND status = 'RASCUNHO'"),
                 {agora, agora, QStringLiteral("Prestador divergente de nova empresa"), r.value(QStringLiteral("id"))});
  }
}

// Copies the company's identity to the oldest head store, by id, that is not deleted. Nothing
// happens when the table lacks a needed column or no such store exists; a store is never created
// here.
void copiarParaMatriz(DatabaseExecutor& db, const EmpresaModel& e, const QVariantMap& configs,
                      const QString& nomeFantasia) {
  if (!temColunasEmpresa(db, QStringLiteral("filiais"), {"id", "nome", "is_matriz", "deletado_em", "cnpj"})) return;
  const DbRows rows = db.rawQuery(
      QStringLiteral("SELECT id, nome FROM filiais WHERE is_matriz = 1 AND deletado_em IS NULL ORDER BY id LIMIT 1"));
  if (rows.isEmpty()) return;
  const QString nomeAtual = rows.first().value(QStringLiteral("nome")).toString();
  // Fields without a setting go into the map as invalid values and are not left out, so the store
  // follows the company even when a field was removed. Values already resolved, such as the city
  // and its code, come from the model and not from the settings.
  QVariantMap v{{QStringLiteral("cnpj"), e.cnpj},
                {QStringLiteral("inscricao_estadual"),
                 ouNuloRepoEmpresa(opcionalConfig(configs, "inscricao_estadual", false, true))},
                {QStringLiteral("inscricao_municipal"),
                 ouNuloRepoEmpresa(opcionalConfig(configs, "inscricao_municipal", false, true))},
                {QStringLiteral("cep"), ouNuloRepoEmpresa(opcionalConfig(configs, "cep", true))},
                {QStringLiteral("telefone"), ouNuloRepoEmpresa(opcionalConfig(configs, "telefone", true))},
                {QStringLiteral("logradouro"), ouNuloRepoEmpresa(e.logradouro)},
                {QStringLiteral("numero"), ouNuloRepoEmpresa(opcionalConfig(configs, "numero"))},
                {QStringLiteral("complemento"), ouNuloRepoEmpresa(opcionalConfig(configs, "complemento"))},
                {QStringLiteral("bairro"), ouNuloRepoEmpresa(opcionalConfig(configs, "bairro"))},
                {QStringLiteral("email"), ouNuloRepoEmpresa(opcionalConfig(configs, "email"))},
                {QStringLiteral("cidade"), ouNuloRepoEmpresa(e.cidade)},
                {QStringLiteral("uf"), e.uf},
                {QStringLiteral("codigo_municipio_ibge"), ouNuloRepoEmpresa(e.codigoMunicipioIbge)},
                {QStringLiteral("atualizado_em"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
  // The name is replaced only while it is blank or still exactly "Loja Principal"; a name given to
  // the store by its user survives each rebuild.
  if (nomeAtual.trimmed().isEmpty() || nomeAtual == QStringLiteral("Loja Principal"))
    v.insert(QStringLiteral("nome"), nomeFantasia.isEmpty() ? e.razaoSocial : nomeFantasia);
  // only the columns this file's store table has
  const QSet<QString> colunas = DatabaseMigrations::_getTableColumns(db, QStringLiteral("filiais"));
  // erase returns the following element, so the loop must not advance again after it. Pruning
  // comes before the bounds check, which then looks only at columns that will be written.
  for (auto it = v.begin(); it != v.end();) it = colunas.contains(it.key()) ? std::next(it) : v.erase(it);
  LimitesRetaguarda::validarLinha(db, QStringLiteral("filiais"), v);
  db.update(QStringLiteral("filiais"), v, QStringLiteral("id = ?"), {rows.first().value(QStringLiteral("id"))});
}

// Rebuilds the company row and returns the model written. `dadas` replaces the settings table as
// the source when given. `mudancaConfirmavel` says whether a change of document may cancel drafts:
// the read path passes false and the explicit synchronisation passes true.
EmpresaModel sincronizarEmpresa(DatabaseExecutor& db, const std::optional<QVariantMap>& dadas,
                                bool mudancaConfirmavel) {
  // the company's first row, its fiscal settings and the head store are made once on a server:
  // two terminals at their first use take turns, the second finds the first's rows and updates them
  const DatabaseMigrations::TravaDaEstrutura trava(db);
  garantirTabelaEmpresa(db);
  const QVariantMap configs = dadas ? *dadas : lerConfiguracoesEmpresa(db);
  const QString docConfig = documentoDaEmpresa(configs.value(QStringLiteral("cnpj_cpf")));

  // The legal name falls back from razao_social to nome_estabelecimento, and further down to the
  // stored row and a fixed text. The trade name takes the legal name as it stands here, before
  // those last two fallbacks, so with no name in the settings it stays empty and is not set on the
  // model.
  QString razao = limpoConfig(configs, "razao_social");
  if (razao.isEmpty()) razao = limpoConfig(configs, "nome_estabelecimento");
  QString fantasia = limpoConfig(configs, "nome_fantasia");
  if (fantasia.isEmpty()) fantasia = limpoConfig(configs, "nome_estabelecimento");
  if (fantasia.isEmpty()) fantasia = razao;

  // The oldest row is taken as the company. Its id is kept through every rebuild, since fiscal
  // settings are looked up by it.
  const DbRows existentes = db.rawQuery(QStringLiteral("SELECT * FROM empresa ORDER BY criado_em LIMIT 1"));
  const std::optional<DbRow> existente = existentes.isEmpty() ? std::nullopt : std::optional<DbRow>(existentes.first());
  auto doExistente = [&](const char* coluna) {
    return existente ? existente->value(QString::fromLatin1(coluna)) : QVariant();
  };

  QString id = existente ? existente->value(QStringLiteral("id")).toString() : QString();
  if (id.isEmpty()) {
    // Only without a stored id. saas_tenant_id is considered when empresa_id is missing or null,
    // not when it is blank. A blank or placeholder candidate gives way to kIdPadrao: "TENANT-7"
    // ends as "empresa-principal".
    QVariant candidato = configs.value(QStringLiteral("empresa_id"));
    if (!candidato.isValid() || candidato.isNull()) candidato = configs.value(QStringLiteral("saas_tenant_id"));
    id = EmpresaRepository::ehTenant(candidato) ? EmpresaRepository::kIdPadrao : candidato.toString().trimmed();
  }

  QString uf = configs.value(QStringLiteral("uf")).toString().trimmed();
  if (uf.isEmpty()) uf = doExistente("uf").toString().trimmed();
  // no state is stored as none: a guessed one would send the notes to another state's authority,
  // and the fiscal diagnosis asks for it
  uf = uf.toUpper();
  const QString codigoUf = EmpresaModel::codigoUfIbgeDe(uf);

  // Comes from the row read before the write, because the comparison that cancels drafts needs the
  // document as it was.
  const QString docAnterior = documentoDaEmpresa(doExistente("cnpj"));
  // A blank document in the settings never erases the stored one.
  const QString documento = !docConfig.isEmpty() ? docConfig : docAnterior;
  if (razao.isEmpty())
    razao = existente && !doExistente("razao_social").isNull() ? doExistente("razao_social").toString()
                                                               : QStringLiteral("Minha Empresa");

  const QString regime = configs.value(QStringLiteral("regime_tributario")).toString().isEmpty()
                             ? QStringLiteral("Simples Nacional")
                             : configs.value(QStringLiteral("regime_tributario")).toString();
  const QString cidade = configs.value(QStringLiteral("cidade")).toString().trimmed();
  const QString codigoMunicipioConfig =
      DocumentNormalizer::normalizeIbge(configs.value(QStringLiteral("codigo_municipio_ibge")).toString());
  // bounded before the look-ups by them: a text a server cannot take is named by its field
  LimitesRetaguarda::validarLinha(db, QStringLiteral("empresa"), {{QStringLiteral("uf"), uf}});
  const Localizacao local = localizarEmpresa(db, uf, codigoMunicipioConfig, cidade, regime);

  EmpresaModel e = EmpresaModel::criar(id, documento, razao, uf, codigoUf, regime);
  if (!fantasia.isEmpty()) e.nomeFantasia = fantasia;
  e.inscricaoEstadual = opcionalConfig(configs, "inscricao_estadual", false, true);
  e.inscricaoMunicipal = opcionalConfig(configs, "inscricao_municipal", false, true);
  e.cnae = opcionalConfig(configs, "cnae", true);
  e.cep = opcionalConfig(configs, "cep", true);
  e.telefone = opcionalConfig(configs, "telefone", true);
  e.whatsapp = opcionalConfig(configs, "whatsapp", true);
  e.regimeTributarioId = local.regimeId;
  e.estadoId = local.estadoId;
  e.municipioId = local.municipioId;
  // A blank crt leaves the value that EmpresaModel::criar gave.
  if (auto crt = opcionalConfig(configs, "crt"); crt && !crt->trimmed().isEmpty()) e.crt = crt->trimmed();
  e.logradouro = opcionalConfig(configs, "logradouro");
  // The older key `endereco` is used only when `logradouro` is absent; a `logradouro` stored as
  // empty text is taken as it is.
  if (!e.logradouro) e.logradouro = opcionalConfig(configs, "endereco");
  e.numero = opcionalConfig(configs, "numero");
  e.complemento = opcionalConfig(configs, "complemento");
  e.bairro = opcionalConfig(configs, "bairro");
  e.email = opcionalConfig(configs, "email");
  if (!cidade.isEmpty())
    e.cidade = cidade;
  else if (!doExistente("cidade").isNull() && doExistente("cidade").isValid())
    e.cidade = doExistente("cidade").toString();
  // The configured code wins, then the register's code for the configured city, then the stored
  // one. The register comes before the row so that a city changed in the settings without a code
  // does not keep the previous city's code.
  if (!codigoMunicipioConfig.isEmpty())
    e.codigoMunicipioIbge = codigoMunicipioConfig;
  else if (local.codigoMunicipio)
    e.codigoMunicipioIbge = local.codigoMunicipio;
  else if (!doExistente("codigo_municipio_ibge").isNull() && doExistente("codigo_municipio_ibge").isValid())
    e.codigoMunicipioIbge = doExistente("codigo_municipio_ibge").toString();
  // True only when every character of the document is a zero, as a letter would make the size
  // exceed the count. In that case the logo setting is not carried to the row; with no document at
  // all it is.
  const bool soZeros = !docConfig.isEmpty() &&
                       DocumentNormalizer::normalizeDigits(docConfig).count(QLatin1Char('0')) == docConfig.size();
  if (!soZeros) e.logoPath = opcionalConfig(configs, "logo_path");

  QVariantMap row = e.toMap();
  gravarEmpresa(db, row, e.id);

  // Runs after the row is written, so a refused write, which throws, leaves the drafts as they
  // were.
  if (mudancaConfirmavel) cancelarRascunhosDeOutroPrestador(db, docAnterior, e.cnpj);

  FiscalConfigRepository fiscal(db);
  // Missing fiscal settings are created with defaults for the state. Existing ones are touched
  // only when their state has no known code and the company's has one; a state already set there
  // is not overwritten.
  if (auto atual = fiscal.getPorEmpresaId(e.id); !atual) {
    auto config = EmpresaFiscalConfigModel::padrao(e.id, e.uf);
    config.codigoUfIbge = e.codigoUfIbge;
    fiscal.salvar(config);
  } else if (EmpresaModel::codigoUfIbgeDe(atual->ufEmpresa).isEmpty() && !e.codigoUfIbge.isEmpty()) {
    // settings made before the company had a state take it once it is known
    atual->ufEmpresa = e.uf;
    atual->codigoUfIbge = e.codigoUfIbge;
    fiscal.salvar(*atual);
  }
  copiarParaMatriz(db, e, configs, fantasia);
  return e;
}

// Returns the stored row when it agrees with the settings, else rebuilds it. With a document
// configured, the row must have that document and the expected name. Without one, any stored row
// will do.
std::optional<EmpresaModel> principalEmpresa(DatabaseExecutor& db) {
  garantirTabelaEmpresa(db);
  const QVariantMap configs = lerConfiguracoesEmpresa(db);
  const QString doc = documentoDaEmpresa(configs.value(QStringLiteral("cnpj_cpf")));
  if (!doc.isEmpty()) {
    // The stored text must equal the canonical document exactly. A row kept in another form is not
    // found here, and the rebuild rewrites it.
    const DbRows rows = db.rawQuery(QStringLiteral("SELECT * FROM empresa WHERE cnpj = ? LIMIT 1"), {doc});
    if (!rows.isEmpty()) {
      // the name the rebuild would write: a row that already has it is up to date
      QString esperado = limpoConfig(configs, "razao_social");
      if (esperado.isEmpty()) esperado = limpoConfig(configs, "nome_estabelecimento");
      // With no name in the settings there is nothing to compare, so the row is accepted. Without
      // this case each read would rebuild it.
      if (esperado.isEmpty() || esperado == rows.first().value(QStringLiteral("razao_social")).toString())
        return EmpresaModel::fromMap(rows.first());
    }
  } else {
    // Rows with a document come before those without, then the most recently updated. The rebuild
    // chooses differently: it takes the oldest row.
    const DbRows rows = db.rawQuery(
        QStringLiteral("SELECT * FROM empresa ORDER BY CASE WHEN cnpj != '' THEN 0 ELSE 1 END, atualizado_em DESC, "
                       "criado_em DESC LIMIT 1"));
    if (!rows.isEmpty()) return EmpresaModel::fromMap(rows.first());
  }
  // A read never cancels anything: the rebuild here only brings the row up to date.
  return sincronizarEmpresa(db, configs, false);
}

}  // namespace

EmpresaRepository::EmpresaRepository() = default;
EmpresaRepository::EmpresaRepository(std::shared_ptr<Database> database) : database_(std::move(database)) {}

std::shared_ptr<Database> EmpresaRepository::db() const {
  // The process-wide database is asked for at each call and not stored in the repository.
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Missing and null values count as placeholders too. Case and outer blanks do not matter, so "
// tenant_12 " is one, but the separator does: "TENANT" alone is an ordinary value.
bool EmpresaRepository::ehTenant(const QVariant& valor) {
  if (!valor.isValid() || valor.isNull()) return true;
  const QString t = valor.toString().trimmed().toUpper();
  return t.isEmpty() || t.startsWith(QStringLiteral("TENANT-")) || t.startsWith(QStringLiteral("TENANT_"));
}

// Form D splits an accented letter into its base and a combining mark, and dropping the marks
// leaves the base: "São  Paulo" becomes "sao paulo". Hyphens and apostrophes stay and still count
// in a comparison.
QString EmpresaRepository::nomeComparavel(const QString& nome) {
  const QString decomposto = nome.normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(decomposto.size());
  for (const QChar c : decomposto)
    if (c.category() != QChar::Mark_NonSpacing) out.append(c);
  return out.toCaseFolded().simplified();
}

std::optional<EmpresaModel> EmpresaRepository::getEmpresaPrincipal() const { return principalEmpresa(*db()); }
std::optional<EmpresaModel> EmpresaRepository::getEmpresaPrincipal(DatabaseExecutor& db) {
  return principalEmpresa(db);
}

EmpresaModel EmpresaRepository::sincronizarDeConfiguracoes(const std::optional<QVariantMap>& configs,
                                                           DatabaseExecutor* executor) const {
  if (executor) return sincronizarEmpresa(*executor, configs, true);
  return sincronizarEmpresa(*db(), configs, true);
}

void EmpresaRepository::salvar(const EmpresaModel& empresa) const { salvar(*db(), empresa); }

// Tries the row with the model's id, then the row with its document, and only then an insert
// through gravarEmpresa. The lock is held throughout, so the document read here and the write
// belong together.
void EmpresaRepository::salvar(DatabaseExecutor& d, const EmpresaModel& empresa) {
  // the company's form is bounded as every other: nothing written past the step
  LimitesRetaguarda::validarLinha(d, QStringLiteral("empresa"), empresa.toMap());
  const DatabaseMigrations::TravaDaEstrutura trava(d);
  garantirTabelaEmpresa(d);
  EmpresaModel e = empresa;
  e.codigoMunicipioIbge = CidadeRepository().codigoIbgeDaCidade(e.cidade, e.uf, e.codigoMunicipioIbge);
  const DbRows existentes = d.rawQuery(QStringLiteral("SELECT cnpj FROM empresa ORDER BY criado_em LIMIT 1"));
  if (!existentes.isEmpty()) {
    // The stored document comes from the oldest row, whatever id the model has. It replaces the
    // edited one when both differ in canonical form; a blank stored document accepts the new one.
    const QString guardado = documentoDaEmpresa(existentes.first().value(QStringLiteral("cnpj")));
    if (!guardado.isEmpty() && guardado != documentoDaEmpresa(e.cnpj)) e.cnpj = guardado;
  }
  if (d.update(QStringLiteral("empresa"), e.toMap(), QStringLiteral("id = ?"), {e.id}) > 0) return;
  const QString doc = documentoDaEmpresa(e.cnpj);
  if (!doc.isEmpty()) {
    const DbRows rows = d.rawQuery(QStringLiteral("SELECT id FROM empresa WHERE cnpj = ? LIMIT 1"), {doc});
    if (!rows.isEmpty()) {
      // The model takes over the id of the row that already has this document, so the update
      // changes its data and not its key.
      e.id = rows.first().value(QStringLiteral("id")).toString();
      e.atualizadoEm = QDateTime::currentDateTime();
      d.update(QStringLiteral("empresa"), e.toMap(), QStringLiteral("id = ?"), {e.id});
      return;
    }
  }
  // not a replace: a replace deletes the row another terminal made, and what refers to it
  gravarEmpresa(d, e.toMap(), e.id);
}

// When the id is not found, getEmpresaPrincipal may build the company's row from the settings, so
// the id is compared once more with the result. Another company is never returned in its place.
std::optional<EmpresaModel> EmpresaRepository::getPorId(const QString& id) const {
  DatabaseExecutor& d = *db();
  garantirTabelaEmpresa(d);
  const DbRows rows = d.rawQuery(QStringLiteral("SELECT * FROM empresa WHERE id = ? LIMIT 1"), {id});
  if (!rows.isEmpty()) return EmpresaModel::fromMap(rows.first());
  auto atual = getEmpresaPrincipal();
  if (atual && atual->id == id) return atual;
  return std::nullopt;
}

std::optional<EmpresaModel> EmpresaRepository::obterPorId(const QString& id) const {
  DatabaseExecutor& d = *db();
  garantirTabelaEmpresa(d);
  const DbRows rows = d.rawQuery(QStringLiteral("SELECT * FROM empresa WHERE id = ? LIMIT 1"), {id});
  if (!rows.isEmpty()) return EmpresaModel::fromMap(rows.first());
  // Unlike getPorId, the result may have an id other than the one asked for.
  return getEmpresaPrincipal();
}

QList<EmpresaModel> EmpresaRepository::listarTodas() const {
  DatabaseExecutor& d = *db();
  garantirTabelaEmpresa(d);
  QList<EmpresaModel> out;
  for (const DbRow& r : d.rawQuery(QStringLiteral("SELECT * FROM empresa ORDER BY razao_social ASC")))
    out.append(EmpresaModel::fromMap(r));
  // An empty table makes the current company be built from the settings, so the list shows it at
  // the first use as well.
  if (out.isEmpty())
    if (auto atual = getEmpresaPrincipal()) out.append(*atual);
  return out;
}
