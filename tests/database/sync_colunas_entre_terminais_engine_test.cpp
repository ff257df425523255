// Every column of every entity the registry synchronises both ways reaches the other terminal
// as it was written: a row of each is written on a (the engine under test) with a value in every
// column, pushed to the central server's stand-in, pulled on b (a local file), and compared
// column by column. The entities and their columns come from the registry and the file's own
// schema, so a table or a column added later is walked too. Then the rows of the versioned
// tables are edited three times in a row by a writer that names the version it read: each edit
// arrives, and nothing is left pending or taken for a clash.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include "banco_do_programa.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/larguras_texto_servidor.h"
#include "core/database/sync_entity_registry.h"
#include "core/nfe_entrada_xml.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/movimentacao_caixa_model.h"
#include "repositories/caixa_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/pre_entrada_repository.h"
#include "repositories/produto_repository.h"
#include "scratch_databases.h"
#include "services/compras/pre_entrada_service.h"
#include "services/sync_service/sync_outbox_repository.h"
#include "support/test_env.h"
#include "support/usuario_do_teste.h"
#include "terminais_na_central.h"

namespace {

struct MotorColunas {
  std::string nome;
  DatabaseType tipo;
};

void PrintTo(const MotorColunas& m, std::ostream* os) { *os << m.nome; }

// Columns each terminal keeps for itself, with the reason.
const QHash<QString, QString>& colunasDoTerminal() {
  static const QHash<QString, QString> k = {
      {"sync_status", "o estado de envio é de cada terminal"},
      {"synced_at", "quando este terminal sincronizou"},
      {"last_synced_at", "quando este terminal sincronizou"},
      {"atualizado_em", "a hora em que a alteração foi aplicada neste terminal"},
  };
  return k;
}

// Columns of one table each terminal works out from rows of its own, with the reason.
const QHash<QString, QHash<QString, QString>>& colunasDerivadas() {
  static const QString titulo = "calculado das baixas em vigor em cada terminal";
  static const QHash<QString, QHash<QString, QString>> k = {
      {"contas_pagar",
       {{"valor_pago_centavos", titulo}, {"saldo_centavos", titulo}, {"status", titulo}, {"data_pagamento", titulo}}},
      {"contas_receber",
       {{"valor_recebido_centavos", titulo},
        {"saldo_centavos", titulo},
        {"status", titulo},
        {"data_recebimento", titulo}}},
      {"locais_conta", {{"saldo_atual_centavos", "o saldo vem dos lançamentos de cada terminal"}}},
      {"produtos", {{"estoque", "o estoque vem das movimentações de cada terminal"}}},
      {"usuarios",
       {{"senha", "a senha em claro nunca sai do terminal"},
        {"ultimo_acesso", "o acesso a este terminal"},
        {"tentativas_login_falhas", "as tentativas neste terminal"},
        {"bloqueado_ate", "o bloqueio por tentativas neste terminal"},
        {"empresa_id", "o usuário recebido pertence à empresa deste arquivo"},
        {"foto_path", "a foto é um arquivo no disco de cada terminal"}}},
      {"payment_integrations",
       {{"stone_api_key", "segredo selado com a chave de cada terminal"},
        {"mp_access_token", "segredo selado com a chave de cada terminal"},
        {"mp_public_key", "segredo selado com a chave de cada terminal"},
        {"infinite_pay_api_key", "segredo selado com a chave de cada terminal"}}},
      {"clientes",
       {{"saldo_devedor_centavos", "calculado dos títulos de cada terminal"},
        {"is_padrao", "o consumidor padrão é de cada arquivo"}}},
      {"caixas",
       {{"total_dinheiro_centavos", "somado das vendas e movimentos da sessão"},
        {"total_pix_centavos", "somado das vendas e movimentos da sessão"},
        {"total_debito_centavos", "somado das vendas e movimentos da sessão"},
        {"total_credito_centavos", "somado das vendas e movimentos da sessão"},
        {"total_outros_centavos", "somado das vendas e movimentos da sessão"},
        {"sangrias_centavos", "somado das vendas e movimentos da sessão"},
        {"suprimentos_centavos", "somado das vendas e movimentos da sessão"},
        {"devolucoes_centavos", "somado das vendas e movimentos da sessão"},
        {"valor_esperado_centavos", "somado das vendas e movimentos da sessão"}}},
  };
  return k;
}

// Entities whose rows have no id of their own, with the reason.
const QHash<QString, QString>& semId() {
  static const QHash<QString, QString> k = {
      {"restaurante_produto_complementos", "vínculo chaveado pelo par produto e grupo, sem escritor que o envie"},
  };
  return k;
}

struct ColunaInfo {
  QString nome;
  QString tipo;
  bool obrigatoria = false;
  bool chave = false;
  QVariant padrao;
};

QString comparavel(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
  bool ok = false;
  const double d = v.toString().toDouble(&ok);
  if (ok) return QString::number(d, 'g', 15);
  return v.toString();
}

// References the schema does not declare, whose branch needs the row to be there.
const QHash<QString, QString>& referenciasNaoDeclaradas() {
  static const QHash<QString, QString> k = {{"armazem_id", "armazens"}};
  return k;
}

class SyncColunasEntreTerminaisEngineTest : public ::testing::TestWithParam<MotorColunas> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-das-colunas");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    a_.db = abrirTerminalNaCentral(GetParam().tipo, dir_, "a", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    b_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "b", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(b_, "b", breaker_));
    pre_ = UuidUtil::v4().left(8);
  }
  void TearDown() override {
    fecharTerminaisNaCentral({&a_, &b_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  // the table's columns as b's file declares them (the schema is the same on every engine)
  QList<ColunaInfo> colunas(const QString& tabela) {
    if (colunas_.contains(tabela)) return colunas_.value(tabela);
    QList<ColunaInfo> r;
    for (const DbRow& c : b_.db->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(tabela))) {
      ColunaInfo i;
      i.nome = c.value("name").toString();
      i.tipo = c.value("type").toString().toUpper();
      i.obrigatoria = c.value("notnull").toInt() == 1;
      i.chave = c.value("pk").toInt() > 0;
      i.padrao = c.value("dflt_value");
      r << i;
    }
    colunas_.insert(tabela, r);
    return r;
  }
  QHash<QString, QString> referencias(const QString& tabela) {
    QHash<QString, QString> r;
    for (const DbRow& f : b_.db->rawQuery(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(tabela)))
      r.insert(f.value("from").toString(), f.value("table").toString());
    for (const ColunaInfo& c : colunas(tabela))
      if (referenciasNaoDeclaradas().contains(c.nome) && !r.contains(c.nome) &&
          tabela != referenciasNaoDeclaradas().value(c.nome))
        r.insert(c.nome, referenciasNaoDeclaradas().value(c.nome));
    return r;
  }
  // the first value a CHECK of the table allows for the column, when one limits it
  std::optional<QVariant> valorDoCheck(const QString& tabela, const QString& coluna) {
    const QString sql = b_.db->rawQuery("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {tabela})
                            .value(0)
                            .value("sql")
                            .toString();
    static const QRegularExpression check(QStringLiteral(R"(CHECK\s*\(((?:[^()]|\((?:[^()]|\([^()]*\))*\))*)\))"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (auto it = check.globalMatch(sql); it.hasNext();) {
      const QString corpo = it.next().captured(1);
      if (!QRegularExpression(QStringLiteral("\\b%1\\b").arg(coluna)).match(corpo).hasMatch()) continue;
      const auto lit = QRegularExpression(QStringLiteral("'([^']*)'")).match(corpo);
      if (lit.hasMatch()) return QVariant(lit.captured(1));
      return QVariant(1);
    }
    return std::nullopt;
  }

  // A row of `tabela` with a value in every column; the rows it refers to are made first, on
  // both terminals under the same ids, as a first load would have left them.
  QVariantMap linhaCompleta(const QString& tabela, int profundidade, const QString& sufixo) {
    const QHash<QString, QString> refs = referencias(tabela);
    const QString id = QStringLiteral("%1-%2-%3").arg(pre_, tabela, sufixo);
    QVariantMap l;
    for (const ColunaInfo& c : colunas(tabela)) {
      const QString& n = c.nome;
      if (n == "id" || n == "sync_id" || n == "uuid") {
        l.insert(n, id);
        continue;
      }
      if (n == "version") {
        l.insert(n, 1);
        continue;
      }
      // the merge pointer too: a row written with it is a twin merged into another, which takes no edit
      if (n.startsWith("deletado") || n.startsWith("deleted") || n == "motivo_delecao" || n == "motivo_exclusao" ||
          n == "fundido_em_id") {
        l.insert(n, QVariant());
        continue;
      }
      if (n == "ativo") {
        l.insert(n, 1);
        continue;
      }
      if (refs.contains(n)) {
        const QString pai = refs.value(n);
        if (pai == tabela || profundidade >= 3) {
          l.insert(n, QVariant());
          continue;
        }
        if (pai == "empresa") {
          const QString existente = b_.db->rawQuery("SELECT id FROM empresa LIMIT 1").value(0).value("id").toString();
          l.insert(n, existente.isEmpty() ? paiEmAmbos(pai, profundidade + 1) : existente);
          continue;
        }
        l.insert(n, pai == "usuarios" ? usuarioComum() : paiEmAmbos(pai, profundidade + 1));
        continue;
      }
      if (const auto v = valorDoCheck(tabela, n)) {
        l.insert(n, *v);
        continue;
      }
      if (c.tipo.contains("INT") || c.tipo.contains("BOOL")) {
        // a flag that one row of the table holds alone (the default one) stays off
        l.insert(n, n.startsWith("is_") ? 0 : 1);
      } else if (c.tipo.contains("REAL") || c.tipo.contains("NUMERIC") || c.tipo.contains("DOUBLE") ||
                 c.tipo.contains("DECIMAL")) {
        l.insert(n, 2.5);
      } else if (c.tipo.contains("BLOB")) {
        l.insert(n, QByteArray("rt-bytes"));
      } else if (n.endsWith("_em") || n.endsWith("_at") || n.startsWith("data") || n.contains("hora")) {
        l.insert(n, "2026-12-05T10:00:00.000Z");
      } else if (n == "empresa_id") {
        l.insert(n, "empresa-principal");
      } else {
        // upper case, as the program's codes are, and within the column's width on the servers
        QString v = QStringLiteral("%1-%2%3").arg(n.left(8), pre_.left(4), sufixo.left(1)).toUpper();
        if (const int w = LargurasTextoServidor::largura(tabela, n); w > 0 && v.size() > w) v = v.right(w);
        l.insert(n, v);
      }
    }
    return l;
  }
  QString paiEmAmbos(const QString& tabela, int profundidade) {
    if (pais_.contains(tabela)) return pais_.value(tabela);
    const QVariantMap l = linhaCompleta(tabela, profundidade, "pai");
    const auto preparo = preparoDoTeste();
    for (TerminalNaCentral* t : {&a_, &b_}) {
      try {
        // a's copy is queued too: a server database of the run is shared with later tests, whose
        // scan of local tables would send a row left without its entry
        t->db->transaction([&](DatabaseTransaction& tx) {
          tx.insert(tabela, l);
          if (t == &a_) a_.fila->adicionarOutbox(tx, tabela, l.value("id").toString(), "INSERT", l, 1);
        });
      } catch (const std::exception& e) {
        ADD_FAILURE() << tabela.toStdString() << " (referida): " << e.what();
      }
    }
    pais_.insert(tabela, l.value("id").toString());
    return l.value("id").toString();
  }
  QString usuarioComum() { return paiEmAmbos("usuarios", 3); }

  // every queued change, batch after batch (a cycle sends one batch)
  void empurrar(TerminalNaCentral& t) {
    for (int i = 0; i < 50; ++i) {
      ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(t, relogio_));
      if (t.db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status IN ('PENDING', 'ERROR')").value_or(0) == 0)
        return;
    }
  }
  void puxar(TerminalNaCentral& t) { ASSERT_NO_FATAL_FAILURE(puxarAteOFimNaCentral(t, *servidor_, relogio_)); }

  // the entities both terminals send and receive, by their local table
  QList<SyncEntityDefinition> bidirecionais() {
    QList<SyncEntityDefinition> r;
    for (const SyncEntityDefinition& d : SyncRegistry::instance().entidadesSincronizaveis())
      // the access tables and the notices stay on each terminal (the push never sends them)
      if (d.direction == SyncDirection::bidirecional && !SyncService::entidadeSomenteLocal(d.localTable) &&
          b_.db->hasTable(d.localTable) && a_.db->hasTable(d.localTable))
        r << d;
    return r;
  }

  // b's row compared with a's, column by column; the differences as "coluna: a | b"
  QStringList diferencas(const QString& tabela, const QString& id) {
    const DbRows ra = a_.db->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {id});
    const DbRows rb =
        b_.db->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? OR sync_id = ?").arg(tabela), {id, id});
    if (ra.isEmpty()) return {QStringLiteral("a não guardou a linha")};
    if (rb.isEmpty()) {
      QStringList motivo{QStringLiteral("a linha não chegou a b")};
      for (const DbRow& i : b_.db->rawQuery("SELECT detalhes FROM sync_inconsistencias WHERE entity_sync_id = ? OR "
                                            "detalhes LIKE ?",
                                            {id, "%" + id + "%"}))
        motivo << i.value("detalhes").toString();
      return motivo;
    }
    QStringList d;
    for (const ColunaInfo& c : colunas(tabela)) {
      if (colunasDoTerminal().contains(c.nome) || colunasDerivadas().value(tabela).contains(c.nome)) continue;
      const QString va = comparavel(ra.first().value(c.nome));
      const QString vb = comparavel(rb.first().value(c.nome));
      if (va != vb) d << QStringLiteral("%1: %2 | %3").arg(c.nome, va, vb);
    }
    return d;
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  TerminalNaCentral a_, b_;
  QString pre_;
  QHash<QString, QList<ColunaInfo>> colunas_;
  QHash<QString, QString> pais_;
};

TEST_P(SyncColunasEntreTerminaisEngineTest, EveryColumnOfEveryTwoWayEntityArrivesAsWrittenAndEveryEditArrives) {
  const QList<SyncEntityDefinition> entidades = bidirecionais();
  ASSERT_GT(entidades.size(), 20);
  QHash<QString, QString> ids;  // local table -> the row written on a
  for (const SyncEntityDefinition& d : entidades) {
    const QString tabela = d.localTable;
    const QList<ColunaInfo> cols = colunas(tabela);
    if (std::none_of(cols.cbegin(), cols.cend(), [](const ColunaInfo& c) { return c.nome == "id"; })) {
      EXPECT_TRUE(semId().contains(tabela)) << tabela.toStdString() << ": sem coluna id";
      continue;
    }
    const QVariantMap l = linhaCompleta(tabela, 0, "rt");
    const auto preparo = preparoDoTeste();
    try {
      a_.db->transaction([&](DatabaseTransaction& tx) {
        tx.insert(tabela, l);
        a_.fila->adicionarOutbox(tx, tabela, l.value("id").toString(), "INSERT", l, 1);
      });
      ids.insert(tabela, l.value("id").toString());
    } catch (const std::exception& e) {
      ADD_FAILURE() << tabela.toStdString() << ": não gravada em a: " << e.what();
    }
  }
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  ASSERT_NO_FATAL_FAILURE(puxar(b_));
  for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
    const QStringList d = diferencas(it.key(), it.value());
    EXPECT_TRUE(d.isEmpty()) << it.key().toStdString() << ":\n  " << d.join("\n  ").toStdString();
  }

  // three edits in a row of each versioned row, each pushed and pulled before the next, by a
  // writer that leaves the version to the outbox step and names the version it read
  for (int edicao = 1; edicao <= 3; ++edicao) {
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
      const QList<ColunaInfo> cols = colunas(it.key());
      // a movement, a sale... is never edited: each change is a row of its own
      if (SyncOutboxRepository::isAppendOnly(it.key()) ||
          std::none_of(cols.cbegin(), cols.cend(), [](const ColunaInfo& c) { return c.nome == "version"; }))
        continue;
      QString alvo;
      const QHash<QString, QString> refs = referencias(it.key());
      for (const ColunaInfo& c : cols) {
        if (c.tipo != "TEXT" || c.chave || refs.contains(c.nome) || colunasDoTerminal().contains(c.nome) ||
            colunasDerivadas().value(it.key()).contains(c.nome) || valorDoCheck(it.key(), c.nome) ||
            c.nome.endsWith("_id") || c.nome.endsWith("_em") || c.nome.startsWith("data") || c.nome == "sync_id" ||
            c.nome == "uuid")
          continue;
        alvo = c.nome;
        break;
      }
      if (alvo.isEmpty()) continue;
      // any text, a state too: the column's travel is under test, not its moves
      const EscopoDeOperacao edicaoCrua = EscopoDeOperacao::sistema(QStringLiteral("edição crua do teste"));
      a_.db->transaction([&](DatabaseTransaction& tx) {
        tx.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(it.key(), alvo),
                     {QStringLiteral("ed%1-%2").arg(edicao).arg(pre_.left(4)), it.value()});
        const QVariantMap lida =
            tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(it.key()), {it.value()}).first();
        a_.fila->adicionarOutbox(tx, it.key(), it.value(), "UPDATE", lida, OutboxPort::versaoDaLinha(lida));
      });
    }
    ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    ASSERT_NO_FATAL_FAILURE(puxar(b_));
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
      const QStringList d = diferencas(it.key(), it.value());
      EXPECT_TRUE(d.isEmpty()) << "edição " << edicao << ", " << it.key().toStdString() << ":\n  "
                               << d.join("\n  ").toStdString();
    }
  }
  // this test's rows only: a server database of the run holds other tests' rows too
  const QString deste = pre_ + "%";
  for (TerminalNaCentral* t : {&a_, &b_}) {
    EXPECT_EQ(
        t->db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status != 'SYNCED' AND entity_id LIKE ?", {deste})
            .value_or(-1),
        0);
    EXPECT_EQ(t->db
                  ->firstIntValue("SELECT COUNT(*) FROM sync_inconsistencias WHERE resolvido = 0 AND (entity_sync_id "
                                  "LIKE ? OR detalhes LIKE ?)",
                                  {deste, "%" + deste})
                  .value_or(-1),
              0);
    // no field taken as changed on both sides: only a touched these rows
    EXPECT_EQ(t->db->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE registro_id LIKE ?", {deste})
                  .value_or(-1),
              0);
  }
}

