/*
 * Fills a new, empty database: creates the base tables and indexes from the DDL list, then inserts
 * the starting rows. onCreate is the entry point and the rest are its local helpers. Two password
 * hashes start on other threads before the first table is made and are collected by seedUsers at
 * the end. One timestamp, taken at the start, is shared by the category, payment method and user
 * rows. A seed can run only after its table exists.
 */
#include "core/database/migrations/database_migrations.h"

#include <QStringList>

#include <future>

#include "core/data/localidades_embutidas.h"
#include "core/database/database_seeder.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/base_schema_ddl.h"
#include "core/database/migrations/guard_state.h"
#include "core/database/migrations/initial_password.h"
#include "core/database/migrations/schema_support.h"

namespace DatabaseMigrations {

namespace {

// The name must be one that BaseSchemaDdl::tables() holds, since find gives a null pointer for any
// other and the result is used at once.
void createTable(DatabaseExecutor& db, const QString& name) {
  const BaseSchemaDdl::Table* t = BaseSchemaDdl::find(name);
  db.execute(t->create);
  for (const QString& index : t->indexes) db.execute(index);
}

// Modules {pdv, caixa} and actions {ver} give {"modulos":["pdv","caixa"],"acoes":["ver"]}; an
// empty list gives []. Items are quoted but not escaped, so they must hold no quote or backslash.
QString permissoesJson(const QStringList& modulos, const QStringList& acoes) {
  auto lista = [](const QStringList& itens) {
    QStringList quoted;
    for (const QString& i : itens) quoted.append(QLatin1Char('"') + i + QLatin1Char('"'));
    return QLatin1Char('[') + quoted.join(QLatin1Char(',')) + QLatin1Char(']');
  };
  // Both lists go in through one arg call, which replaces the markers in a single pass, so text
  // from the first list is not searched for %2.
  return QStringLiteral("{\"modulos\":%1,\"acoes\":%2}").arg(lista(modulos), lista(acoes));
}

void seedSettings(DatabaseExecutor& db) {
  const QList<QPair<QString, QString>> rows = {
      {QStringLiteral("nome_estabelecimento"), QString()},
      {QStringLiteral("cnpj_cpf"), QString()},
      {QStringLiteral("email"), QString()},
      {QStringLiteral("telefone"), QString()},
      {QStringLiteral("endereco"), QString()},
      {QStringLiteral("logo_path"), QString()},
      {QStringLiteral("mensagem_comprovante"), QStringLiteral("Obrigado pela preferência!")},
      {QStringLiteral("permitir_estoque_negativo"), QStringLiteral("true")},
      {QStringLiteral("pasta_backup"), QString()},
      {QStringLiteral("usuario_atual"), QString()},
      {QStringLiteral("last_server_sequence"), QStringLiteral("0")},
  };
  for (const auto& [chave, valor] : rows) {
    // QString() is null, not just empty, and could be bound as SQL NULL, which the NOT NULL column
    // valor refuses; it is turned into an empty string first.
    db.insert(
        QStringLiteral("configuracoes"),
        {{QStringLiteral("chave"), chave}, {QStringLiteral("valor"), valor.isNull() ? QStringLiteral("") : valor}});
  }
}

void seedCategories(DatabaseExecutor& db, const QString& agora) {
  static const char* nomes[] = {"Alimentos", "Bebidas", "Limpeza", "Higiene", "Frios", "Padaria", "Outros"};
  for (const char* nome : nomes) {
    // The id is made from the table name and the category name, so changing a name in the list
    // also changes what its id is made from.
    db.insert(QStringLiteral("categorias"),
              {{QStringLiteral("id"), DatabaseSeeder::idSemeado(QStringLiteral("categorias"), QString::fromUtf8(nome))},
               {QStringLiteral("nome"), QString::fromUtf8(nome)},
               {QStringLiteral("icone"), QStringLiteral("category")},
               {QStringLiteral("cor_hex"), QStringLiteral("#16A34A")},
               {QStringLiteral("ativo"), 1},
               {QStringLiteral("version"), 1},
               {QStringLiteral("criado_em"), agora},
               {QStringLiteral("atualizado_em"), agora}});
  }
}

// The one list of standard payment methods, with the columns the new table has so far (the column
// pass gives the rest from the same list).
void seedPaymentMethods(DatabaseExecutor& db, const QString& agora) {
  const QSet<QString> colunas = _getTableColumns(db, QStringLiteral("formas_pagamento"));
  for (QVariantMap forma : DatabaseSeeder::formasPagamentoPadrao(agora)) {
    // erase already returns the next entry, so the iterator moves by itself only when the key is
    // kept. forma is a copy, and dropping keys leaves the source list as it was.
    for (auto it = forma.begin(); it != forma.end();) it = colunas.contains(it.key()) ? std::next(it) : forma.erase(it);
    // A row that conflicts with one already present is skipped and the existing one stays.
    db.insert(QStringLiteral("formas_pagamento"), forma, ConflictAlgorithm::Ignore);
  }
}

// Each user its own password and salt. The two derivations are the slowest part of a creation:
// they run side by side, while the tables are made.
struct SenhasDerivadas {
  // Each future can be read once. As they come from std::async, destroying one that was not read
  // waits for its task, so an exception while the tables are made still waits for both hashes.
  std::future<QString> admin;
  std::future<QString> operador;
};

SenhasDerivadas derivarSenhasIniciais(const QString& dbPath) {
  const InitialPassword::Senhas senhas = InitialPassword::obterSenhas(dbPath);
  // Each task captures its own copy of the password, because senhas is gone once this function
  // returns. launch::async makes the work start now; the default policy could put it off until
  // get().
  return {std::async(std::launch::async, [s = senhas.admin] { return hashSenhaInicial(s); }),
          std::async(std::launch::async, [s = senhas.operador] { return hashSenhaInicial(s); })};
}

// get() waits for the hash and rethrows whatever its task threw, in which case no user is
// inserted. It also empties the futures, so the same senhas cannot serve a second call.
void seedUsers(DatabaseExecutor& db, const QString& agora, SenhasDerivadas& senhas) {
  const QString hashAdmin = senhas.admin.get();
  const QString hashOp = senhas.operador.get();
  const QString adminPerms = permissoesJson(
      {QStringLiteral("pdv"),
       QStringLiteral("dashboard"),
       QStringLiteral("produtos"),
       QStringLiteral("categorias"),
       QStringLiteral("clientes"),
       QStringLiteral("fornecedores"),
       QStringLiteral("formas_pagamento"),
       QStringLiteral("estoque"),
       QStringLiteral("vendas"),
       QStringLiteral("caixa"),
       QStringLiteral("contas_pagar"),
       QStringLiteral("contas_receber"),
       QStringLiteral("plano_contas"),
       QStringLiteral("locais_conta"),
       QStringLiteral("livro_caixa"),
       QStringLiteral("financeiro"),
       QStringLiteral("relatorios"),
       QStringLiteral("backup"),
       QStringLiteral("configuracoes"),
       QStringLiteral("usuarios")},
      {QStringLiteral("ver"), QStringLiteral("incluir"), QStringLiteral("editar"), QStringLiteral("excluir"),
       QStringLiteral("desconto_pdv"), QStringLiteral("cancelar_venda"), QStringLiteral("abrir_fechar_caixa"),
       QStringLiteral("sangria_suprimento"), QStringLiteral("vender_fiado"), QStringLiteral("abrir_gaveta")});
  // A subset of the administrator's lists: three modules, and without editar, excluir,
  // cancelar_venda, sangria_suprimento and vender_fiado.
  const QString operadorPerms =
      permissoesJson({QStringLiteral("pdv"), QStringLiteral("vendas"), QStringLiteral("caixa")},
                     {QStringLiteral("ver"), QStringLiteral("incluir"), QStringLiteral("desconto_pdv"),
                      QStringLiteral("abrir_fechar_caixa"), QStringLiteral("abrir_gaveta")});
  // The login is what the id is made from, and nome is stored a second time as cargo.
  auto user = [&](const QString& nome, const QString& login, int isAdmin, const QString& perms, const QString& senha) {
    db.insert(QStringLiteral("usuarios"),
              {{QStringLiteral("id"), DatabaseSeeder::idSemeado(QStringLiteral("usuarios"), login)},
               {QStringLiteral("nome"), nome},
               {QStringLiteral("login"), login},
               {QStringLiteral("senha"), senha},
               {QStringLiteral("cargo"), nome},
               {QStringLiteral("ativo"), 1},
               {QStringLiteral("is_admin"), isAdmin},
               {QStringLiteral("permissoes_json"), perms},
               {QStringLiteral("version"), 1},
               {QStringLiteral("criado_em"), agora}});
  };
  user(QStringLiteral("Administrador"), QStringLiteral("admin"), 1, adminPerms, hashAdmin);
  user(QStringLiteral("Operador de Caixa"), QStringLiteral("operador"), 0, operadorPerms, hashOp);
}

void seedStates(DatabaseExecutor& db) {
  for (const LocalidadesEmbutidas::Estado& e : LocalidadesEmbutidas::estados()) {
    // sigla is unique, so a state listed twice ends as one row holding the later values.
    db.insert(QStringLiteral("estados"),
              {{QStringLiteral("sigla"), e.sigla},
               {QStringLiteral("nome"), e.nome},
               {QStringLiteral("codigo_ibge"), e.codigoIbge},
               {QStringLiteral("regiao"), e.regiao}},
              ConflictAlgorithm::Replace);
  }
}

// The inserts are queued and sent together by commit; without it no city is written. The table has
// no unique column besides its own id, so a city listed twice would give two rows.
void seedCities(DatabaseExecutor& db) {
  auto batch = db.batch();
  for (const LocalidadesEmbutidas::Cidade& c : LocalidadesEmbutidas::todasAsCidadesOrdenadas()) {
    batch->insert(QStringLiteral("cidades"), {{QStringLiteral("estado_sigla"), c.estadoSigla.toUpper()},
                                              {QStringLiteral("nome"), c.nome.trimmed()},
                                              {QStringLiteral("codigo_ibge"), QVariant()},
                                              {QStringLiteral("ddd"), QVariant()}});
  }
  batch->commit(true);
}

}  // namespace

// The version argument is ignored: the tables get the base layout whatever it is. whileDeriving
// may be empty; when given, it sees the tables and the other seeds but no seeded users yet.
void onCreate(DatabaseExecutor& db, int /*version*/, const QString& dbPath,
              const std::function<void(DatabaseExecutor&)>& whileDeriving) {
  // Named so that it lives until onCreate returns; an unnamed temporary would end with this
  // statement, before any table is made.
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("criação do arquivo"));
  const QString agora = SchemaSupport::agoraIsoUtc();
  SenhasDerivadas senhas = derivarSenhasIniciais(dbPath);
  // A referenced table comes ahead of those that refer to it, as categorias before produtos and
  // caixas before vendas. A table added to BaseSchemaDdl is created here only once its name is in
  // this list too.
  for (const char* name : {"categorias",
                           "produtos",
                           "product_images",
                           "produto_embalagens",
                           "formas_pagamento",
                           "usuarios",
                           "locais_conta",
                           "plano_contas",
                           "estados",
                           "cidades",
                           "clientes",
                           "fornecedores",
                           "dias_operacionais",
                           "caixas",
                           "movimentacoes_caixa",
                           "vendas",
                           "venda_itens",
                           "venda_pagamentos",
                           "movimentacoes_estoque",
                           "contas_pagar",
                           "contas_receber",
                           "livro_caixa",
                           "sync_outbox",
                           "sync_state",
                           "configuracoes"}) {
    createTable(db, QString::fromLatin1(name));
  }
  seedSettings(db);
  seedCategories(db, agora);
  seedPaymentMethods(db, agora);
  seedStates(db);
  seedCities(db);
  _criarTabelasModuloCompras(db, dbPath);
  if (dbPath.isEmpty()) GuardState::noteCreationWithoutPath();
  garantirEstruturaAuditoriaGlobal(db);
  // Calling an empty std::function throws, hence the test.
  if (whileDeriving) whileDeriving(db);
  // last, once the derivations are done; the audit columns reach an empty table
  seedUsers(db, agora, senhas);
}

}  // namespace DatabaseMigrations
