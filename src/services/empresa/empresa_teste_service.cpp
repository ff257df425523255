/*
 * Builds a ready-to-use demonstration company in a database that holds no real one.
 * prepararAmbiente first asks motivoEmpresaReal whether anything real is present, derives the
 * password hash, and then writes settings, company, administrator, customer, catalogue and payment
 * methods in one transaction. Most steps run through passo, which logs the detail and turns a
 * failure into an AppException that undoes the whole transaction. Later steps use the company id,
 * administrator id and category ids found by earlier ones, so their order matters. The result is
 * read back before it is returned.
 */
#include "services/empresa/empresa_teste_service.h"

#include "core/database/escopo_de_operacao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/migrations/database_migrations.h"
#include "core/security/password_security_service.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/outbox_port.h"

namespace {

// This name is also the mark by which isEmpresaDemonstracao finds a demonstration row. Changing it
// means that databases prepared with the previous name are no longer recognised.
const QString kRazaoDemo = QStringLiteral("Empresa Demonstração");
const QString kFantasiaDemo = QStringLiteral("Balcora Demonstração");
const QString kEmailDemo = QStringLiteral("demonstracao@balcora.com.br");
// Digits only, as written to the company row; the settings in step 3 carry the same number
// formatted, so the two must change together.
const QString kTelefoneDemo = QStringLiteral("91988887777");

// Stored as it stands in the administrator's permissoes_json, so it must remain valid JSON. A
// module or action left out of these lists is missing from the demonstration administrator's
// stored permissions.
const QString kPermissoesDemo = QStringLiteral(
    R"({"modulos":["pdv","dashboard","produtos","categorias","clientes","fornecedores","formas_pagamento","estoque","vendas","caixa","contas_pagar","contas_receber","plano_contas","locais_conta","livro_caixa","financeiro","relatorios","backup","configuracoes","usuarios"],"acoes":["ver","incluir","editar","excluir","desconto_pdv","cancelar_venda","abrir_fechar_caixa","sangria_suprimento","vender_fiado","abrir_gaveta"]})");

struct CategoriaDemo {
  const char* nome;
  const char* icone;
  const char* cor;
};
// The position of each entry matters: products refer to it by index, so inserting a category at
// the front would move every product to another one. New entries belong at the end.
const CategoriaDemo kCategoriasDemo[] = {{"Bebidas", "local_drink", "#0284C7"},
                                         {"Alimentos & Mercearia", "shopping_basket", "#16A34A"},
                                         {"Snacks & Doces", "cookie", "#D97706"},
                                         {"Geral", "category", "#64748B"}};

// Costs and prices are whole centavos: 600 and 950 mean R$ 6,00 and R$ 9,50. The category index
// must stay within kCategoriasDemo, because it is used unchecked to pick from the ids created
// there.
struct ProdutoDemo {
  const char* codigo;
  const char* barras;
  const char* descricao;
  int categoria;  // index into kCategoriasDemo
  qint64 custo;
  qint64 venda;
  double estoque;
  const char* unidade;
};
const ProdutoDemo kProdutosDemo[] = {
    {"1001", "7891000000014", "Refrigerante Cola 2L", 0, 600, 950, 50, "UN"},
    {"1002", "7891000000021", "Água Mineral sem Gás 500ml", 0, 120, 300, 100, "UN"},
    {"1003", "7891000000038", "Biscoito Recheado Chocolate 130g", 1, 250, 450, 40, "UN"},
    {"1004", "7891000000045", "Café Torrado Tradicional 250g", 1, 800, 1200, 30, "UN"},
    {"1005", "7891000000052", "Arroz Branco Tipo 1 5kg", 1, 2200, 2990, 25, "PAC"},
    {"1006", "7891000000069", "Feijão Carioca 1kg", 1, 550, 850, 35, "PAC"},
    {"1007", "7891000000076", "Chocolate ao Leite 90g", 1, 390, 650, 60, "UN"},
};

// Prefers the application's own message; for other exceptions what() is read as UTF-8 text.
QString erroTexto(const std::exception& e) {
  const auto* app = dynamic_cast<const AppException*>(&e);
  return app ? app->mensagem() : QString::fromUtf8(e.what());
}

// Tells a filled-in document from a blank or placeholder one, with or without punctuation:
// "00.000.000/0000-00" gives false, while a single digit from 1 to 9 anywhere gives true.
bool digitosNaoZero(const QString& t) {
  for (const QChar c : t)
    if (c.isDigit() && c != QLatin1Char('0')) return true;
  return false;
}

// A query that yields no value counts as 0, so the "already has rows" guards below read it as
// empty.
qint64 contar(DatabaseExecutor& db, const QString& sql) { return db.firstIntValue(sql).value_or(0); }

// armazemId stays empty when the branch has no active warehouse; the opening stock entry is then
// registered with the branch alone.
struct LocalEstoqueDemo {
  QString filialId;
  std::optional<QString> armazemId;
};

// Where a head-office sale takes its goods from: the head office's default active
// warehouse, else any active one of it (as the sale finds it).
LocalEstoqueDemo localEstoqueDemo(DatabaseExecutor& db) {
  // The fixed branch id is only the fallback for a database without a head-office row. With
  // several such rows, the oldest one not deleted is taken.
  LocalEstoqueDemo l{QStringLiteral("filial-matriz"), std::nullopt};
  const DbRows f = db.rawQuery(
      QStringLiteral("SELECT id FROM filiais WHERE is_matriz = 1 AND deletado_em IS NULL ORDER BY criado_em LIMIT 1"));
  if (!f.isEmpty()) l.filialId = f.first().value(QStringLiteral("id")).toString();
  // The first pass asks for the default warehouse and the second drops that condition. The break
  // keeps the second pass from replacing a default that was found.
  for (const char* filtro : {" AND is_padrao = 1", ""}) {
    const DbRows a = db.rawQuery(QStringLiteral("SELECT id FROM armazens WHERE filial_id = ? AND ativo = 1 AND "
                                                "deletado_em IS NULL%1 LIMIT 1")
                                     .arg(QString::fromLatin1(filtro)),
                                 {l.filialId});
    if (!a.isEmpty()) {
      l.armazemId = a.first().value(QStringLiteral("id")).toString();
      break;
    }
  }
  return l;
}

// A step of the set-up: its failure fails the whole set-up, which then leaves nothing written (a
// demonstration without its administrator, customer or payment methods is no demonstration).
template <typename F>
void passo(DatabaseTransaction& tx, const QString& prefixo, F&& trabalho) {
  // The nested transaction confines the step's own writes, but the exception thrown below leaves
  // the outer transaction as well, which is what makes "Nada foi gravado" true. Catching it
  // between here and db->transaction would let a partial demonstration be committed.
  try {
    tx.nested([&](DatabaseTransaction& n) { trabalho(n); });
  } catch (const std::exception& e) {
    EmpresaTesteService::log(prefixo + erroTexto(e));
    // "[4.1/9] Falha na sincronização da empresa: " -> the step and what failed, the detail in the log
    const QString numero = prefixo.section(QLatin1Char(']'), 0, 0).mid(1);
    // For the example above, numero is "4.1/9" and oQue ends as "falha na sincronização da
    // empresa" in the message. Every prefix given to passo therefore needs the "[step] text: "
    // shape.
    QString oQue = prefixo.section(QLatin1Char(']'), 1).trimmed();
    if (oQue.endsWith(QLatin1Char(':'))) oQue.chop(1);
    throw AppException(QStringLiteral("A preparação do ambiente de teste falhou no passo %1 (%2). Nada foi gravado.")
                           .arg(numero, oQue.toLower()));
  }
}

}  // namespace