// a session opened at 100,00, supplied with 60,00 and closed on a reaches the server as it
// closed (status, counted amount, expected figure), and b holds it closed too
TEST_P(SyncColunasEntreTerminaisEngineTest, AClosedCashSessionReachesTheServerAndTheOtherTerminalClosed) {
  const QString loja = paiEmAmbos("filiais", 1);
  CaixaRepository caixas(a_.db, *a_.fila);
  // each step inside the act the cash screen opens for it
  const CaixaModel c = [&] {
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("CASH_OPEN")}, QStringLiteral("abrir o caixa"));
    return caixas.abrirCaixa(10000, std::nullopt, loja, std::nullopt, std::nullopt);
  }();
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  ASSERT_NO_FATAL_FAILURE(puxar(b_));
  MovimentacaoCaixaModel m;
  m.id = UuidUtil::v7();
  m.caixaId = c.id;
  m.tipo = TipoMovimentacaoCaixa::SUPRIMENTO;
  m.valorCentavos = 6000;
  m.descricao = "Troco";
  m.status = "ATIVA";
  {
    const auto ato =
        EscopoDeOperacao::concedido({QStringLiteral("CASH_SUPRIMENTO")}, QStringLiteral("suprimento de caixa"));
    caixas.addMovimentacao(m);
  }
  // both terminals run their cycles meanwhile, b holding a's session as received
  for (TerminalNaCentral* t : {&a_, &b_, &a_, &b_}) {
    ASSERT_NO_FATAL_FAILURE(empurrar(*t));
    ASSERT_NO_FATAL_FAILURE(puxar(*t));
  }
  const FechamentoCaixaResultado f = [&] {
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("CASH_CLOSE")}, QStringLiteral("fechar o caixa"));
    return caixas.fecharCaixa(c.id, 15000, QString("Faltou troco"));
  }();
  ASSERT_EQ(f.esperadoCentavos, 16000);
  for (TerminalNaCentral* t : {&b_, &a_, &b_, &a_}) {
    ASSERT_NO_FATAL_FAILURE(empurrar(*t));
    ASSERT_NO_FATAL_FAILURE(puxar(*t));
  }
  EXPECT_EQ(a_.db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status != 'SYNCED'").value_or(-1), 0)
      << a_.sync->logs().join('\n').toStdString();
  QVariantMap doServidor;
  for (const QVariant& v : servidor_->linhas(a_.sync->tenantId(), "caixas"))
    if (v.toMap().value("id").toString() == c.id) doServidor = v.toMap();
  ASSERT_FALSE(doServidor.isEmpty());
  EXPECT_EQ(doServidor.value("status").toString(), "FECHADO");
  EXPECT_EQ(doServidor.value("valor_esperado_centavos").toLongLong(), 16000);
  EXPECT_EQ(doServidor.value("valor_fechamento_informado_centavos").toLongLong(), 15000);
  EXPECT_EQ(doServidor.value("diferenca_centavos").toLongLong(), -1000);
  EXPECT_FALSE(doServidor.value("data_fechamento").toString().isEmpty());
  ASSERT_NO_FATAL_FAILURE(puxar(b_));
  const DbRows emB = b_.db->rawQuery("SELECT * FROM caixas WHERE id = ?", {c.id});
  ASSERT_EQ(emB.size(), 1);
  EXPECT_EQ(emB.first().value("status").toString(), "FECHADO");
  EXPECT_EQ(emB.first().value("valor_esperado_centavos").toLongLong(), 16000);
  EXPECT_EQ(emB.first().value("valor_fechamento_informado_centavos").toLongLong(), 15000);
}

