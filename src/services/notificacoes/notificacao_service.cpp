/*
 * Scans a company's fiscal documents, product stock and payables and turns what it finds into
 * notifications. Each check looks up the table's columns, filters by those that exist, and then
 * either hands one notice to the repository or closes the pending notices of the same event. The
 * event fingerprint ties the two outcomes together, so both branches of a check must use the same
 * one. A demonstration company without notifications gets its examples before the checks run. An
 * exception inside one check is logged and the next check still runs; one raised before them ends
 * the scan.
 */
#include "services/notificacoes/notificacao_service.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QtDebug>

#include <exception>

#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/clock.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "repositories/notificacao_repository.h"
#include "services/empresa/empresa_teste_service.h"

namespace {

QSet<QString> colunas(DatabaseExecutor& db, const QString& tabela) {
  QSet<QString> out;
  for (const DbRow& r : db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(tabela))) {
    out.insert(r.value(QStringLiteral("name")).toString());
  }
  return out;
}

void log(const QString& prefixo, const std::exception& e) {
  qWarning().noquote() << QStringLiteral("[NotificacaoService] ") + prefixo + QString::fromUtf8(e.what());
}

// The part shared by the notices of the three checks. Category, priority, texts and fingerprint
// are left to the caller, and both timestamps get the same instant.
NotificacaoModel alerta(const QString& empresaId, const std::optional<QString>& filialId, const QDateTime& agora) {
  NotificacaoModel n;
  n.empresaId = empresaId;
  n.filialId = filialId;
  n.tipo = QStringLiteral("alerta");
  n.criadoEm = agora;
  n.atualizadoEm = agora;
  return n;
}

// Closes an event whose cause is gone. Only rows still pending are selected, so a repeated scan
// does not resolve a notice again, and with nothing pending it writes nothing. The ids are read in
// full before the first row is changed, and if several pending rows share the fingerprint each of
// them is resolved.
void encerrarEvento(DatabaseExecutor& db, const NotificacaoRepository& repo, const QString& empresaId,
                    const QString& fingerprint, const QString& resolvedor) {
  const DbRows pendentes =
      db.rawQuery(QStringLiteral("SELECT id FROM notificacoes WHERE empresa_id = ? AND event_fingerprint = ? AND "
                                 "status_resolucao = ?"),
                  {empresaId, fingerprint, QStringLiteral("pendente")});
  for (const DbRow& r : pendentes) repo.marcarComoResolvida(r.value(QStringLiteral("id")).toString(), resolvedor);
}

QVariantMap item(std::initializer_list<std::pair<const char*, QString>> campos) {
  QVariantMap m;
  for (const auto& [k, v] : campos) m.insert(QString::fromLatin1(k), v);
  return m;
}

