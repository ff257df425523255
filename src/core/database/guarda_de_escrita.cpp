#include "core/database/guarda_de_escrita.h"

#include <QHash>

#include <atomic>
#include <vector>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/security_catalog.h"
#include "core/database/movimentos_status.h"

namespace GuardaDeEscrita {
namespace {

QStringList lista(const std::vector<const char*>& nomes) {
  QStringList l;
  for (const char* n : nomes) l << QString::fromLatin1(n);
  return l;
}

Regra direito(const std::vector<const char*>& tabelas, const std::vector<const char*>& direitos) {
  return Regra{lista(tabelas), Tipo::Direito, lista(direitos), {}};
}

Regra livre(const std::vector<const char*>& tabelas, const char* motivo) {
  return Regra{lista(tabelas), Tipo::Livre, {}, QString::fromUtf8(motivo)};
}

std::atomic<Ouvinte> g_ouvinte{nullptr};

bool mesmaPalavra(QStringView palavra, QLatin1StringView chave) {
  return palavra.compare(chave, Qt::CaseInsensitive) == 0;
}

// The next word of `sql` from `pos`: letters, digits, '_' and '.', without the quotes around a name.
QStringView palavra(QStringView sql, qsizetype& pos) {
  while (pos < sql.size() && sql.at(pos).isSpace()) ++pos;
  if (pos < sql.size() && (sql.at(pos) == u'"' || sql.at(pos) == u'`' || sql.at(pos) == u'[')) {
    const QChar fecha = sql.at(pos) == u'[' ? QChar(u']') : sql.at(pos);
    const qsizetype inicio = ++pos;
    while (pos < sql.size() && sql.at(pos) != fecha) ++pos;
    const QStringView p = sql.mid(inicio, pos - inicio);
    if (pos < sql.size()) ++pos;
    return p;
  }
  const qsizetype inicio = pos;
  while (pos < sql.size() && (sql.at(pos).isLetterOrNumber() || sql.at(pos) == u'_' || sql.at(pos) == u'.')) ++pos;
  return sql.mid(inicio, pos - inicio);
}

const QHash<QString, const Regra*>& porTabela() {
  static const QHash<QString, const Regra*> h = [] {
    QHash<QString, const Regra*> m;
    for (const Regra& r : mapa())
      for (const QString& t : r.tabelas) m.insert(t, &r);
    return m;
  }();
  return h;
}

QString nomeDoDireito(const QString& codigo) {
  static const QHash<QString, QString> nomes = [] {
    QHash<QString, QString> m;
    for (const SecurityCatalog::Permission& p : SecurityCatalog::permissions())
      m.insert(QString::fromLatin1(p.code), QString::fromUtf8(p.nome));
    return m;
  }();
  return nomes.value(codigo, codigo);
}

}  // namespace

const QList<Regra>& mapa() {
  static const QList<Regra> m = {
      // the shop's registers and its people: written only by the act that holds the right
      direito({"clientes"}, {"CUSTOMER_MANAGE"}),
      // an NF-e entry registers the supplier it names
      direito({"fornecedores"}, {"SUPPLIER_MANAGE", "ENTRY_CREATE"}),
      direito({"formas_pagamento"}, {"COMPANY_MANAGE"}),
      direito({"promocoes", "promocao_itens", "promocao_filiais"}, {"PRODUCT_MANAGE"}),
      // categories belong to the product register (the category screen, the product import)
      direito({"categorias"}, {"PRODUCT_MANAGE"}),
      direito({"servicos"}, {"PRODUCT_MANAGE"}),
      // the company's fiscal set-up
      direito({"naturezas_operacao", "regras_fiscais_ibscbs"}, {"COMPANY_MANAGE"}),
      // a product's form makes the profile of the classification picked for it
      direito({"perfis_fiscais_ibscbs"}, {"COMPANY_MANAGE", "PRODUCT_MANAGE"}),
      // the profiles' writers ask ROLE_* / USER_* / PERMISSION_OVERRIDE in their services, which also keep a
      // user from granting what they do not hold; the tests still set stored rights directly
      livre({"roles", "role_permissions", "user_roles", "user_permission_overrides"},
            "perfis e concessões: o serviço de perfis e o de usuários pedem o direito e conferem o que é concedido"),

      Regra{lista({"_estrutura_revisao", "_schema_migrations", "sqlite_sequence", "sqlite_stat1", "sqlite_stat4"}),
            Tipo::Sistema,
            {},
            QStringLiteral("estrutura do arquivo e catálogo de direitos: só a passagem de colunas os escreve")},

      livre(
          {"audit_logs", "auditoria_fiscal", "sync_audit_log", "session_activity", "session_audit", "session_commands",
           "auth_sessions", "access_blocks", "integration_logs", "payment_terminal_mode_logs", "payment_events"},
          "trilha, sessões e registros técnicos: escritos pelo ato que registram, pelo login ou pelo monitor, "
          "que pede o seu direito"),
      livre({"sync_outbox", "sync_dead_letter", "sync_state", "sync_processed_events", "sync_versoes_base",
             "sync_conflitos_campos", "sync_inconsistencias"},
            "fila e estado da sincronização: escritos na transação da gravação que acompanham"),
      livre({"produtos_busca", "produtos_busca_config", "produtos_busca_content", "produtos_busca_data",
             "produtos_busca_docsize", "produtos_busca_idx"},
            "índice de busca, refeito a partir dos produtos"),
      livre({"supervisor_authorizations"},
            "a liberação é dada pelo supervisor com a sua senha e gasta pelo guarda de acesso no ato que a pede"),
      livre({"usuarios", "login_tentativas"},
            "o login grava tentativas e último acesso de quem ainda não entrou; o cadastro pede USER_* no serviço"),
      livre({"cest", "cfop", "ncm", "nbs", "lista_servicos_lc116", "municipios", "estados", "cidades",
             "origens_mercadoria", "regimes_tributarios", "meios_pagamento_sefaz", "catalogos_metadados",
             "unidades_medida", "balanca_fabricantes", "balanca_modelos", "permissions", "ajuda_artigos",
             "ajuda_categorias", "ajuda_feedbacks"},
            "tabelas oficiais, catálogos e ajuda que o programa carrega do que instala"),
      // the back office's documents whose every writer holds its act: each table lists every act that writes it
      direito({"caixa_turnos"}, {"CASH_TURNO_MANAGE"}),
      direito({"caixa_autorizacoes_extensao"}, {"CASH_TURNO_EXTEND", "CASH_TURNO_MANAGE"}),
      // a new branch gets its default warehouse
      direito({"armazens"},
              {"WAREHOUSE_CREATE", "WAREHOUSE_EDIT", "WAREHOUSE_DISABLE", "WAREHOUSE_SET_DEFAULT", "BRANCH_MANAGE"}),
      // purchases: the order, its approval, cancellation and receipt; the goods entry closes what it receives
      direito({"pedidos_compra", "pedido_compra_itens"},
              {"PURCHASE_ORDER_CREATE", "PURCHASE_ORDER_APPROVE", "PURCHASE_ORDER_CANCEL", "PURCHASE_RECEIVE",
               "ENTRY_CONFIRM", "ENTRY_CANCEL"}),
      direito({"pedido_compra_recebimentos", "pedido_compra_recebimento_itens"},
              {"PURCHASE_RECEIVE", "ENTRY_CONFIRM", "ENTRY_CANCEL"}),
      direito({"devolucoes_venda", "devolucao_itens"}, {"SALE_RETURN"}),
      // charges sent through the collection gateway for the receivables
      direito({"cobranca_transacoes", "cliente_gateway_vinculos", "cobranca_contratos_recorrentes"},
              {"FINANCIAL_CREATE", "FINANCIAL_EDIT_MANUAL", "FINANCIAL_SETTLEMENT", "FINANCIAL_MANUAL_CANCEL"}),
      livre({"transferencias_armazem",
             "transferencia_armazem_itens",
             "vendas",
             "venda_itens",
             "venda_pagamentos",
             "vendas_numeracao",
             "vendas_numeracao_faixas",
             "caixas",
             "caixas_numeracao",
             "dias_operacionais",
             "movimentacoes_caixa",
             "cashier_payment_preferences",
             "produtos",
             "produto_embalagens",
             "produto_fornecedor",
             "product_images",
             "product_price_history",
             "ajustes_estoque",
             "ajuste_estoque_itens",
             "armazem_estoque_saldos",
             "movimentacoes_estoque",
             "sugestao_compra",
             "sugestao_compra_itens",
             "pre_entradas",
             "pre_entrada_itens",
             "entrada_processo_divergencias",
             "notas_entrada_estoque",
             "sale_cancellations",
             "sale_cancellation_steps",
             "contas_pagar",
             "contas_receber",
             "titulo_baixas",
             "payment_transactions",
             "balanca_perfis_comunicacao",
             "campanhas_propaganda",
             "ciot_operacoes",
             "cobranca_integracoes",
             "compra_configuracoes",
             "configuracoes",
             "cte",
             "cte_carga_quantidades",
             "cte_componentes_valor",
             "cte_documentos",
             "cte_eventos",
             "cte_participantes",
             "despesas_recorrentes",
             "despesas_recorrentes_competencias",
             "dfe_documento",
             "dfe_sincronizacao",
             "dfe_sincronizacao_estado",
             "empresa",
             "empresa_certificado_digital",
             "empresa_fiscal_config",
             "filiais",
             "filial_etiqueta_balanca_config",
             "fiscal_documento",
             "fiscal_documento_evento",
             "fiscal_documento_item",
             "fiscal_documento_pagamento",
             "fiscal_inutilizacao",
             "fiscal_reserva_numero",
             "fiscal_sequencia",
             "fiscal_series_outros_terminais",
             "label_print_batch_items",
             "label_print_batches",
             "label_print_job_items",
             "label_print_jobs",
             "label_template_elements",
             "label_templates",
             "livro_caixa",
             "locais_conta",
             "loja_computadores",
             "manifestacao_destinatario_evento",
             "mdfe",
             "mdfe_condutores",
             "mdfe_descarregamentos",
             "mdfe_documentos",
             "mdfe_eventos",
             "motivos_ajuste_estoque",
             "motoristas",
             "nfse",
             "nfse_dps",
             "nfse_eventos",
             "notificacao_destinatarios",
             "notificacoes",
             "numeracao_documentos",
             "ordem_servico_itens",
             "ordens_servico",
             "payment_integrations",
             "payment_terminals",
             "plano_contas",
             "price_change_label_status",
             "restaurante_ambientes",
             "restaurante_areas_entrega",
             "restaurante_comandas",
             "restaurante_combo_itens",
             "restaurante_combos",
             "restaurante_complemento_itens",
             "restaurante_delivery_detalhes",
             "restaurante_desperdicios",
             "restaurante_entregadores",
             "restaurante_ficha_tecnica_itens",
             "restaurante_fichas_tecnicas",
             "restaurante_fila_espera",
             "restaurante_grupos_complementos",
             "restaurante_mesas",
             "restaurante_pedido_item_adicionais",
             "restaurante_pedido_itens",
             "restaurante_pedidos",
             "restaurante_produto_complementos",
             "restaurante_reservas",
             "rota_percurso",
             "rotas",
             "seguradora_apolices",
             "seguradoras",
             "sistema_atualizacao_config",
             "sistema_versoes_historico",
             "terminal_balanca_configuracao",
             "transportadoras",
             "tributacao_icms",
             "tributacao_pis_cofins",
             "user_scopes",
             "usuarios_multiempresa_temp",
             "veiculos",
             "viagem_documentos",
             "viagem_motoristas",
             "viagens",
             "viagens_numeracao"},
            "o gravador pede o seu direito antes de escrever (venda, caixa, fiscal, compras, estoque, financeiro, "
            "restaurante, transporte); ainda sem direito próprio nesta lista"),
  };
  return m;
}

const Regra* regraDe(const QString& tabela) { return porTabela().value(tabela.toLower(), nullptr); }

QStringList situacoesSemCondicao(QStringView sql) {
  qsizetype pos = 0;
  if (!mesmaPalavra(palavra(sql, pos), QLatin1StringView("UPDATE"))) return {};
  const QString texto = sql.toString();
  // the SET and the WHERE of the statement itself, outside the parentheses and quotes of its expressions
  qsizetype inicioSet = -1, fimSet = texto.size();
  int nivel = 0;
  bool aspas = false;
  QList<qsizetype> virgulas;
  auto palavraEm = [&](qsizetype i, QLatin1StringView chave) {
    const qsizetype fim = i + chave.size();
    return fim <= texto.size() && QStringView(texto).mid(i, chave.size()).compare(chave, Qt::CaseInsensitive) == 0 &&
           (i == 0 || !(texto.at(i - 1).isLetterOrNumber() || texto.at(i - 1) == u'_')) &&
           (fim == texto.size() || !(texto.at(fim).isLetterOrNumber() || texto.at(fim) == u'_'));
  };
  for (qsizetype i = pos; i < texto.size(); ++i) {
    const QChar c = texto.at(i);
    if (c == u'\'') aspas = !aspas;
    if (aspas) continue;
    if (c == u'(') {
      ++nivel;
    } else if (c == u')') {
      --nivel;
    } else if (nivel == 0) {
      if (inicioSet < 0 && palavraEm(i, QLatin1StringView("SET"))) {
        inicioSet = i + 3;
      } else if (inicioSet >= 0 && c == u',') {
        virgulas << i;
      } else if (inicioSet >= 0 && palavraEm(i, QLatin1StringView("WHERE"))) {
        fimSet = i;
        break;
      }
    }
  }
  if (inicioSet < 0) return {};
  const QString condicao = texto.mid(fimSet).toLower();
  auto nomeado = [&](const QString& col) {
    for (qsizetype i = condicao.indexOf(col); i >= 0; i = condicao.indexOf(col, i + 1)) {
      const qsizetype fim = i + col.size();
      const bool antes = i == 0 || !(condicao.at(i - 1).isLetterOrNumber() || condicao.at(i - 1) == u'_');
      const bool depois = fim == condicao.size() || !(condicao.at(fim).isLetterOrNumber() || condicao.at(fim) == u'_');
      if (antes && depois) return true;
    }
    return false;
  };
  // the version read stands for every column read with it
  if (nomeado(QStringLiteral("version"))) return {};
  QStringList out;
  virgulas << fimSet;
  qsizetype inicio = inicioSet;
  for (const qsizetype fim : virgulas) {
    const QString atrib = texto.mid(inicio, fim - inicio);
    inicio = fim + 1;
    const qsizetype igual = atrib.indexOf(u'=');
    if (igual < 0) continue;
    QString col = atrib.left(igual).trimmed().toLower();
    col.remove(u'"').remove(u'`');
    if (!(col == QLatin1String("status") || col.startsWith(QLatin1String("status_")) ||
          col.endsWith(QLatin1String("_status"))))
      continue;
    // a state given from outside (a parameter or a literal); one worked out from the row's own
    // columns in the statement is that row's
    const QString valor = atrib.mid(igual + 1).trimmed();
    const bool deFora = valor == QLatin1String("?") || valor.startsWith(u':') ||
                        (valor.startsWith(u'\'') && valor.endsWith(u'\'')) ||
                        valor.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
    if (deFora && !nomeado(col)) out << col;
  }
  return out;
}

QString tabelaEscrita(QStringView sql) {
  qsizetype pos = 0;
  const QStringView verbo = palavra(sql, pos);
  QStringView nome;
  if (mesmaPalavra(verbo, QLatin1StringView("INSERT")) || mesmaPalavra(verbo, QLatin1StringView("REPLACE"))) {
    QStringView p = palavra(sql, pos);
    if (mesmaPalavra(p, QLatin1StringView("OR"))) {
      palavra(sql, pos);
      p = palavra(sql, pos);
    }
    if (!mesmaPalavra(p, QLatin1StringView("INTO"))) return {};
    nome = palavra(sql, pos);
  } else if (mesmaPalavra(verbo, QLatin1StringView("UPDATE"))) {
    nome = palavra(sql, pos);
    if (mesmaPalavra(nome, QLatin1StringView("OR"))) {
      palavra(sql, pos);
      nome = palavra(sql, pos);
    }
  } else if (mesmaPalavra(verbo, QLatin1StringView("DELETE"))) {
    if (!mesmaPalavra(palavra(sql, pos), QLatin1StringView("FROM"))) return {};
    nome = palavra(sql, pos);
  } else {
    return {};
  }
  // "main.clientes", "public.clientes": the table itself; a temporary table lives and dies with its
  // connection and holds nothing of the shop
  if (const qsizetype ponto = nome.lastIndexOf(u'.'); ponto >= 0) {
    if (nome.first(ponto).compare(QLatin1StringView("temp"), Qt::CaseInsensitive) == 0) return {};
    nome = nome.mid(ponto + 1);
  }
  return nome.toString().toLower();
}

namespace {
// Held to every writer, a user logged in or a worker of the program's own.
void conferirSituacoes(QStringView sql, const QString& tabela) {
  if (!MovimentosStatus::temColunas(tabela)) return;
  for (const QString& coluna : situacoesSemCondicao(sql)) {
    if (!MovimentosStatus::coluna(tabela, coluna)) continue;
    const QString mensagem =
        QStringLiteral("Gravação recusada: a situação (%1) de %2 muda apenas sobre a situação que foi lida.")
            .arg(coluna, tabela);
    // the statement is named to the tests' listener only
    if (const Ouvinte o = g_ouvinte.load()) o(tabela, mensagem + QStringLiteral(" [") + sql.toString() + u']');
    throw AppException(mensagem, QStringLiteral("SITUACAO_SEM_CONDICAO"));
  }
}
}  // namespace

void conferir(QStringView sql) {
  if (EscopoDeOperacao::sistemaAberto()) return;
  const QString tabela = tabelaEscrita(sql);
  if (tabela.isEmpty()) return;
  conferirSituacoes(sql, tabela);
  if (!AuditContext::haUsuarioLogado()) return;
  const Regra* regra = porTabela().value(tabela, nullptr);
  if (regra && regra->tipo == Tipo::Livre) return;
  if (regra && regra->tipo == Tipo::Direito)
    for (const QString& d : regra->direitos)
      if (EscopoDeOperacao::concede(d)) return;

  QString mensagem;
  if (!regra) {
    mensagem = QStringLiteral("Gravação recusada: a tabela %1 não tem direito definido.").arg(tabela);
  } else if (regra->tipo == Tipo::Sistema) {
    mensagem = QStringLiteral("Gravação recusada: %1 é escrita apenas pelo próprio sistema.").arg(tabela);
  } else {
    QStringList nomes;
    for (const QString& d : regra->direitos) nomes << QStringLiteral("\"%1\"").arg(nomeDoDireito(d));
    mensagem = QStringLiteral("Você não tem permissão para esta operação: ela exige o direito %1.")
                   .arg(nomes.join(QStringLiteral(" ou ")));
  }
  if (!EscopoDeOperacao::algumAberto())
    if (const Ouvinte o = g_ouvinte.load()) o(tabela, mensagem);
  throw AppException(mensagem, QStringLiteral("ACESSO_NEGADO"));
}

Ouvinte aoEscreverForaDeAto(Ouvinte ouvinte) { return g_ouvinte.exchange(ouvinte); }

}  // namespace GuardaDeEscrita