// Three supplier notes entered in a row for one product, each pushed and pulled before the next,
// at costs 2,50, 2,60 and 2,70: each note's cost stands on both terminals, with nothing pending
// and no field taken as changed on both sides. A note whose batch code is wider than the servers
// keep is refused at the entry, with nothing of it written.
TEST_P(SyncColunasEntreTerminaisEngineTest, SupplierNotesInARowKeepEachCostAndAnOverlongBatchIsRefused) {
  const QString loja = pre_ + "-loja", armazem = pre_ + "-arm", produto = pre_ + "-prod";
  for (TerminalNaCentral* t : {&a_, &b_}) semearLojaArmazemProduto(*t->db, loja, armazem, produto, "Loja", "Produto");
  a_.db->transaction([&](DatabaseTransaction& tx) {
    const QVariantMap p = tx.rawQuery("SELECT * FROM produtos WHERE id = ?", {produto}).first();
    a_.fila->adicionarOutbox(tx, "produtos", produto, "INSERT", p, 1);
  });
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  ASSERT_NO_FATAL_FAILURE(puxar(b_));
  {
    // the notes are addressed to this store
    const auto preparo = preparoDoTeste();
    a_.db->execute("UPDATE filiais SET cnpj = '98765432000198' WHERE id = ?", {loja});
  }
  AuditContext::setUsuario(std::nullopt, loja, QStringLiteral("u-compras"), QStringLiteral("Comprador Caio"));
  gravarUsuarioDoTeste(UsuarioModel(QStringLiteral("u-compras"), QStringLiteral("Comprador Caio"),
                                    pre_ + QStringLiteral("caio"), {}, QStringLiteral("Compras"), false),
                       {QStringLiteral("ENTRY_CONFIRM"), QStringLiteral("ENTRY_CREATE")}, a_.db);
  PreEntradaService servico(a_.db, *a_.fila);
  QString cnpj;
  for (QChar c : pre_.toUpper())
    if (c.isDigit()) cnpj += c;
  cnpj = (cnpj + QStringLiteral("000000000000")).left(12);
  cnpj += DocumentNormalizer::cnpjCheckDigits(cnpj);
  // a note of one unit of the product at `custo`, linked and ready to enter
  const auto preparar = [&](int numero, const QString& custo) {
    NfeEntradaXml::Nota n;
    n.cnpjEmitente = cnpj;
    n.numero = QString::number(numero);
    n.total = custo;
    NfeEntradaXml::Item i;
    i.codigo = pre_ + "cod";
    i.quantidade = "1";
    i.valorUnitario = custo;
    i.valorTotal = custo;
    n.itens = {i};
    PreEntradaModel pre = servico.importarXmlManual("empresa-principal", QStringLiteral("u-compras"),
                                                    QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(n));
    ProdutoModel p;
    p.id = produto;
    p.codigoInterno = produto.right(12);
    p.descricao = "Produto";
    servico.vincularProdutoExistente(pre.itens.first(), pre, p, 1);
    return *PreEntradaRepository(a_.db, *a_.fila).obterPorIdComItens(pre.id);
  };
  OpcoesEntradaDefinitiva o;
  o.armazemId = armazem;
  o.confirmadaSemSefaz = true;  // an unsigned test note, entered as the user confirms it
  const QList<std::pair<QString, qint64>> custos = {{"2.50", 250}, {"2.60", 260}, {"2.70", 270}};
  int numero = 700;
  for (const auto& [texto, centavos] : custos) {
    SCOPED_TRACE(texto.toStdString());
    const PreEntradaModel pre = preparar(++numero, texto);
    ASSERT_TRUE(servico.finalizarEntradaDireta(pre.id, o));
    ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    ASSERT_NO_FATAL_FAILURE(puxar(b_));
    for (TerminalNaCentral* t : {&a_, &b_})
      EXPECT_EQ(t->db->firstIntValue("SELECT preco_custo_centavos FROM produtos WHERE id = ?", {produto}).value_or(-1),
                centavos)
          << (t == &a_ ? "a" : "b");
  }
  for (TerminalNaCentral* t : {&a_, &b_}) {
    EXPECT_EQ(t->db
                  ->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status != 'SYNCED' AND entity_id LIKE ?",
                                  {pre_ + "%"})
                  .value_or(-1),
              0);
    EXPECT_EQ(t->db->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE registro_id = ?", {produto})
                  .value_or(-1),
              0);
  }

  const PreEntradaModel longa = preparar(++numero, "2.80");
  {
    // the older release's stored batch code, put in place by the test
    const EscopoDeOperacao antiga = EscopoDeOperacao::sistema(QStringLiteral("lote gravado pela versão anterior"));
    a_.db->execute("UPDATE pre_entrada_itens SET lote = ? WHERE pre_entrada_id = ?", {QString(100, 'L'), longa.id});
  }
  try {
    servico.finalizarEntradaDireta(longa.id, o);
    ADD_FAILURE() << "a entrada com lote de 100 caracteres passou";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains("lote", Qt::CaseInsensitive)) << e.mensagem().toStdString();
  }
  EXPECT_EQ(a_.db->firstIntValue("SELECT preco_custo_centavos FROM produtos WHERE id = ?", {produto}).value_or(-1),
            270);
  EXPECT_TRUE(
      a_.db->rawQuery("SELECT lote FROM produtos WHERE id = ?", {produto}).first().value("lote").toString().isEmpty());
  EXPECT_EQ(
      a_.db->firstIntValue("SELECT COUNT(*) FROM movimentacoes_estoque WHERE origem_id = ?", {longa.id}).value_or(-1),
      0);
  AuditContext::clear();
}

