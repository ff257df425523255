#include "core/database/migrations/database_migrations.h"

#include <QHash>
#include <QSet>

#include "core/data/localidades_embutidas.h"
#include "core/database/company_tables.h"
#include "models/tipo_pagamento_fiscal.h"

namespace DatabaseMigrations {

namespace {

const CompanyTables::Registro kTabelasCompartilhadasCatalogos{CompanyTables::Papel::compartilhada,
                                                              {{"estados", 1},
                                                               {"municipios", 1},
                                                               {"regimes_tributarios", 1},
                                                               {"tributacao_icms", 1},
                                                               {"tributacao_pis_cofins", 1},
                                                               {"origens_mercadoria", 1},
                                                               {"unidades_medida", 1},
                                                               {"meios_pagamento_sefaz", 1},
                                                               {"catalogos_metadados", 1}}};

const char* const kCatalogTables[] = {
    R"(CREATE TABLE IF NOT EXISTS estados (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sigla TEXT NOT NULL UNIQUE,
  nome TEXT NOT NULL,
  codigo_ibge INTEGER,
  regiao TEXT
))",
    R"(CREATE TABLE IF NOT EXISTS municipios (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  estado_id INTEGER NOT NULL REFERENCES estados(id) ON DELETE RESTRICT,
  codigo_ibge TEXT NOT NULL UNIQUE,
  nome TEXT NOT NULL,
  nome_normalizado TEXT NOT NULL,
  ddd INTEGER,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    "CREATE INDEX IF NOT EXISTS idx_municipios_estado_nome ON municipios(estado_id, nome_normalizado)",
    "CREATE INDEX IF NOT EXISTS idx_municipios_ibge ON municipios(codigo_ibge)",
    R"(CREATE TABLE IF NOT EXISTS regimes_tributarios (
  id INTEGER PRIMARY KEY,
  crt TEXT NOT NULL UNIQUE,
  nome TEXT NOT NULL,
  descricao TEXT,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    R"(CREATE TABLE IF NOT EXISTS ncm (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  codigo TEXT NOT NULL UNIQUE,
  descricao TEXT NOT NULL,
  vigencia_inicio TEXT,
  vigencia_fim TEXT,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    "CREATE INDEX IF NOT EXISTS idx_ncm_codigo ON ncm(codigo)",
    // every open asks whether a thousand codes are in force: from this index a few pages, from
    // the table's rows a tenth of it. Partial and by code, so that the list of codes in force
    // still walks in code order and stops at its page (an index on the flag alone made the
    // planner read and sort every code in force)
    "CREATE INDEX IF NOT EXISTS idx_ncm_em_vigor ON ncm(codigo) WHERE ativo = 1",
    R"(CREATE TABLE IF NOT EXISTS cest (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  codigo TEXT NOT NULL UNIQUE,
  ncm_padrao TEXT,
  descricao TEXT NOT NULL,
  segmento TEXT,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    "CREATE INDEX IF NOT EXISTS idx_cest_codigo ON cest(codigo)",
    R"(CREATE TABLE IF NOT EXISTS cfop (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  codigo TEXT NOT NULL UNIQUE,
  descricao TEXT NOT NULL,
  tipo_operacao TEXT NOT NULL,
  territorialidade TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    "CREATE INDEX IF NOT EXISTS idx_cfop_codigo ON cfop(codigo)",
    R"(CREATE TABLE IF NOT EXISTS tributacao_icms (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  codigo TEXT NOT NULL UNIQUE,
  descricao TEXT NOT NULL,
  regime TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    "CREATE INDEX IF NOT EXISTS idx_tributacao_icms_codigo ON tributacao_icms(codigo)",
    R"(CREATE TABLE IF NOT EXISTS tributacao_pis_cofins (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  codigo TEXT NOT NULL UNIQUE,
  descricao TEXT NOT NULL,
  tipo_operacao TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    "CREATE INDEX IF NOT EXISTS idx_tributacao_pis_cofins_codigo ON tributacao_pis_cofins(codigo)",
    R"(CREATE TABLE IF NOT EXISTS origens_mercadoria (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  codigo TEXT NOT NULL UNIQUE,
  descricao TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    R"(CREATE TABLE IF NOT EXISTS unidades_medida (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sigla TEXT NOT NULL UNIQUE,
  nome TEXT NOT NULL,
  fracionavel INTEGER NOT NULL DEFAULT 0,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    R"(CREATE TABLE IF NOT EXISTS meios_pagamento_sefaz (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  codigo_sefaz TEXT NOT NULL UNIQUE,
  descricao TEXT NOT NULL,
  permite_troco INTEGER NOT NULL DEFAULT 1,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    R"(CREATE TABLE IF NOT EXISTS catalogos_metadados (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  catalogo TEXT NOT NULL UNIQUE,
  fonte_oficial TEXT NOT NULL,
  versao TEXT NOT NULL,
  data_publicacao TEXT,
  total_registros INTEGER NOT NULL DEFAULT 0,
  atualizado_em TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'ATUALIZADO',
  detalhes TEXT
))",
};