QString EmpresaTesteService::caminhoLog() {
  return QDir(AppStorageService::instance().getLogsDirPath()).filePath(QStringLiteral("empresa_teste.log"));
}

// Writes to the general log first and then appends to the set-up's own file, creating the folder
// if needed. A file that cannot be opened is skipped silently and exceptions are swallowed, so
// logging does not stop the set-up. The lines lie outside the database, so they remain after a
// rollback and show how far a failed run got.
void EmpresaTesteService::log(const QString& mensagem) {
  const QString linha = QStringLiteral("[") + QDateTime::currentDateTime().toString(Qt::ISODateWithMs) +
                        QStringLiteral("] [EmpresaTesteService] ") + mensagem;
  Log::info(linha);
  try {
    const QString caminho = caminhoLog();
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    if (f.open(QIODevice::Append | QIODevice::WriteOnly)) f.write((linha + QStringLiteral("\r\n")).toUtf8());
  } catch (const std::exception&) {
  }
}

// Gives the password saved in the settings, trimmed. A missing key, a blank value or a failed read
// all lead to kSenhaPadrao, so the caller always gets a password to hash and no exception from the
// query.
QString EmpresaTesteService::senhaDemonstracao(DatabaseExecutor& db) {
  try {
    const DbRows r = db.rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ?"), {kChaveSenha});
    if (!r.isEmpty()) {
      // saved through the settings it is kept protected, as every key naming a password
      const QString v =
          ConfiguracaoRepository::fromStored(kChaveSenha, r.first().value(QStringLiteral("valor")).toString())
              .trimmed();
      if (!v.isEmpty()) return v;
    }
  } catch (const std::exception&) {
  }
  return kSenhaPadrao;
}