// A batch code an older release stored wider than the servers keep (100 characters) is cut at
// the push as the last resort: the server, b and a itself all hold the same 64 characters, and
// the product saves again on a (the bounds step found the whole text there before)
TEST_P(SyncColunasEntreTerminaisEngineTest, ATextCutAtThePushIsCutOnTheTerminalThatStoredItToo) {
  // a server keeps its columns' widths itself: only a local file can hold the longer text
  if (GetParam().tipo != DatabaseType::sqlite) GTEST_SKIP();
  const QString loja = pre_ + "-loja", armazem = pre_ + "-arm", produto = pre_ + "-prod";
  for (TerminalNaCentral* t : {&a_, &b_}) semearLojaArmazemProduto(*t->db, loja, armazem, produto, "Loja", "Produto");
  const QString inteiro = QString(60, 'L') + QString(40, 'M');
  {
    const auto preparo = preparoDoTeste();
    a_.db->transaction([&](DatabaseTransaction& tx) {
      tx.rawUpdate("UPDATE produtos SET lote = ? WHERE id = ?", {inteiro, produto});
      const QVariantMap p = tx.rawQuery("SELECT * FROM produtos WHERE id = ?", {produto}).first();
      a_.fila->adicionarOutbox(tx, "produtos", produto, "INSERT", p, 1);
    });
  }
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  ASSERT_NO_FATAL_FAILURE(puxar(b_));
  const QString curto = inteiro.left(64);
  QString noServidor;
  for (const QVariant& v : servidor_->linhas(a_.sync->tenantId(), "produtos"))
    if (v.toMap().value("id").toString() == produto) noServidor = v.toMap().value("lote").toString();
  EXPECT_EQ(noServidor, curto);
  for (TerminalNaCentral* t : {&a_, &b_})
    EXPECT_EQ(t->db->rawQuery("SELECT lote FROM produtos WHERE id = ?", {produto}).first().value("lote").toString(),
              curto)
        << (t == &a_ ? "a" : "b");
  ProdutoRepository produtos(a_.db, *a_.fila);
  std::optional<ProdutoModel> p = produtos.getById(produto);
  ASSERT_TRUE(p);
  p->descricao = "Produto renomeado";
  try {
    // inside the act the product screen opens for a save
    const auto ato =
        EscopoDeOperacao::concedido({QStringLiteral("PRODUCT_MANAGE")}, QStringLiteral("cadastrar e alterar produtos"));
    EXPECT_EQ(produtos.update(*p), 1);
  } catch (const AppException& e) {
    ADD_FAILURE() << e.mensagem().toStdString();
  }
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  ASSERT_NO_FATAL_FAILURE(puxar(b_));
  EXPECT_EQ(b_.db->rawQuery("SELECT descricao FROM produtos WHERE id = ?", {produto}).first().value("descricao"),
            "Produto renomeado");
  EXPECT_EQ(
      a_.db->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE registro_id = ?", {produto}).value_or(-1),
      0);
}

INSTANTIATE_TEST_SUITE_P(Motores, SyncColunasEntreTerminaisEngineTest,
                         ::testing::Values(MotorColunas{"sqlite", DatabaseType::sqlite},
                                           MotorColunas{"postgresql", DatabaseType::postgresql},
                                           MotorColunas{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