// Files filled before the IBGE register was built in hold, for each municipality of the
// short list, a code made of its unit's code and its position in that list. Such a row gets
// the register's code (and spelling) in place, keeping its id; a row whose municipality
// already holds its real code elsewhere (the Federal District's regions, all of them
// Brasília) leaves the table, where a reference to it reads as an unknown municipality.
// Rows with any other code are never touched.
void corrigirCodigosInventados(DatabaseExecutor& db) {
  QHash<QString, int> codigoUf;
  for (const LocalidadesEmbutidas::Estado& e : LocalidadesEmbutidas::estados()) codigoUf.insert(e.sigla, e.codigoIbge);
  struct Linha {
    qint64 id;
    QString codigoReal;
  };
  QList<Linha> inventadas;
  QSet<qint64> idsInventados;
  // a made-up code always has "000" after the unit's two digits
  const DbRows rows = db.rawQuery(QStringLiteral(
      "SELECT m.id, m.codigo_ibge, m.nome, e.sigla FROM municipios m JOIN estados e ON e.id = m.estado_id "
      "WHERE m.codigo_ibge LIKE '__000%' ORDER BY m.id"));
  for (const DbRow& row : rows) {
    const QString sigla = row.value(QStringLiteral("sigla")).toString();
    const QString nome = row.value(QStringLiteral("nome")).toString();
    const qsizetype pos = LocalidadesEmbutidas::cidadesDoEstado(sigla).indexOf(nome);
    if (pos < 0 || !codigoUf.contains(sigla)) continue;
    const QString inventado = QStringLiteral("%1%2").arg(codigoUf.value(sigla)).arg(pos + 1, 5, 10, QLatin1Char('0'));
    if (row.value(QStringLiteral("codigo_ibge")).toString() != inventado) continue;
    const qint64 id = row.value(QStringLiteral("id")).toLongLong();
    inventadas.append({id, LocalidadesEmbutidas::codigoIbgeDaCidade(sigla, nome)});
    idsInventados.insert(id);
  }
  if (inventadas.isEmpty()) return;

  QHash<QString, QString> nomeReal;
  for (const LocalidadesEmbutidas::Municipio& m : LocalidadesEmbutidas::municipiosIbge()) {
    nomeReal.insert(m.codigoIbge, m.nome);
  }
  QSet<QString> ocupados;  // real codes some row holds after the repair
  for (const Linha& l : inventadas) {
    if (l.codigoReal.isEmpty() || ocupados.contains(l.codigoReal)) continue;
    const auto dono =
        db.firstIntValue(QStringLiteral("SELECT id FROM municipios WHERE codigo_ibge = ? LIMIT 1"), {l.codigoReal});
    if (dono && !idsInventados.contains(*dono)) ocupados.insert(l.codigoReal);
  }
  auto batch = db.batch();
  // first out of the way: a made-up code may be another municipality's real one
  for (const Linha& l : inventadas) {
    batch->rawUpdate(QStringLiteral("UPDATE municipios SET codigo_ibge = ? WHERE id = ?"),
                     {QStringLiteral("#%1").arg(l.id), l.id});
  }
  for (const Linha& l : inventadas) {
    if (l.codigoReal.isEmpty() || ocupados.contains(l.codigoReal)) {
      batch->remove(QStringLiteral("municipios"), QStringLiteral("id = ?"), {l.id});
      continue;
    }
    ocupados.insert(l.codigoReal);
    const QString nome = nomeReal.value(l.codigoReal);
    batch->rawUpdate(
        QStringLiteral("UPDATE municipios SET codigo_ibge = ?, nome = ?, nome_normalizado = ? WHERE id = ?"),
        {l.codigoReal, nome, nome.trimmed().toLower(), l.id});
  }
  batch->commit(true);
}