// The name alone is not enough: a company called the same but showing any sign of a real one is
// refused before the name is looked up.
bool EmpresaTesteService::isEmpresaDemonstracao(DatabaseExecutor& db) {
  if (!motivoEmpresaReal(db).isEmpty()) return false;
  return db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM empresa WHERE razao_social = ?"), {kRazaoDemo})
             .value_or(0) > 0;
}

// Looks for three signs in turn: a company row with a real document, such a document in the
// settings, and finished sales. The first one found is returned as a phrase that prepararAmbiente
// places after a colon in its message, hence the lower case; an empty string means none was found.
// It takes any executor, so the same test works on the database and inside a transaction.
QString EmpresaTesteService::motivoEmpresaReal(DatabaseExecutor& db) {
  // The company and sales tables are tested for existence first, so a database without them counts
  // as having no such sign. The settings table has no such test and must exist.
  if (db.hasTable(QStringLiteral("empresa"))) {
    for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT cnpj FROM empresa"))) {
      if (digitosNaoZero(r.value(QStringLiteral("cnpj")).toString()))
        return QStringLiteral("já existe uma empresa cadastrada neste banco de dados");
    }
  }
  const DbRows cfg =
      db.rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ?"), {QStringLiteral("cnpj_cpf")});
  if (!cfg.isEmpty() && digitosNaoZero(cfg.first().value(QStringLiteral("valor")).toString()))
    return QStringLiteral("as configurações já pertencem a uma empresa com CNPJ/CPF");
  if (db.hasTable(QStringLiteral("vendas")) &&
      contar(db, QStringLiteral("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'")) > 0)
    return QStringLiteral("este banco de dados já tem vendas finalizadas");
  return {};
}

