#include "core/database/database_helper.h"

#include "core/database/escopo_de_operacao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>

#include "core/audit/audit_context.h"
#include "core/database/company_tables.h"
#include "core/database/database_seeder.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/initial_password.h"
#include "core/database/nova_empresa_limpeza.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_pendencias.h"
#include "core/database/usuarios_do_primeiro_inicio.h"
#include "core/security/password_security_service.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"

namespace {

const QString kPermissoesAdmin = QStringLiteral(
    R"({"modulos":["pdv","dashboard","produtos","categorias","clientes","fornecedores","formas_pagamento","estoque","vendas","caixa","contas_pagar","contas_receber","plano_contas","locais_conta","livro_caixa","financeiro","relatorios","backup","configuracoes","usuarios"],"acoes":["ver","incluir","editar","excluir","desconto_pdv","cancelar_venda","abrir_fechar_caixa","sangria_suprimento","vender_fiado","abrir_gaveta"]})");

QString textoDoErro(const std::exception& e) {
  const auto* app = dynamic_cast<const AppException*>(&e);
  return app ? app->mensagem() : QString::fromUtf8(e.what());
}

// The tables the database has, read before the transaction: on PostgreSQL a failed
// statement leaves the whole transaction unusable, so no error may stand for "missing".
QSet<QString> tabelasExistentes(Database& db) {
  const auto* servidor = dynamic_cast<ServerDatabaseProxy*>(&db);
  const QString sql = servidor ? servidor->connection().dialect().getListTablesQuery()
                               : DatabaseDialect::forType(DatabaseType::sqlite).getListTablesQuery();
  QSet<QString> out;
  for (const DbRow& row : db.rawQuery(sql)) out.insert(row.value(QStringLiteral("name")).toString().toLower());
  return out;
}

// Runs one step of the wipe; a failure leaves the engine's text in the log and reaches the
// caller in Portuguese, naming what could not be done.
template <typename F>
void etapa(const QString& oQue, F&& trabalho) {
  try {
    trabalho();
  } catch (const std::exception& e) {
    Log::error(
        QStringLiteral("[DatabaseHelper] Falha ao limpar dados para nova empresa (%1): %2").arg(oQue, textoDoErro(e)));
    throw AppException(
        QStringLiteral("Não foi possível limpar os dados da empresa anterior (%1). Nenhum dado foi apagado.")
            .arg(oQue));
  }
}

// The picture files the product image rows name (main and thumbnail), read inside the wipe.
QStringList imagensDeProdutos(DatabaseExecutor& tx, const QSet<QString>& existentes) {
  QStringList out;
  if (!existentes.contains(QStringLiteral("product_images"))) return out;
  for (const DbRow& r : tx.rawQuery(QStringLiteral("SELECT relative_path, thumb_relative_path FROM product_images"))) {
    for (const QString& coluna : {QStringLiteral("relative_path"), QStringLiteral("thumb_relative_path")}) {
      const QString rel = r.value(coluna).toString().trimmed();
      if (!rel.isEmpty()) out << rel;
    }
  }
  return out;
}

// Removes them from the products' pictures folder; a name that leads out of it is ignored.
void removerImagensDeProdutos(const QStringList& relativos) {
  if (relativos.isEmpty()) return;
  try {
    const QString pasta =
        QDir::cleanPath(AppStorageService::getProductsImagesDirPath(AppStorageService::instance().getBaseDirPath()));
    const QString prefixo = QStringLiteral("products/");
    for (const QString& rel : relativos) {
      const QString dentro = rel.startsWith(prefixo) ? rel.mid(prefixo.size()) : rel;
      const QString caminho = QDir::cleanPath(QDir(pasta).filePath(dentro));
      if (!caminho.startsWith(pasta + QLatin1Char('/'))) continue;
      if (QFile::exists(caminho) && !QFile::remove(caminho))
        Log::warn(QStringLiteral("[DatabaseHelper] Imagem da empresa anterior não removida: ") + caminho);
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[DatabaseHelper] Imagens da empresa anterior não removidas: ") + textoDoErro(e));
  }
}

// Audit rows outlive the company they recorded, each under its company. Rows written
// before every row carried one: those of a user of this database take the user's company;
// the rest (system events, users of earlier companies) belong to no company anyone can
// name, hold customers' names and documents, and go with the company that leaves.
struct AuditoriaDaLimpeza {
  bool comEmpresa = false;          // audit_logs has empresa_id
  bool usuariosComEmpresa = false;  // and usuarios too, with the id audit rows name
};

bool temColuna(Database& db, const QString& tabela, const QString& coluna) {
  for (const DbRow& c : db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(tabela)))
    if (c.value(QStringLiteral("name")).toString().compare(coluna, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Read before the transaction, as the tables are.
AuditoriaDaLimpeza lerAuditoriaDaLimpeza(Database& db, const QSet<QString>& existentes) {
  AuditoriaDaLimpeza a;
  if (!existentes.contains(QStringLiteral("audit_logs"))) return a;
  a.comEmpresa = temColuna(db, QStringLiteral("audit_logs"), QStringLiteral("empresa_id"));
  a.usuariosComEmpresa = a.comEmpresa && existentes.contains(QStringLiteral("usuarios")) &&
                         temColuna(db, QStringLiteral("usuarios"), QStringLiteral("empresa_id")) &&
                         temColuna(db, QStringLiteral("audit_logs"), QStringLiteral("usuario_id"));
  return a;
}

void separarAuditoriaSemEmpresa(DatabaseExecutor& tx, const AuditoriaDaLimpeza& a) {
  if (!a.comEmpresa) return;
  if (a.usuariosComEmpresa) {
    tx.rawUpdate(QStringLiteral(
        "UPDATE audit_logs SET empresa_id = (SELECT u.empresa_id FROM usuarios u WHERE u.id = audit_logs.usuario_id) "
        "WHERE (empresa_id IS NULL OR empresa_id = '') AND usuario_id IN "
        "(SELECT id FROM usuarios WHERE empresa_id IS NOT NULL AND empresa_id <> '')"));
  }
  tx.rawUpdate(QStringLiteral("DELETE FROM audit_logs WHERE empresa_id IS NULL OR empresa_id = ''"));
}

}  // namespace

namespace NovaEmpresaLimpeza {

void limpar(const PasseDosDados& passe, Database& db, const QVariantMap& configuracoes, const QString& senhaAdminHash,
            bool descartarNaoEnviados, const PassosNovaEmpresa& passosNovaEmpresa) {
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("dados para nova empresa"));
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  QStringList tabelas;
  QSet<QString> existentes;
  bool temEmpresa = false;
  bool temUsuarios = false;
  AuditoriaDaLimpeza auditoria;
  etapa(QStringLiteral("leitura das tabelas"), [&] {
    existentes = tabelasExistentes(db);
    for (const QString& tabela : CompanyTables::tabelasDaEmpresa()) {
      if (existentes.contains(tabela.toLower())) tabelas.append(tabela);
    }
    temEmpresa = existentes.contains(QStringLiteral("empresa"));
    temUsuarios = tabelas.contains(QStringLiteral("usuarios"));
    auditoria = lerAuditoriaDaLimpeza(db, existentes);
  });

  QStringList imagens;
  // only SQLite knows this PRAGMA, and only outside a transaction; the servers ignore it
  db.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
  try {
    db.transaction([&](DatabaseTransaction& tx) {
      // changes the server never acknowledged (outbox and dead letters) go only with the
      // caller's permission; counted inside the wipe's own transaction
      const qint64 naoEnviadas = SyncPendencias::contarNaoEnviadas(tx, existentes);
      if (naoEnviadas > 0 && !descartarNaoEnviados)
        throw AppException(SyncPendencias::mensagemTrocaRecusada(naoEnviadas));
      imagens = imagensDeProdutos(tx, existentes);
      etapa(QStringLiteral("auditoria sem empresa"), [&] { separarAuditoriaSemEmpresa(tx, auditoria); });
      for (const QString& tabela : tabelas) {
        etapa(QStringLiteral("tabela %1").arg(tabela), [&] { tx.remove(tabela); });
      }
      QVariantMap valores = configuracoes;
      valores.insert(QStringLiteral("last_server_cursor"), QStringLiteral("0"));
      etapa(QStringLiteral("configurações"), [&] {
        for (auto it = valores.constBegin(); it != valores.constEnd(); ++it) {
          tx.insert(QStringLiteral("configuracoes"),
                    {{QStringLiteral("chave"), it.key()}, {QStringLiteral("valor"), it.value().toString()}},
                    ConflictAlgorithm::Replace);
        }
      });
      QVariantMap empresa;
      const QList<QPair<QString, QString>> campos = {
          {QStringLiteral("cnpj"), QStringLiteral("cnpj_cpf")},
          {QStringLiteral("razao_social"), QStringLiteral("razao_social")},
          {QStringLiteral("nome_fantasia"), QStringLiteral("nome_fantasia")}};
      for (const auto& [coluna, chave] : campos) {
        if (!valores.contains(chave)) continue;
        const QString valor = valores.value(chave).toString();
        empresa.insert(coluna, coluna == QLatin1String("cnpj") ? DocumentNormalizer::normalizeCpfCnpj(valor) : valor);
      }
      if (temEmpresa && !empresa.isEmpty()) {
        etapa(QStringLiteral("empresa"), [&] { tx.update(QStringLiteral("empresa"), empresa); });
      }
      if (passosNovaEmpresa) passosNovaEmpresa(tx);
      // a registered company's users come from it (the road's own steps, the central's load):
      // an administrator with the first start's password would be one nobody made
      if (!temUsuarios || passe.sobreEmpresaRegistrada()) return;
      etapa(QStringLiteral("administrador"), [&] {
        if (tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM usuarios")).value_or(0) > 0) return;
        tx.insert(
            QStringLiteral("usuarios"),
            {{QStringLiteral("id"), DatabaseSeeder::idSemeado(QStringLiteral("usuarios"), QStringLiteral("admin"))},
             {QStringLiteral("nome"), QStringLiteral("Administrador")},
             {QStringLiteral("login"), QStringLiteral("admin")},
             {QStringLiteral("senha"), QString()},
             {QStringLiteral("password_hash"), senhaAdminHash},
             {QStringLiteral("cargo"), QStringLiteral("Administrador")},
             {QStringLiteral("is_admin"), 1},
             {QStringLiteral("ativo"), 1},
             {QStringLiteral("permissoes_json"), kPermissoesAdmin},
             {QStringLiteral("version"), 1},
             {QStringLiteral("criado_em"), agora}});
      });
    });
  } catch (...) {
    db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    throw;
  }
  db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
  // the rows are gone for good: their files go too
  removerImagensDeProdutos(imagens);
  // the company this computer worked for is gone; the next login names the new one
  AuditContext::setEmpresaDaInstalacao(std::nullopt);
}

}  // namespace NovaEmpresaLimpeza

void DatabaseHelper::limparDadosParaNovaEmpresa(const PasseDosDados& passe, const QVariantMap& configuracoes,
                                                bool descartarNaoEnviados,
                                                const NovaEmpresaLimpeza::PassosNovaEmpresa& passosNovaEmpresa) {
  auto db = database();
  // the hash is made before the transaction: the derivation is slow and holds no lock
  const QString senhaAdmin = passe.sobreEmpresaRegistrada()
                                 ? QString()
                                 : PasswordSecurityService::instance().hashPassword(InitialPassword::obter(db->path()));
  NovaEmpresaLimpeza::limpar(passe, *db, configuracoes, senhaAdmin, descartarNaoEnviados, passosNovaEmpresa);
  if (passe.sobreEmpresaRegistrada()) {
    // the users it named are gone and none is seeded again: their passwords go with them
    const QString arquivo = InitialPassword::arquivoPara(db->path());
    if (QFile::exists(arquivo) && !QFile::remove(arquivo))
      Log::warn(QStringLiteral("[DatabaseHelper] Arquivo de senhas iniciais não removido: ") + arquivo);
  }

  // the rows the structure guards own (main store and its terminal, warehouse, catch-all
  // supplier, scopes...) come back for the new company
  if (auto* local = dynamic_cast<SqliteDatabase*>(db.get())) {
    try {
      DatabaseMigrations::ensureColumnsExist(*local, true);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[DatabaseHelper] Erro ao recriar dados da estrutura pós-limpeza: ") + textoDoErro(e));
    }
  }
  try {
    DatabaseSeeder::garantirDadosPadroesObrigatorios(*db);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[DatabaseHelper] Erro ao garantir dados padrões pós-limpeza: ") + textoDoErro(e));
  }
  // a company whose administrator the road wrote keeps no first-start user beside it
  UsuariosDoPrimeiroInicio::aposentarSeALojaTemAdministrador(*db);
}