// The official municipalities table: the IBGE register, each municipality under its unit's
// row. Runs in full only while municipalities are missing; INSERT-or-skip on the code keeps
// every row that is there.
void preencherMunicipios(DatabaseExecutor& db) {
  const QList<LocalidadesEmbutidas::Municipio>& registro = LocalidadesEmbutidas::municipiosIbge();
  if (db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM municipios")).value_or(0) > 0) {
    corrigirCodigosInventados(db);
    if (db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM municipios")).value_or(0) >= registro.size()) return;
  }
  QHash<QString, qint64> estadoId;
  for (const DbRow& row : db.rawQuery(QStringLiteral("SELECT id, sigla FROM estados"))) {
    estadoId.insert(row.value(QStringLiteral("sigla")).toString(), row.value(QStringLiteral("id")).toLongLong());
  }
  auto batch = db.batch();
  for (const LocalidadesEmbutidas::Municipio& m : registro) {
    const auto it = estadoId.constFind(m.estadoSigla);
    if (it == estadoId.constEnd()) continue;
    batch->insert(QStringLiteral("municipios"),
                  {{QStringLiteral("estado_id"), *it},
                   {QStringLiteral("codigo_ibge"), m.codigoIbge},
                   {QStringLiteral("nome"), m.nome},
                   {QStringLiteral("nome_normalizado"), m.nome.trimmed().toLower()},
                   {QStringLiteral("ativo"), 1}},
                  ConflictAlgorithm::Ignore);
  }
  batch->commit(true);
}

void preencherRegimes(DatabaseExecutor& db) {
  const QList<QStringList> regimes = {
      {QStringLiteral("1"), QStringLiteral("Simples Nacional")},
      {QStringLiteral("2"), QStringLiteral("Simples Nacional - Excesso de Sublimite")},
      {QStringLiteral("3"), QStringLiteral("Regime Normal")},
  };
  for (const QStringList& r : regimes) {
    db.insert(QStringLiteral("regimes_tributarios"),
              {{QStringLiteral("id"), r[0].toInt()},
               {QStringLiteral("crt"), r[0]},
               {QStringLiteral("nome"), r[1]},
               {QStringLiteral("ativo"), 1}},
              ConflictAlgorithm::Ignore);
  }
}

}  // namespace

void semearMeiosPagamentoSefaz(DatabaseExecutor& db) {
  const QList<QPair<QString, QString>> oficiais = TipoPagamentoFiscalTexto::codigosOficiais();
  QStringList marcas;
  QVariantList codigos;
  for (const auto& c : oficiais) {
    marcas << QStringLiteral("?");
    codigos << c.first;
  }
  // one read at each open once the table is whole
  if (db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM meios_pagamento_sefaz WHERE codigo_sefaz IN (%1)")
                           .arg(marcas.join(QLatin1Char(','))),
                       codigos)
          .value_or(0) >= oficiais.size())
    return;
  // a code already there (a row edited, an older seed) is kept as it is
  for (const auto& [codigo, descricao] : oficiais)
    db.insert(QStringLiteral("meios_pagamento_sefaz"),
              {{QStringLiteral("codigo_sefaz"), codigo},
               {QStringLiteral("descricao"), descricao},
               {QStringLiteral("ativo"), 1}},
              ConflictAlgorithm::Ignore);
}

void garantirEstruturaCatalogos(DatabaseExecutor& db) {
  for (const char* sql : kCatalogTables) db.execute(QString::fromUtf8(sql));
  addColumnIfNotExists(db, QStringLiteral("estados"), QStringLiteral("ativo"),
                       QStringLiteral("INTEGER NOT NULL DEFAULT 1"));
  preencherMunicipios(db);
  preencherRegimes(db);
  semearMeiosPagamentoSefaz(db);
}

}  // namespace DatabaseMigrations