// The demonstration company's first look at the bell: eight examples, once, while it has
// no notification at all. A real company never gets them.
void popularExemplos(const NotificacaoRepository& repo, const QString& empresaId,
                     const std::optional<QString>& filialId, const std::optional<QString>& terminalId,
                     const QDateTime& agora) {
  const QDate hoje = agora.date();
  const QDate ontem = agora.addSecs(-86400).date();
  // QDateTime built from a date and a time is in local time, matching the local `agora` that the
  // dates come from.
  auto em = [](const QDate& d, int h, int m) { return QDateTime(d, QTime(h, m)); };
  struct Exemplo {
    NotificacaoCategoria categoria;
    const char* tipo;
    NotificacaoPrioridade prioridade;
    QString titulo, mensagem, origem;
    std::optional<QString> rota, rotulo, terminal, fingerprint;
    std::optional<QVariantMap> contexto;
    NotificacaoStatusResolucao status;
    QDateTime quando;
  };
  const QVariantMap fiscal{{QStringLiteral("tipo_lista"), QStringLiteral("documentos_fiscais")},
                           {QStringLiteral("titulo_bloco"), QStringLiteral("Documentos pendentes")},
                           {QStringLiteral("itens"), QVariantList{item({{"id", QStringLiteral("nfce-12546")},
                                                                        {"descricao", QStringLiteral("NFC-e nº 12546")},
                                                                        {"valor", QStringLiteral("R$ 25,90")},
                                                                        {"emissao", QStringLiteral("22/01/2025 09:15")},
                                                                        {"status", QStringLiteral("Pendente")}}),
                                                                  item({{"id", QStringLiteral("nfce-12547")},
                                                                        {"descricao", QStringLiteral("NFC-e nº 12547")},
                                                                        {"valor", QStringLiteral("R$ 17,80")},
                                                                        {"emissao", QStringLiteral("22/01/2025 09:42")},
                                                                        {"status", QStringLiteral("Pendente")}})}}};
  const QVariantMap estoque{
      {QStringLiteral("tipo_lista"), QStringLiteral("produtos_estoque")},
      {QStringLiteral("titulo_bloco"), QStringLiteral("Produtos com estoque crítico")},
      {QStringLiteral("itens"), QVariantList{item({{"descricao", QStringLiteral("Refrigerante Cola 350ml")},
                                                   {"estoque_atual", QStringLiteral("2")},
                                                   {"estoque_minimo", QStringLiteral("12")}}),
                                             item({{"descricao", QStringLiteral("Água Mineral 500ml")},
                                                   {"estoque_atual", QStringLiteral("1")},
                                                   {"estoque_minimo", QStringLiteral("20")}}),
                                             item({{"descricao", QStringLiteral("Biscoito Recheado 140g")},
                                                   {"estoque_atual", QStringLiteral("0")},
                                                   {"estoque_minimo", QStringLiteral("10")}})}}};
  using C = NotificacaoCategoria;
  using P = NotificacaoPrioridade;
  using S = NotificacaoStatusResolucao;
  // The fiscal and stock examples carry the fingerprints of the real checks. Those checks run
  // right after this in the same scan, so encerrarEvento also finds these two examples when there
  // is nothing to report. The examples without a fingerprint, and the printer one with its own,
  // are not touched by the checks.
  const QList<Exemplo> exemplos{
      {C::fiscal, "alerta", P::alta, QStringLiteral("NFC-e pendente de transmissão"),
       QStringLiteral("Existem 2 documentos fiscais aguardando envio para a SEFAZ. Verifique sua conexão com a "
                      "internet e transmita os documentos para evitar rejeições e multas."),
       QStringLiteral("Emissão de NFC-e"), QStringLiteral("documentos_fiscais"), QStringLiteral("Abrir Fiscal"),
       std::nullopt, NotificacaoService::fingerprintFiscal(empresaId), fiscal, S::pendente,
       em(hoje, 10, 24).addSecs(-300)},
      {C::estoque, "alerta", P::media, QStringLiteral("Estoque baixo"),
       QStringLiteral("3 produtos estão com estoque abaixo do mínimo. Realize o pedido aos fornecedores."),
       QStringLiteral("Controle de Estoque"), QStringLiteral("estoque"), QStringLiteral("Consultar Estoque"),
       std::nullopt, NotificacaoService::fingerprintEstoque(empresaId), estoque, S::pendente, em(hoje, 9, 42)},
      {C::vendas, "alerta", P::media, QStringLiteral("Venda cancelada"),
       QStringLiteral("Venda nº 12567 foi cancelada no Caixa 02."), QStringLiteral("PDV - Cancelamento de Venda"),
       QStringLiteral("vendas_historico"), QStringLiteral("Ver Vendas"), QStringLiteral("Caixa 02"), std::nullopt,
       std::nullopt, S::resolvida, em(hoje, 8, 15)},
      {C::equipamentos, "erro", P::alta, QStringLiteral("Impressora indisponível"),
       QStringLiteral("A impressora de cupom do Caixa 01 está offline."), QStringLiteral("Hardware / Equipamentos"),
       QStringLiteral("conf_terminais_equipamentos"), QStringLiteral("Configurar Terminal"),
       terminalId.value_or(QStringLiteral("Caixa 01")), QStringLiteral("equipamento_impressora_caixa_01"), std::nullopt,
       S::pendente, em(hoje, 7, 33)},
      {C::financeiro, "alerta", P::alta, QStringLiteral("Divergência de caixa"),
       QStringLiteral("Há diferença de R$ 15,00 no fechamento do Caixa 01."), QStringLiteral("Fechamento de Caixa"),
       QStringLiteral("caixa"), QStringLiteral("Abrir Financeiro"), QStringLiteral("Caixa 01"), std::nullopt,
       std::nullopt, S::pendente, em(ontem, 19, 21)},
      {C::sistema, "info", P::baixa, QStringLiteral("Atualização disponível"),
       QStringLiteral("Uma nova versão do sistema está disponível com melhorias de segurança e performance."),
       QStringLiteral("Sistema / Atualizações"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       S::resolvida, em(ontem, 18, 20)},
      {C::sistema, "info", P::baixa, QStringLiteral("Relatório de vendas disponível"),
       QStringLiteral("O relatório diário de vendas já está pronto para conferência."),
       QStringLiteral("Relatórios do Sistema"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       S::resolvida, em(ontem, 17, 5)},
      {C::sistema, "info", P::baixa, QStringLiteral("Sincronização concluída"),
       QStringLiteral("Dados sincronizados com sucesso com o servidor."), QStringLiteral("Serviço de Sincronização"),
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, S::resolvida, em(ontem, 16, 12)},
  };
  // Each example goes through the same repository call as a real notice. Its creation and update
  // times are both the example's own hour, not the moment of the scan, so the examples spread over
  // today and yesterday.
  for (const Exemplo& e : exemplos) {
    NotificacaoModel n;
    n.empresaId = empresaId;
    n.filialId = filialId;
    n.terminalId = e.terminal;
    n.categoria = e.categoria;
    n.tipo = QString::fromLatin1(e.tipo);
    n.prioridade = e.prioridade;
    n.titulo = e.titulo;
    n.mensagem = e.mensagem;
    n.origem = e.origem;
    n.acaoRota = e.rota;
    n.acaoLabel = e.rotulo;
    n.eventFingerprint = e.fingerprint;
    n.contexto = e.contexto;
    n.statusResolucao = e.status;
    n.criadoEm = e.quando;
    n.atualizadoEm = e.quando;
    repo.inserirOuAtualizar(n);
  }
}

}  // namespace

// Both arguments may be null: without a clock the system one is used, and without a database db()
// asks DatabaseHelper for one.
NotificacaoService::NotificacaoService(std::shared_ptr<Database> database, Clock* clock)
    : database_(std::move(database)), clock_(clock ? clock : &Clock::system()) {}

NotificacaoService& NotificacaoService::instance() {
  static NotificacaoService s;
  return s;
}

// Asked again on each call and not kept, so the shared instance does not hold on to a database
// that DatabaseHelper handed out earlier.
std::shared_ptr<Database> NotificacaoService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Centavos as reais with a decimal comma and no thousands separator: 1234567 gives "12345,67" and
// 1500 gives "15,00". The sign is taken off first because integer division drops it for small
// amounts: -5 / 100 is 0, while this way -5 gives "-0,05". The remainder is padded to two digits,
// so 5 centavos do not read as ",5".
QString NotificacaoService::valor(qint64 centavos) {
  const bool negativo = centavos < 0;
  const qint64 a = negativo ? -centavos : centavos;
  return (negativo ? QStringLiteral("-") : QString()) + QString::number(a / 100) + QLatin1Char(',') +
         QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Meant to be run repeatedly: each run looks at the current rows again and raises or closes the
// notices accordingly. No std::exception from the database work inside the try blocks reaches the
// caller; it ends up in the log.
void NotificacaoService::escanearEGerarNotificacoesReais(const QString& empresaId,
                                                         const std::optional<QString>& filialId,
                                                         const std::optional<QString>& terminalId) const {
  if (empresaId.trimmed().isEmpty()) return;
  // the notices are the program's own word on what it finds, whoever is logged in
  const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("avisos do sistema"));
  // Declared outside the try because the rest of the scan uses it; this pointer also keeps the
  // database alive until the method returns.
  std::shared_ptr<Database> d;
  try {
    d = db();
    if (!d) return;
  } catch (const std::exception& e) {
    log(QStringLiteral("Erro ao escanear eventos reais: "), e);
    return;
  }
  DatabaseExecutor& ex = *d;
  const NotificacaoRepository repo(d);
  // One instant for the whole scan, so the notices of one run carry the same time and the payables
  // are judged against the same day. It is made local here because "today" is taken from it.
  const QDateTime agora = clock_->now().toLocalTime();
  // A missing branch and an empty one are treated alike: neither adds a branch filter.
  const QString filial = filialId.value_or(QString());

  try {
    // The count is queried only for the demonstration company, as && stops at the first false. It
    // takes in resolved notices too, so resolving the examples does not bring them back on the
    // next scan.
    if (EmpresaTesteService::isEmpresaDemonstracao(ex) &&
        ex.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM notificacoes WHERE empresa_id = ?"), {empresaId})
                .value_or(0) == 0)
      popularExemplos(repo, empresaId, filialId, terminalId, agora);
  } catch (const std::exception& e) {
    log(QStringLiteral("Erro ao escanear eventos reais: "), e);
    return;
  }

  // Fiscal documents waiting for the authority: all counted, the newest 20 listed.
  try {
    // The optional columns are looked up first because a query that names a column the table lacks
    // would fail as a whole.
    const QSet<QString> cols = colunas(ex, QStringLiteral("fiscal_documento"));
    // Conditions and arguments grow together: the placeholders are positional, so a condition with
    // a "?" needs its value appended at the same step and in the same order.
    QStringList cond{QStringLiteral("empresa_id = ?"),
                     QStringLiteral("status_fiscal IN ('PENDENTE', 'CONTINGENCIA', 'REJEITADO', "
                                    "'EM_PROCESSAMENTO', 'PENDENTE_TRANSMISSAO')")};
    QVariantList args{empresaId};
    // Documents without a branch are counted for whichever branch is being scanned.
    if (!filial.isEmpty() && cols.contains(QStringLiteral("filial_id"))) {
      cond << QStringLiteral("(filial_id IS NULL OR filial_id = ?)");
      args << filial;
    }
    if (cols.contains(QStringLiteral("deletado_em"))) cond << QStringLiteral("deletado_em IS NULL");
    // Count and list share this text and the same arguments, so they describe the same rows. With
    // 57 documents waiting, the message says 57 and the list holds 20.
    const QString where = cond.join(QStringLiteral(" AND "));
    const qint64 total =
        ex.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM fiscal_documento WHERE ") + where, args).value_or(0);
    if (total > 0) {
      const DbRows rows = ex.rawQuery(
          QStringLiteral("SELECT id, numero, serie, modelo, valor_total_centavos, data_emissao, status_fiscal "
                         "FROM fiscal_documento WHERE ") +
              where + QStringLiteral(" ORDER BY data_emissao DESC LIMIT 20"),
          args);
      QVariantList itens;
      for (const DbRow& r : rows) {
        const QVariant numero = r.value(QStringLiteral("numero"));
        const QVariant emissao = r.value(QStringLiteral("data_emissao"));
        const QVariant status = r.value(QStringLiteral("status_fiscal"));
        itens << QVariantMap{
            {QStringLiteral("id"), r.value(QStringLiteral("id"))},
            {QStringLiteral("descricao"),
             (r.value(QStringLiteral("modelo")).toString() == QLatin1String("65") ? QStringLiteral("NFC-e")
                                                                                  : QStringLiteral("NF-e")) +
                 QStringLiteral(" nº ") + (numero.isNull() ? QStringLiteral("S/N") : numero.toString())},
            {QStringLiteral("valor"),
             QStringLiteral("R$ ") + valor(r.value(QStringLiteral("valor_total_centavos")).toLongLong())},
            {QStringLiteral("emissao"),
             emissao.isNull() ? QStringLiteral("Recente") : emissao.toString().section(QLatin1Char('T'), 0, 0)},
            {QStringLiteral("status"), status.isNull() ? QStringLiteral("Pendente") : status.toString()}};
      }
      NotificacaoModel n = alerta(empresaId, filialId, agora);
      n.categoria = NotificacaoCategoria::fiscal;
      n.prioridade = NotificacaoPrioridade::alta;
      n.titulo = QStringLiteral("NFC-e pendente de transmissão");
      n.mensagem = QStringLiteral(
                       "Existem %1 documento(s) fiscal(is) aguardando envio para a SEFAZ. Verifique sua "
                       "conexão com a internet e transmita os documentos para evitar rejeições e multas.")
                       .arg(total);
      n.origem = QStringLiteral("Emissão de NFC-e");
      n.acaoRota = QStringLiteral("documentos_fiscais");
      n.acaoLabel = QStringLiteral("Abrir Fiscal");
      // Must match the fingerprint given to encerrarEvento in the else branch, or the notice would
      // stay pending after the last document is sent.
      n.eventFingerprint = fingerprintFiscal(empresaId);
      n.contexto = QVariantMap{{QStringLiteral("tipo_lista"), QStringLiteral("documentos_fiscais")},
                               {QStringLiteral("titulo_bloco"), QStringLiteral("Documentos pendentes")},
                               {QStringLiteral("itens"), itens}};
      repo.inserirOuAtualizar(n);
    } else {
      encerrarEvento(ex, repo, empresaId, fingerprintFiscal(empresaId),
                     QStringLiteral("Sistema (Sincronização Fiscal)"));
    }
  } catch (const std::exception& e) {
    log(QStringLiteral("Erro ao checar documentos fiscais: "), e);
  }

  // Goods at or below their minimum: all counted, the 10 furthest below listed.
  try {
    const QSet<QString> cols = colunas(ex, QStringLiteral("produtos"));
    // Without the table the check is skipped entirely: no notice is raised and none is closed.
    if (!cols.isEmpty()) {
      // The explicit IS NULL keeps products without a type: in SQL, NULL != 'SERVICO' is not true
      // and would drop them. The comparison includes equality, so a product with 12 in stock and a
      // minimum of 12 is counted.
      QStringList cond{QStringLiteral("ativo = 1"),
                       QStringLiteral("(tipo_produto IS NULL OR tipo_produto != 'SERVICO')"),
                       QStringLiteral("estoque <= estoque_minimo")};
      QVariantList args;
      // If the table has no company column, its products all count for the company being scanned.
      if (cols.contains(QStringLiteral("empresa_id"))) {
        cond << QStringLiteral("empresa_id = ?");
        args << empresaId;
      }
      if (cols.contains(QStringLiteral("deletado_em"))) cond << QStringLiteral("deletado_em IS NULL");
      const QString where = cond.join(QStringLiteral(" AND "));
      const qint64 total =
          ex.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE ") + where, args).value_or(0);
      if (total > 0) {
        // Sorted by the distance to the minimum, not by the stock itself: 1 of 20 is at -19 and
        // comes before 0 of 10 at -10, although the second is sold out.
        const DbRows rows = ex.rawQuery(
            QStringLiteral("SELECT id, descricao, codigo_barras, estoque, estoque_minimo FROM produtos WHERE ") +
                where + QStringLiteral(" ORDER BY (estoque - estoque_minimo) ASC LIMIT 10"),
            args);
        QVariantList itens;
        for (const DbRow& r : rows) {
          const QVariant desc = r.value(QStringLiteral("descricao"));
          itens << QVariantMap{
              {QStringLiteral("id"), r.value(QStringLiteral("id"))},
              {QStringLiteral("descricao"), desc.isNull() ? QStringLiteral("Produto") : desc.toString()},
              // quantities as the product screens write them: a weighed stock of -1,495 is not "0"
              {QStringLiteral("estoque_atual"),
               CurrencyFormatter::formatQuantity(r.value(QStringLiteral("estoque")).toDouble())},
              {QStringLiteral("estoque_minimo"),
               CurrencyFormatter::formatQuantity(r.value(QStringLiteral("estoque_minimo")).toDouble())}};
        }
        NotificacaoModel n = alerta(empresaId, filialId, agora);
        n.categoria = NotificacaoCategoria::estoque;
        n.prioridade = NotificacaoPrioridade::media;
        n.titulo = QStringLiteral("Estoque baixo");
        // The number is the full count, which can be larger than the 10 products in the attached
        // list.
        n.mensagem = QStringLiteral(
                         "%1 produtos estão com estoque abaixo do mínimo. Realize a reposição para evitar "
                         "indisponibilidade de mercadorias para seus clientes.")
                         .arg(total);
        n.origem = QStringLiteral("Controle de Estoque");
        n.acaoRota = QStringLiteral("estoque");
        n.acaoLabel = QStringLiteral("Consultar Estoque");
        n.eventFingerprint = fingerprintEstoque(empresaId);
        n.contexto = QVariantMap{{QStringLiteral("tipo_lista"), QStringLiteral("produtos_estoque")},
                                 {QStringLiteral("titulo_bloco"), QStringLiteral("Produtos com estoque crítico")},
                                 {QStringLiteral("itens"), itens}};
        repo.inserirOuAtualizar(n);
      } else {
        // Reached only when no product is at or below its minimum; a single one left keeps the
        // notice open with a new count.
        encerrarEvento(ex, repo, empresaId, fingerprintEstoque(empresaId),
                       QStringLiteral("Sistema (Estoque Normalizado)"));
      }
    }
  } catch (const std::exception& e) {
    log(QStringLiteral("Erro ao checar estoque: "), e);
  }

  // Overdue payables: due before today's local date (a payable due today is not late,
  // whatever the UTC date already is). The program stores an instant in UTC: one due late in the
  // evening here already carries the next UTC date, so each candidate's day is its local one.
  try {
    const QSet<QString> cols = colunas(ex, QStringLiteral("contas_pagar"));
    if (!cols.isEmpty()) {
      const QDate hoje = agora.toLocalTime().date();
      // In year-month-day form the order of the text is the order of the dates, which both the SQL
      // filter and the fallback below rely on.
      const QString hojeIso = hoje.toString(Qt::ISODate);
      // in any zone a local day before today is at most today in UTC: the rows to look at
      // open as the payables' cards count them: neither cancelled nor paid, with a balance left,
      // partly paid ones too, each at what is still owed
      QStringList cond{QStringLiteral("COALESCE(status, '') <> 'CANCELADO'"),
                       QStringLiteral("COALESCE(status, '') <> 'PAGO'"),
                       QStringLiteral("substr(data_vencimento, 1, 10) <= ?")};
      // The date has to be the first argument, because its "?" comes before the company's in the
      // joined conditions.
      QVariantList args{hojeIso};
      if (cols.contains(QStringLiteral("empresa_id"))) {
        cond << QStringLiteral("empresa_id = ?");
        args << empresaId;
      }
      if (cols.contains(QStringLiteral("deletado_em"))) cond << QStringLiteral("deletado_em IS NULL");
      // value and interest less discount and what was paid, of the columns this file has
      QString saldo = QStringLiteral("valor_centavos");
      // Builds the open balance as SQL from the columns present; a missing column is left out and
      // a null counts as 0. A value of 10000 with 500 of interest, 200 of discount and 4000 paid
      // gives 10000 + 500 - 200 - 4000 = 6300. Names and signs come from this fixed list, so
      // pasting them into the query brings in no outside text.
      for (const auto& [coluna, sinal] : {std::pair{"juros_multa_centavos", "+"}, std::pair{"desconto_centavos", "-"},
                                          std::pair{"valor_pago_centavos", "-"}})
        if (cols.contains(QLatin1String(coluna)))
          saldo += QStringLiteral(" %1 COALESCE(%2, 0)").arg(QLatin1String(sinal), QLatin1String(coluna));
      saldo = QLatin1Char('(') + saldo + QLatin1Char(')');
      // Counted here and not by COUNT and SUM, because the SQL date filter only preselects: it
      // lets in rows due today, and the local day is decided row by row.
      qint64 total = 0;
      qint64 soma = 0;
      for (const DbRow& r :
           ex.rawQuery(QStringLiteral("SELECT data_vencimento, ") + saldo +
                           QStringLiteral(" AS saldo FROM contas_pagar WHERE ") + cond.join(QStringLiteral(" AND ")),
                       args)) {
        const QString texto = r.value(QStringLiteral("data_vencimento")).toString();
        const QDateTime quando = DateFormatter::parseIsoStringOrNull(texto);
        // With the clock three hours behind UTC, "2025-03-15T01:30:00Z" falls on the evening of 14
        // March, so on 15 March it is late even though its text starts with today's date. A text
        // that does not parse is compared by its first ten characters instead.
        const bool vencida = quando.isValid() ? quando.toLocalTime().date() < hoje : texto.left(10) < hojeIso;
        const qint64 aberto = r.value(QStringLiteral("saldo")).toLongLong();
        // Rows with nothing left to pay are skipped even if their status is still open; an
        // overpaid one would otherwise lower the sum owed by the others.
        if (!vencida || aberto <= 0) continue;
        ++total;
        soma += aberto;
      }
      // Rows may have come back from the query and still leave the total at 0, for instance when
      // they are all due today, so the decision rests on the filtered count.
      if (total < 1) {
        encerrarEvento(ex, repo, empresaId, fingerprintFinanceiro(empresaId),
                       QStringLiteral("Sistema (Contas Regularizadas)"));
      } else {
        NotificacaoModel n = alerta(empresaId, filialId, agora);
        n.categoria = NotificacaoCategoria::financeiro;
        n.prioridade = NotificacaoPrioridade::alta;
        n.titulo = QStringLiteral("Contas a pagar vencidas");
        // QString::arg fills the lowest-numbered marker left, so the count must be given before
        // the amount. Two payables adding up to 630000 centavos read "2 contas a pagar vencidas
        // totalizando R$ 6300,00".
        n.mensagem = QStringLiteral(
                         "Existem %1 contas a pagar vencidas totalizando R$ %2. Regularize os pagamentos "
                         "para manter o bom relacionamento com fornecedores.")
                         .arg(total)
                         .arg(valor(soma));
        n.origem = QStringLiteral("Contas a Pagar");
        n.acaoRota = QStringLiteral("contas_pagar");
        n.acaoLabel = QStringLiteral("Abrir Financeiro");
        // The same key as in the closing branch above. Unlike the fiscal and stock notices, this
        // one sets no context list; the count and the sum are only in the message.
        n.eventFingerprint = fingerprintFinanceiro(empresaId);
        repo.inserirOuAtualizar(n);
      }
    }
  } catch (const std::exception& e) {
    log(QStringLiteral("Erro ao checar contas financeiras: "), e);
  }
}
