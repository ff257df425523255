#include "core/database/database_helper.h"

#include "core/database/database_seeder.h"
#include "core/database/sync_pendencias.h"
#include "core/database/migrations/initial_password.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "core/security/password_security_service.h"

#include <QDateTime>

namespace {

// Everything that belongs to a company; settings and the fixed catalogues stay.
const char* const kTabelasNegocio[] = {
    "venda_itens",
    "venda_pagamentos",
    "vendas",
    "caixa_movimentacoes",
    "caixas",
    "estoque_movimentacoes",
    "produto_fornecedor",
    "produtos",
    "categorias",
    "clientes",
    "fornecedores",
    "contas_pagar",
    "contas_receber",
    "livro_caixa",
    "plano_contas",
    "locais_conta",
    "formas_pagamento",
    "notas_fiscais",
    "nfe_itens",
    "pedidos_compra",
    "pedido_compra_itens",
    "user_roles",
    "user_scopes",
    "user_permission_overrides",
    "supervisor_authorizations",
    "usuarios",
    "auth_sessions",
    "session_activity",
    "session_commands",
    "access_blocks",
    "sync_outbox",
    "sync_inbox",
    "sync_conflicts",
    "lojas",
    "loja_computadores",
};

const QString kPermissoesAdmin = QStringLiteral(
    R"({"modulos":["pdv","dashboard","produtos","categorias","clientes","fornecedores","formas_pagamento","estoque","vendas","caixa","contas_pagar","contas_receber","plano_contas","locais_conta","livro_caixa","financeiro","relatorios","backup","configuracoes","usuarios"],"acoes":["ver","incluir","editar","excluir","desconto_pdv","cancelar_venda","abrir_fechar_caixa","sangria_suprimento","vender_fiado","abrir_gaveta"]})");

// Changes the server never acknowledged (the outbox and its dead letters) are dropped only
// with the caller's permission.
void descartarNaoEnviadas(DatabaseTransaction& tx, bool permitido) {
  const qint64 naoEnviadas = SyncPendencias::contarNaoEnviadas(tx);
  if (naoEnviadas > 0 && !permitido) throw AppException(SyncPendencias::mensagemTrocaRecusada(naoEnviadas));
  try {
    tx.nested([](DatabaseTransaction& n) { n.remove(QStringLiteral("sync_dead_letter")); });
  } catch (const DatabaseException&) {
  }
}

}  // namespace

void DatabaseHelper::limparDadosParaNovaEmpresa(const QVariantMap& configuracoes, bool descartarNaoEnviados) {
  auto db = database();
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  // the hash is made before the transaction: the derivation is slow and holds no lock
  const QString senhaAdmin = PasswordSecurityService::instance().hashPassword(InitialPassword::obter(db->path()));

  db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
  try {
    db->transaction([&](DatabaseTransaction& tx) {
      descartarNaoEnviadas(tx, descartarNaoEnviados);
      for (const char* tabela : kTabelasNegocio) {
        // a table this file does not have is simply skipped
        try {
          tx.nested([&](DatabaseTransaction& n) { n.remove(QString::fromLatin1(tabela)); });
        } catch (const DatabaseException&) {
        }
      }
      QVariantMap valores = configuracoes;
      valores.insert(QStringLiteral("last_server_cursor"), QStringLiteral("0"));
      for (auto it = valores.constBegin(); it != valores.constEnd(); ++it) {
        tx.insert(QStringLiteral("configuracoes"),
                  {{QStringLiteral("chave"), it.key()}, {QStringLiteral("valor"), it.value().toString()}},
                  ConflictAlgorithm::Replace);
      }
      QVariantMap empresa;
      for (const char* k : {"cnpj", "razao_social", "nome_fantasia"}) {
        const QString origem =
            QString::fromLatin1(k) == QLatin1String("cnpj") ? QStringLiteral("cnpj_cpf") : QString::fromLatin1(k);
        if (valores.contains(origem)) empresa.insert(QString::fromLatin1(k), valores.value(origem).toString());
      }
      if (!empresa.isEmpty()) {
        try {
          tx.nested([&](DatabaseTransaction& n) { n.update(QStringLiteral("empresa"), empresa); });
        } catch (const DatabaseException&) {
        }
      }
      const auto usuarios = tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM usuarios"));
      if (usuarios.value_or(0) == 0) {
        tx.insert(QStringLiteral("usuarios"), {{QStringLiteral("id"), UuidUtil::v7()},
                                               {QStringLiteral("nome"), QStringLiteral("Administrador")},
                                               {QStringLiteral("login"), QStringLiteral("admin")},
                                               {QStringLiteral("senha"), QString()},
                                               {QStringLiteral("password_hash"), senhaAdmin},
                                               {QStringLiteral("cargo"), QStringLiteral("Administrador")},
                                               {QStringLiteral("is_admin"), 1},
                                               {QStringLiteral("ativo"), 1},
                                               {QStringLiteral("permissoes_json"), kPermissoesAdmin},
                                               {QStringLiteral("version"), 1},
                                               {QStringLiteral("criado_em"), agora}});
      }
    });
  } catch (...) {
    db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    throw;
  }
  db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
  try {
    DatabaseSeeder::garantirDadosPadroesObrigatorios(*db);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[DatabaseHelper] Erro ao garantir dados padrões pós-limpeza: ") +
              QString::fromUtf8(e.what()));
  }
}