// Can be run again on a demonstration: the company, settings and administrator are rewritten,
// while the customer, categories, products and payment methods are created only where none exist.
// Throws AppException on refusal or failure, with the transaction undone.
EmpresaTesteService::Resultado EmpresaTesteService::prepararAmbiente(std::shared_ptr<Database> db) {
  // Held in a local for the whole function, so the scope is in place for the checks, the
  // transaction and the final read.
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("empresa de demonstração"));
  const QString linha(64, QLatin1Char('='));
  log(linha);
  log(QStringLiteral("INICIANDO PREPARAÇÃO DO AMBIENTE DE TESTE (DEMONSTRAÇÃO 1-CLIQUE)"));
  log(linha);
  try {
    log(QStringLiteral("[1/9] Conectando ao banco de dados..."));
    if (!db) db = DatabaseHelper::instance().database();
    // Taken once, in UTC, so that all rows stamped by this run carry the same time.
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    log(QStringLiteral("[1/9] Conexão com banco obtida com sucesso."));

    // This early check refuses before the costly hash and before a transaction is opened; the one
    // inside the transaction is what guards the writes.
    const QString motivo = motivoEmpresaReal(*db);
    if (!motivo.isEmpty()) {
      throw AppException(QStringLiteral("O modo demonstração só pode ser ativado em um banco sem empresa real: ") +
                         motivo + QStringLiteral(". Nada foi alterado."));
    }
    // slow derivation: made before the transaction holds the database
    const QString hash = PasswordSecurityService::instance().hashPassword(senhaDemonstracao(*db));

    // Declared outside the transaction because the ids set inside it are needed for the read-back
    // after the commit.
    Resultado out;
    db->transaction([&](DatabaseTransaction& tx) {
      // asked again inside the write: another terminal may have registered a company meanwhile
      const QString motivoAgora = motivoEmpresaReal(tx);
      if (!motivoAgora.isEmpty()) {
        throw AppException(QStringLiteral("O modo demonstração só pode ser ativado em um banco sem empresa real: ") +
                           motivoAgora + QStringLiteral(". Nada foi alterado."));
      }
      log(QStringLiteral("[2/9] Identificando ou provisionando ID da Empresa Principal..."));
      const DbRows empresas = tx.rawQuery(QStringLiteral("SELECT id FROM empresa LIMIT 1"));
      const bool temEmpresa = !empresas.isEmpty();
      QString empresaId = temEmpresa ? empresas.first().value(QStringLiteral("id")).toString() : QString();
      // An existing row keeps its id, and an empty table gets the default one. This id then goes
      // into the settings, sync_state, the fiscal configuration and the administrator's row, which
      // ties them to the same company.
      if (empresaId.isEmpty()) empresaId = EmpresaRepository::kIdPadrao;
      out.empresaId = empresaId;
      log(QStringLiteral("[2/9] ID da Empresa Principal determinado: ") + empresaId);

      log(QStringLiteral("[3/9] Gravando configurações da Empresa Teste..."));
      // The document here and in the company row must hold no digit other than zero. With any
      // other digit motivoEmpresaReal would take the demonstration for a registered company, so
      // the final check would fail and a second run would be refused.
      const QList<QPair<QString, QString>> configs = {
          {QStringLiteral("razao_social"), kRazaoDemo},
          {QStringLiteral("nome_fantasia"), kFantasiaDemo},
          {QStringLiteral("nome_estabelecimento"), kFantasiaDemo},
          {QStringLiteral("cnpj_cpf"), QStringLiteral("00.000.000/0000-00")},
          {QStringLiteral("inscricao_estadual"), QStringLiteral("ISENTO")},
          {QStringLiteral("email"), kEmailDemo},
          {QStringLiteral("telefone"), QStringLiteral("(91) 98888-7777")},
          {QStringLiteral("cep"), QStringLiteral("66000-000")},
          {QStringLiteral("logradouro"), QStringLiteral("Avenida Brasil")},
          {QStringLiteral("numero"), QStringLiteral("100")},
          {QStringLiteral("bairro"), QStringLiteral("Centro")},
          {QStringLiteral("cidade"), QStringLiteral("Belém")},
          {QStringLiteral("uf"), QStringLiteral("PA")},
          {QStringLiteral("codigo_uf_ibge"), QStringLiteral("15")},
          {QStringLiteral("codigo_municipio_ibge"), QStringLiteral("1501402")},
          {QStringLiteral("regime_tributario"), QStringLiteral("Simples Nacional")},
          {QStringLiteral("crt"), QStringLiteral("1")},
          {QStringLiteral("tipo_estabelecimento"), QStringLiteral("Comércio em Geral")},
          {QStringLiteral("cor_tema"), QStringLiteral("Azul Clássico")},
          {QStringLiteral("saas_tenant_id"), empresaId},
          {QStringLiteral("initial_sync_completed"), QStringLiteral("1")},
          {QStringLiteral("logo_path"), QString()}};
      QVariantMap mapa;
      for (const auto& [chave, valor] : configs) {
        // The table receives the value in its stored form, while mapa keeps the plain text that
        // the company rebuild of step 4.1 reads. Replace lets a repeated run overwrite the earlier
        // values.
        tx.insert(QStringLiteral("configuracoes"),
                  {{QStringLiteral("chave"), chave},
                   {QStringLiteral("valor"), ConfiguracaoRepository::toStored(chave, valor)}},
                  ConflictAlgorithm::Replace);
        mapa.insert(chave, valor);
      }
      // Removes tokens and logo paths a previous configuration may have left, including the
      // logo_path row inserted just above. The number of placeholders must match the number of
      // keys listed.
      passo(tx, QStringLiteral("[3/9] Falha ao limpar chaves anteriores: "), [](DatabaseTransaction& n) {
        n.rawDelete(QStringLiteral("DELETE FROM configuracoes WHERE chave IN (?, ?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("saas_terminal_token"), QStringLiteral("saas_api_token"),
                     QStringLiteral("terminal_token"), QStringLiteral("empresa_token"), QStringLiteral("logo_path"),
                     QStringLiteral("app_logo_path"), QStringLiteral("empresa_logo")});
      });
      // Keeps the map in line with the table, where this key has just been deleted, before it is
      // handed to the rebuild.
      mapa.remove(QStringLiteral("logo_path"));
      log(QStringLiteral("[3/9] Configurações gravadas com sucesso."));

      log(QStringLiteral("[4/9] Gravando tabela empresa..."));
      // Same identity as the settings, but with document, postal code and phone as bare digits.
      // The null logo_path clears a logo the row may have had.
      QVariantMap empresa{{QStringLiteral("cnpj"), QStringLiteral("00000000000000")},
                          {QStringLiteral("razao_social"), kRazaoDemo},
                          {QStringLiteral("nome_fantasia"), kFantasiaDemo},
                          {QStringLiteral("uf"), QStringLiteral("PA")},
                          {QStringLiteral("codigo_uf_ibge"), QStringLiteral("15")},
                          {QStringLiteral("cidade"), QStringLiteral("Belém")},
                          {QStringLiteral("codigo_municipio_ibge"), QStringLiteral("1501402")},
                          {QStringLiteral("regime_tributario"), QStringLiteral("Simples Nacional")},
                          {QStringLiteral("email"), kEmailDemo},
                          {QStringLiteral("telefone"), kTelefoneDemo},
                          {QStringLiteral("logradouro"), QStringLiteral("Avenida Brasil")},
                          {QStringLiteral("numero"), QStringLiteral("100")},
                          {QStringLiteral("bairro"), QStringLiteral("Centro")},
                          {QStringLiteral("cep"), QStringLiteral("66000000")},
                          {QStringLiteral("crt"), QStringLiteral("1")},
                          {QStringLiteral("logo_path"), QVariant()},
                          {QStringLiteral("ativo"), 1},
                          {QStringLiteral("atualizado_em"), agora}};
      // An update touches only the columns in the map, so the row keeps its id and its creation
      // date. Those two are added only for a new row.
      if (temEmpresa) {
        tx.update(QStringLiteral("empresa"), empresa, QStringLiteral("id = ?"), {empresaId});
      } else {
        empresa.insert(QStringLiteral("id"), empresaId);
        empresa.insert(QStringLiteral("criado_em"), agora);
        tx.insert(QStringLiteral("empresa"), empresa, ConflictAlgorithm::Replace);
      }
      log(QStringLiteral("[4/9] Registro da tabela empresa gravado com sucesso."));
      log(QStringLiteral("[4.1/9] Sincronizando EmpresaRepository..."));
      // The rebuild receives &n so that its writes belong to this step and are undone with it. It
      // comes after the company row is written, so the row already exists when the rebuild runs.
      passo(tx, QStringLiteral("[4.1/9] Falha na sincronização da empresa: "),
            [&](DatabaseTransaction& n) { EmpresaRepository(db).sincronizarDeConfiguracoes(mapa, &n); });
      log(QStringLiteral("[4.2/9] Registrando sync_state..."));
      // Fixed branch, installation and terminal identifiers stand in for those of a real
      // registration, and the first synchronisation is marked as done, matching the setting
      // written in step 3.
      passo(tx, QStringLiteral("[4.2/9] Falha ao registrar sync_state: "), [&](DatabaseTransaction& n) {
        n.insert(QStringLiteral("sync_state"),
                 {{QStringLiteral("empresa_id"), empresaId},
                  {QStringLiteral("filial_id"), QStringLiteral("STORE-001")},
                  {QStringLiteral("installation_id"), QStringLiteral("LOCAL-INST")},
                  {QStringLiteral("terminal_id"), QStringLiteral("TERM-001")},
                  {QStringLiteral("initial_sync_completed"), 1},
                  {QStringLiteral("last_sync_at"), agora}},
                 ConflictAlgorithm::Replace);
      });

      // demonstration data without a certificate cannot make an NFC-e: its sales end with the
      // non-fiscal receipt, and nothing at the counter calls that a failure
      log(QStringLiteral("[4.3/9] Demonstração sem emissão fiscal (sem certificado)..."));
      passo(tx, QStringLiteral("[4.3/9] Falha ao desligar a NFC-e da demonstração: "), [&](DatabaseTransaction& n) {
        const FiscalConfigRepository fiscal(n);
        // Reads the existing configuration, or a default one, and changes a single flag, so a
        // configuration already stored keeps its other values. The repository is built on n, which
        // puts the read and the write in the same transaction.
        EmpresaFiscalConfigModel config = fiscal.obterOuCriarPadrao(empresaId);
        config.emitirNfce = false;
        fiscal.salvar(config);
      });

      log(QStringLiteral("[5/9] Provisionando credencial de administrador (admin)..."));
      // Ignoring case and outer spaces also finds logins such as " Admin". Deleted users are not
      // filtered out, so an earlier administrator can be reused, and the oldest comes first.
      const DbRows admins = tx.rawQuery(
          QStringLiteral("SELECT id, empresa_id FROM usuarios WHERE LOWER(TRIM(login)) = 'admin' ORDER BY criado_em"));
      log(QStringLiteral("[5/9] Usuários com login admin encontrados: %1").arg(admins.size()));
      // Shared by the update and the insert below. The plain senha column is emptied, so the row
      // keeps only the hash of the password.
      const QVariantMap colunasAdmin{{QStringLiteral("nome"), QStringLiteral("Administrador (Teste)")},
                                     {QStringLiteral("login"), kLogin},
                                     {QStringLiteral("senha"), QString()},
                                     {QStringLiteral("password_hash"), hash},
                                     {QStringLiteral("cargo"), QStringLiteral("Administrador")},
                                     {QStringLiteral("ativo"), 1},
                                     {QStringLiteral("is_admin"), 1},
                                     {QStringLiteral("empresa_id"), empresaId},
                                     {QStringLiteral("permissoes_json"), kPermissoesDemo}};
      QString adminId;
      if (!admins.isEmpty()) {
        // The oldest login is the starting choice, but the first one of this company takes
        // precedence. With A of another company, created first, and B of this one, B becomes the
        // administrator and A is renamed below.
        DbRow escolhido = admins.first();
        for (const DbRow& r : admins) {
          if (r.value(QStringLiteral("empresa_id")).toString() == empresaId) {
            escolhido = r;
            break;
          }
        }
        adminId = escolhido.value(QStringLiteral("id")).toString();
        if (adminId.isEmpty()) adminId = QStringLiteral("usuario-admin");
        // the other "admin" logins step aside before the administrator takes the name
        for (const DbRow& r : admins) {
          const QString id = r.value(QStringLiteral("id")).toString();
          if (id.isEmpty() || id == adminId) continue;
          // The row is kept under another login, inactive and marked as deleted. An id starting
          // with "0190ab12" becomes "admin_legado_0190ab12".
          passo(tx, QStringLiteral("[5/9] Falha ao renomear login duplicado %1: ").arg(id),
                [&](DatabaseTransaction& n) {
                  n.update(QStringLiteral("usuarios"),
                           {{QStringLiteral("login"), QStringLiteral("admin_legado_") + id.left(8)},
                            {QStringLiteral("ativo"), 0},
                            {QStringLiteral("deletado_em"), agora}},
                           QStringLiteral("id = ?"), {id});
                });
        }
        QVariantMap v = colunasAdmin;
        v.insert(QStringLiteral("atualizado_em"), agora);
        // A null here brings back a chosen user that had been deleted; without it the
        // administrator would be active and still marked as deleted.
        v.insert(QStringLiteral("deletado_em"), QVariant());
        tx.update(QStringLiteral("usuarios"), v, QStringLiteral("id = ?"), {adminId});
      } else {
        // Reached only when no login matched. Replace also covers a row that already has this
        // fixed id under another login.
        adminId = QStringLiteral("usuario-admin");
        QVariantMap v = colunasAdmin;
        v.insert(QStringLiteral("id"), adminId);
        v.insert(QStringLiteral("criado_em"), agora);
        v.insert(QStringLiteral("atualizado_em"), agora);
        tx.insert(QStringLiteral("usuarios"), v, ConflictAlgorithm::Replace);
      }
      out.adminId = adminId;
      // The profile is ensured before the next step, which links the administrator to role-admin.
      // That link uses Ignore, so a repeated run leaves an existing one alone.
      passo(tx, QStringLiteral("[5/9] Falha em roles: "),
            [&](DatabaseTransaction& n) { DatabaseMigrations::garantirPerfilAdministrador(n, agora); });
      passo(tx, QStringLiteral("[5/9] Falha em user_roles: "), [&](DatabaseTransaction& n) {
        n.insert(QStringLiteral("user_roles"),
                 {{QStringLiteral("user_id"), adminId}, {QStringLiteral("role_id"), QStringLiteral("role-admin")}},
                 ConflictAlgorithm::Ignore);
      });
      // Leaves the chosen administrator as the one user who can be active after the set-up. The
      // other rows stay in the table, and a repeated run also deactivates users added since the
      // last one.
      passo(tx, QStringLiteral("[5/9] Falha ao inativar outros usuários: "), [&](DatabaseTransaction& n) {
        n.rawUpdate(QStringLiteral("UPDATE usuarios SET ativo = 0 WHERE id <> ?"), {adminId});
      });
      log(QStringLiteral("[5/9] Usuário admin configurado com sucesso (ID: ") + adminId + QStringLiteral(")."));

      log(QStringLiteral("[6/9] Verificando cliente consumidor final padrão..."));
      passo(tx, QStringLiteral("[6/9] Falha ao verificar cliente padrão: "), [&](DatabaseTransaction& n) {
        // This return ends only the lambda of this step: an existing default customer is left
        // untouched and the set-up goes on. The guards of the catalogue and payment steps work the
        // same way.
        if (contar(n, QStringLiteral("SELECT COUNT(*) AS c FROM clientes WHERE is_padrao = 1")) > 0) return;
        const QString id = QString::fromLatin1(DatabaseSeeder::kClientePadraoId);
        n.insert(QStringLiteral("clientes"),
                 {{QStringLiteral("id"), id},
                  {QStringLiteral("sync_id"), id},
                  {QStringLiteral("nome"), QStringLiteral("Consumidor Final")},
                  {QStringLiteral("is_padrao"), 1},
                  {QStringLiteral("tipo_pessoa"), QStringLiteral("PF")},
                  {QStringLiteral("indicador_ie"), QStringLiteral("9")},
                  {QStringLiteral("limite_credito_centavos"), 0},
                  {QStringLiteral("saldo_devedor_centavos"), 0},
                  {QStringLiteral("ativo"), 1},
                  {QStringLiteral("version"), 1},
                  {QStringLiteral("criado_em"), agora},
                  {QStringLiteral("atualizado_em"), agora}},
                 ConflictAlgorithm::Replace);
      });

      log(QStringLiteral("[7/9] Verificando catálogo de categorias e produtos..."));
      // Filled only if the step below creates the categories. When the database already has some,
      // it stays empty and the products are created without a category, since the indexes refer to
      // the demonstration list alone.
      QStringList idsCategorias;
      passo(tx, QStringLiteral("[7/9] Falha ao criar categorias: "), [&](DatabaseTransaction& n) {
        if (contar(n, QStringLiteral("SELECT COUNT(*) AS c FROM categorias WHERE deletado_em IS NULL")) > 0) return;
        QStringList ids;
        for (const CategoriaDemo& c : kCategoriasDemo) {
          const QString id = UuidUtil::v7();
          n.insert(QStringLiteral("categorias"),
                   {{QStringLiteral("id"), id},
                    {QStringLiteral("sync_id"), id},
                    {QStringLiteral("nome"), QString::fromUtf8(c.nome)},
                    {QStringLiteral("icone"), QString::fromUtf8(c.icone)},
                    {QStringLiteral("cor_hex"), QString::fromUtf8(c.cor)},
                    {QStringLiteral("ativo"), 1},
                    {QStringLiteral("version"), 1},
                    {QStringLiteral("criado_em"), agora},
                    {QStringLiteral("atualizado_em"), agora}},
                   ConflictAlgorithm::Replace);
          // Ids are added in the order of kCategoriasDemo, which is what lets a product's index
          // select its category.
          ids.append(id);
        }
        idsCategorias = ids;
      });
      passo(tx, QStringLiteral("[7/9] Falha ao criar produtos padrão: "), [&](DatabaseTransaction& n) {
        // A single product not marked as deleted is enough to skip the whole list, so
        // demonstration goods are not mixed into a catalogue already in use.
        if (contar(n, QStringLiteral("SELECT COUNT(*) AS c FROM produtos WHERE deletado_em IS NULL")) > 0) return;
        const LocalEstoqueDemo local = localEstoqueDemo(n);
        // the demonstration installation sends nothing to a server: its catalogue is not queued
        OutboxNulo semEnvio;
        for (const ProdutoDemo& p : kProdutosDemo) {
          const QString id = UuidUtil::v7();
          // The product starts at zero stock and the entry below brings in the quantity: item 1001
          // goes from 0 to 50. Writing 50 here as well would count it twice.
          n.insert(QStringLiteral("produtos"),
                   {{QStringLiteral("id"), id},
                    {QStringLiteral("sync_id"), id},
                    {QStringLiteral("codigo_interno"), QString::fromUtf8(p.codigo)},
                    {QStringLiteral("codigo_barras"), QString::fromUtf8(p.barras)},
                    {QStringLiteral("descricao"), QString::fromUtf8(p.descricao)},
                    {QStringLiteral("categoria_id"),
                     idsCategorias.isEmpty() ? QVariant() : QVariant(idsCategorias.at(p.categoria))},
                    {QStringLiteral("preco_custo_centavos"), p.custo},
                    {QStringLiteral("preco_venda_centavos"), p.venda},
                    {QStringLiteral("estoque"), 0.0},
                    {QStringLiteral("estoque_minimo"), 5.0},
                    {QStringLiteral("unidade"), QString::fromUtf8(p.unidade)},
                    {QStringLiteral("tipo_produto"), QStringLiteral("MERCADORIA")},
                    {QStringLiteral("ativo"), 1},
                    {QStringLiteral("version"), 1},
                    {QStringLiteral("criado_em"), agora},
                    {QStringLiteral("atualizado_em"), agora}},
                   ConflictAlgorithm::Replace);
          // the opening stock through the stock ledger, so the warehouse and the product agree
          MovimentacaoEstoqueModel entrada;
          entrada.produtoId = id;
          entrada.tipo = TipoMovimentacaoEstoque::ENTRADA;
          entrada.quantidade = p.estoque;
          entrada.motivo = QStringLiteral("Estoque inicial de demonstração");
          entrada.filialId = local.filialId;
          entrada.armazemId = local.armazemId;
          // Registered on n, so a failed entry also undoes the products inserted before it in this
          // step. The branch and warehouse were looked up once, before the loop, and are the same
          // for every item.
          MovimentacaoEstoqueRepository::registrar(n, semEnvio, entrada, agora);
        }
      });

      log(QStringLiteral("[8/9] Verificando formas de pagamento padrão..."));
      passo(tx, QStringLiteral("[8/9] Falha ao criar formas de pagamento: "), [&](DatabaseTransaction& n) {
        if (contar(n, QStringLiteral("SELECT COUNT(*) AS c FROM formas_pagamento WHERE deletado_em IS NULL")) > 0)
          return;
        for (QVariantMap linhaForma : DatabaseSeeder::formasPagamentoPadrao(agora)) {
          linhaForma.insert(QStringLiteral("atualizado_em"), agora);
          // The row is first tried with all its columns, in a nested transaction of its own so
          // that a failure undoes only this attempt. The second try drops three optional columns,
          // for a table that does not accept them; if it fails too, the exception reaches passo
          // and ends the set-up. linhaForma is a copy, so the next payment method starts with its
          // columns complete.
          try {
            n.nested([&](DatabaseTransaction& m) {
              m.insert(QStringLiteral("formas_pagamento"), linhaForma, ConflictAlgorithm::Replace);
            });
          } catch (const std::exception&) {
            linhaForma.remove(QStringLiteral("atalho_teclado"));
            linhaForma.remove(QStringLiteral("dias_recebimento"));
            linhaForma.remove(QStringLiteral("codigo_fiscal_sefaz"));
            n.insert(QStringLiteral("formas_pagamento"), linhaForma, ConflictAlgorithm::Replace);
          }
        }
      });
    });
    // what the login offers is read back from the database: the company and its administrator
    if (!isEmpresaDemonstracao(*db) ||
        db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM usuarios WHERE id = ? AND ativo = 1"), {out.adminId})
                .value_or(0) != 1)
      throw AppException(QStringLiteral("O ambiente de teste não foi encontrado no banco depois de gravado."));
    log(QStringLiteral("[9/9] Atualizando estado dos providers em memória..."));
    log(QStringLiteral("Provisionamento concluído com êxito!"));
    return out;
  } catch (const std::exception& e) {
    log(QStringLiteral("[ERRO CRÍTICO] Falha ao iniciar ambiente de teste: ") + erroTexto(e));
    // The bare throw passes an AppException on unchanged, and anything else is wrapped in one, so
    // callers have a single type to handle for standard exceptions. The transaction has already
    // ended by the time this runs.
    if (dynamic_cast<const AppException*>(&e)) throw;
    throw AppException(erroTexto(e));
  }
}
