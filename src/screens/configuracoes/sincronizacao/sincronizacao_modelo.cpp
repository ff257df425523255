#include "screens/configuracoes/sincronizacao/sincronizacao_modelo.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

#include "screens/configuracoes/sincronizacao/sincronizacao_kit.h"

using SincronizacaoKit::_formatarDataHora;
using SincronizacaoKit::_formatarNumero;

namespace SincronizacaoModelo {

namespace {

QString textoLinhaSinc(const QVariantMap& linha, const char* chave) {
  const QVariant v = linha.value(QLatin1String(chave));
  return v.isNull() ? QString() : v.toString();
}

// "[TIPO] descrição: detalhes", as the service writes a typed entry into its lines.
QString caudaItemLogSinc(const SyncLogItem& item) {
  return QLatin1Char('[') + item.tipo + QStringLiteral("] ") + item.descricao + QStringLiteral(": ") + item.detalhes;
}

}  // namespace

Retrato Retrato::de(const SyncService& sync) {
  Retrato r;
  r.status = sync.status();
  r.pendentes = sync.pendentes();
  r.etapaAtual = sync.etapaAtual();
  r.sincronizando = sync.sincronizando();
  r.totalEnviados = sync.totalEnviados();
  r.totalRecebidos = sync.totalRecebidos();
  r.bytesEnviados = sync.bytesEnviadosFormatado();
  r.bytesRecebidos = sync.bytesRecebidosFormatado();
  r.duracaoUltimoCiclo = sync.duracaoUltimoCiclo();
  r.latenciaMs = sync.latenciaMs();
  r.ultimaSincronizacao = sync.ultimaSincronizacao();
  r.recusaAutorizacao = sync.recusaAutorizacao();
  r.logs = sync.logs();
  r.itensLog = sync.itensLog();
  r.entidades = sync.entidades();
  return r;
}

QList<CartaoKpi> cartoesKpi(const Retrato& r, const std::optional<BootstrapDiagnosticInfo>& diagnostico) {
  QList<CartaoKpi> out;
  if (diagnostico && diagnostico->estadoBootstrap == QStringLiteral("Concluído"))
    out << CartaoKpi{QStringLiteral("Sincronização inicial"), QStringLiteral("Concluída"),
                     QStringLiteral("Base operacional carregada"), QStringLiteral("Pronto"), Tom::verde};
  else
    out << CartaoKpi{QStringLiteral("Sincronização inicial"), QStringLiteral("Pendente"),
                     QStringLiteral("Aguardando inicialização"), QStringLiteral("Incompleto"), Tom::amarelo};
  out << CartaoKpi{QStringLiteral("Última sincronização"), _formatarDataHora(r.ultimaSincronizacao),
                   r.ultimaSincronizacao ? QStringLiteral("Concluída com sucesso") : QStringLiteral("Nunca executada"),
                   QStringLiteral("Duração: %1s").arg(std::max(1, r.duracaoUltimoCiclo)), Tom::neutro};
  // only offline counts as disconnected: a cycle that failed otherwise still reached the server
  if (r.recusaAutorizacao)
    out << CartaoKpi{QStringLiteral("Servidor"), QStringLiteral("Acesso recusado"), *r.recusaAutorizacao,
                     QStringLiteral("Não autorizado"), Tom::vermelho};
  else if (r.status == SyncStatusState::offline)
    out << CartaoKpi{QStringLiteral("Servidor"), QStringLiteral("Desconectado"),
                     QStringLiteral("Sem conexão com a nuvem"), QStringLiteral("Offline"), Tom::vermelho};
  else
    out << CartaoKpi{QStringLiteral("Servidor"), QStringLiteral("Conectado"),
                     QStringLiteral("Comunicação em tempo real"), QStringLiteral("Online"), Tom::verde};
  if (r.pendentes > 0)
    out << CartaoKpi{QStringLiteral("Dados aguardando envio"), _formatarNumero(r.pendentes),
                     QStringLiteral("Alterações na fila outbox"), QStringLiteral("Fila ativa"), Tom::laranja};
  else
    out << CartaoKpi{QStringLiteral("Dados aguardando envio"), QStringLiteral("0"),
                     QStringLiteral("Alterações na fila outbox"), QStringLiteral("Sincronizado"), Tom::primaria};
  out << CartaoKpi{QStringLiteral("Dados aguardando recebimento"), QStringLiteral("0"),
                   QStringLiteral("Atualizações na nuvem"), QStringLiteral("Em dia"), Tom::primaria};
  return out;
}

EstadoEtapa estadoEtapa(int numero, int etapaAtual, bool sincronizando) {
  if (numero < etapaAtual || (!sincronizando && etapaAtual == 0)) return EstadoEtapa::concluida;
  if (sincronizando && numero == etapaAtual) return EstadoEtapa::ativa;
  return EstadoEtapa::pendente;
}

QList<Etapa> etapas(const Retrato& r) {
  const QString registros = QStringLiteral(" registros");
  QList<Etapa> out = {
      {1, QStringLiteral("Conectando"), QStringLiteral("Servidor online"), QStringLiteral("1s")},
      {2, QStringLiteral("Verificando versão"), QStringLiteral("Compatível"), QStringLiteral("1s")},
      {3, QStringLiteral("Enviando dados"), _formatarNumero(r.totalEnviados) + registros,
       QString::number(r.duracaoUltimoCiclo) + QLatin1Char('s')},
      {4, QStringLiteral("Recebendo dados"), _formatarNumero(r.totalRecebidos) + registros, QStringLiteral("1s")},
      {5, QStringLiteral("Finalizando"), QStringLiteral("Sincronização concluída"), QStringLiteral("1s")},
  };
  for (Etapa& e : out) {
    e.estado = estadoEtapa(e.numero, r.etapaAtual, r.sincronizando);
    e.conectorVerde = e.numero < 5 && e.numero < r.etapaAtual;
  }
  return out;
}

CartaoAcao cartaoAcao(bool sincronizando) {
  if (sincronizando)
    return {QStringLiteral("Sincronizando dados..."), QStringLiteral("Aguarde o processamento dos lotes..."),
            QStringLiteral("Sincronizando..."), false};
  return {QStringLiteral("Sincronização concluída!"),
          QStringLiteral("Todas as tabelas foram sincronizadas com sucesso."), QStringLiteral("Sincronizar agora"),
          true};
}

QString rotuloAba(int indice, int pendentes) {
  switch (indice) {
    case 0:
      return QStringLiteral("Tabelas e Módulos");
    case 1:
      return QStringLiteral("Dados Enviados");
    case 2:
      return QStringLiteral("Dados Recebidos");
    case 3:
      return QStringLiteral("Pendências (%1)").arg(pendentes);
    case 4:
      return QStringLiteral("Histórico");
    case 5:
      return QStringLiteral("Configurações");
    default:
      return {};
  }
}

IconeLog iconeLog(const QString& linha) {
  if (linha.contains(QLatin1String("SUCESSO")) || linha.contains(QStringLiteral("concluída"))) return IconeLog::sucesso;
  if (linha.contains(QLatin1String("ERRO")) || linha.contains(QLatin1String("Falha"))) return IconeLog::erro;
  if (linha.contains(QLatin1String("ALERTA")) || linha.contains(QLatin1String("novamente"))) return IconeLog::alerta;
  return IconeLog::info;
}

QStringList linhasLogCard(const QStringList& linhas, const QList<SyncLogItem>& itens) {
  static const QRegularExpression hora(QStringLiteral("^\\[\\d{2}:\\d{2}:\\d{2}\\] "));
  // a typed entry of this session is in the lines too (with its time): count those tails
  QHash<QString, int> naMemoria;
  for (const QString& l : linhas) {
    const QRegularExpressionMatch m = hora.match(l);
    naMemoria[m.hasMatch() ? l.mid(m.capturedLength()) : l] += 1;
  }
  QStringList out;
  out.reserve(linhas.size() + itens.size());
  for (auto it = linhas.crbegin(); it != linhas.crend(); ++it) out << *it;
  // the entries are newest first, so this session's ones are met before older equal ones
  for (const SyncLogItem& item : itens) {
    const QString cauda = caudaItemLogSinc(item);
    auto achado = naMemoria.find(cauda);
    if (achado != naMemoria.end() && achado.value() > 0) {
      --achado.value();
      continue;
    }
    out << QLatin1Char('[') + item.dataHora.toLocalTime().toString(QStringLiteral("dd/MM HH:mm:ss")) +
               QStringLiteral("] ") + cauda;
  }
  return out;
}

QList<CaixaResumo> caixasResumo(const Retrato& r) {
  const QString registros = QStringLiteral(" registros");
  const QString tabelas = QString::number(r.entidades.size());
  return {
      {QStringLiteral("Total enviado"), _formatarNumero(r.totalEnviados) + registros, r.bytesEnviados},
      {QStringLiteral("Total recebido"), _formatarNumero(r.totalRecebidos) + registros, r.bytesRecebidos},
      // the service's entities are the whole registry, so both numbers are the same
      {QStringLiteral("Tabelas sincronizadas"), tabelas + QStringLiteral(" de ") + tabelas, QStringLiteral("100%")},
      {QStringLiteral("Tempo total"), QString::number(std::max(1, r.duracaoUltimoCiclo)) + QStringLiteral(" segundos"),
       r.ultimaSincronizacao
           ? QStringLiteral("Concluída às ") + r.ultimaSincronizacao->toLocalTime().toString(QStringLiteral("HH:mm:ss"))
           : QStringLiteral("Nunca executada")},
  };
}

bool pendenciaComErro(const QVariantMap& linha) {
  const QString status = textoLinhaSinc(linha, "status");
  return status == QLatin1String("ERROR");
}

QString tituloPendencia(const QVariantMap& linha) {
  return textoLinhaSinc(linha, "entity") + QStringLiteral(" (ID: ") + textoLinhaSinc(linha, "entity_id") +
         QLatin1Char(')');
}

QString subtituloPendencia(const QVariantMap& linha) {
  QString s = QStringLiteral("Operação: ") + textoLinhaSinc(linha, "operation") + QStringLiteral(" • Tentativas: ") +
              textoLinhaSinc(linha, "attempts") + QLatin1Char(' ');
  const QVariant erro = linha.value(QStringLiteral("last_error"));
  if (erro.isValid() && !erro.isNull()) s += QStringLiteral("• Erro: ") + erro.toString();
  return s;
}

QString cabecalhoPendencias(int linhas) {
  return QStringLiteral("Existem %1 registro(s) aguardando processamento.").arg(linhas);
}

QString tituloEnviado(const QVariantMap& linha) {
  return textoLinhaSinc(linha, "entity") + QStringLiteral(" (") + textoLinhaSinc(linha, "entity_id") + QLatin1Char(')');
}

QString subtituloEnviado(const QVariantMap& linha) {
  const QVariant quando = linha.value(QStringLiteral("synced_at"));
  const QString q = quando.isValid() && !quando.isNull() ? quando.toString() : QStringLiteral("Confirmado");
  return QStringLiteral("Operação: ") + textoLinhaSinc(linha, "operation") + QStringLiteral(" • Sincronizado em: ") + q;
}

QList<Modulo> modulos(const QList<SyncEntityDefinition>& entidades) {
  QList<Modulo> out{{QStringLiteral("TODOS"), static_cast<int>(entidades.size())}};
  for (const SyncEntityDefinition& e : entidades) {
    auto it = std::find_if(out.begin() + 1, out.end(), [&](const Modulo& m) { return m.nome == e.moduleGroup; });
    if (it == out.end())
      out << Modulo{e.moduleGroup, 1};
    else
      ++it->quantidade;
  }
  return out;
}

QList<SyncEntityDefinition> filtrarEntidades(const QList<SyncEntityDefinition>& entidades, const QString& filtro,
                                             const QString& modulo) {
  const QString s = filtro.trimmed().toLower();
  QList<SyncEntityDefinition> out;
  for (const SyncEntityDefinition& e : entidades) {
    if (modulo != QLatin1String("TODOS") && modulo != e.moduleGroup) continue;
    if (!s.isEmpty()) {
      const bool acha = e.label.toLower().contains(s) || e.localTable.toLower().contains(s) ||
                        e.serverEntity.toLower().contains(s) || e.moduleGroup.toLower().contains(s) ||
                        e.key.toLower().contains(s);
      if (!acha) continue;
    }
    out << e;
  }
  return out;
}

QString contadorTabelas(int mostradas, int total) {
  return QStringLiteral("%1 de %2 tabelas").arg(mostradas).arg(total);
}

QString rotuloFluxo(SyncDirection d) {
  switch (d) {
    case SyncDirection::bidirecional:
      return QStringLiteral("Bidirecional");
    case SyncDirection::envio:
      return QStringLiteral("Envio");
    case SyncDirection::recebimento:
      return QStringLiteral("Recebimento");
    case SyncDirection::somenteLocal:
      return QStringLiteral("Somente Local");
    case SyncDirection::somenteServidor:
      return QStringLiteral("Somente Servidor");
    case SyncDirection::cacheDerivado:
      return QStringLiteral("Cache Derivado");
    case SyncDirection::tecnicaInfra:
      return QStringLiteral("Infraestrutura");
  }
  return {};
}

Tom tomFluxo(SyncDirection d) {
  switch (d) {
    case SyncDirection::bidirecional:
      return Tom::azul;
    case SyncDirection::envio:
      return Tom::verde;
    case SyncDirection::recebimento:
      return Tom::celeste;
    default:
      return Tom::cinza;
  }
}

QString nomeDirecao(SyncDirection d) {
  switch (d) {
    case SyncDirection::bidirecional:
      return QStringLiteral("BIDIRECIONAL");
    case SyncDirection::envio:
      return QStringLiteral("ENVIO");
    case SyncDirection::recebimento:
      return QStringLiteral("RECEBIMENTO");
    case SyncDirection::somenteLocal:
      return QStringLiteral("SOMENTELOCAL");
    case SyncDirection::somenteServidor:
      return QStringLiteral("SOMENTESERVIDOR");
    case SyncDirection::cacheDerivado:
      return QStringLiteral("CACHEDERIVADO");
    case SyncDirection::tecnicaInfra:
      return QStringLiteral("TECNICAINFRA");
  }
  return {};
}

QString nomeEstrategia(SyncConflictStrategy s) {
  switch (s) {
    case SyncConflictStrategy::transacaoImutavel:
      return QStringLiteral("transacaoImutavel");
    case SyncConflictStrategy::servidorAutoridade:
      return QStringLiteral("servidorAutoridade");
    case SyncConflictStrategy::versaoMonotonica:
      return QStringLiteral("versaoMonotonica");
  }
  return {};
}

QString statusEntidade(const SyncEntityDefinition& e) {
  if (e.pendingCount < 1) return QStringLiteral("Sincronizado");
  return QString::number(e.pendingCount) + QStringLiteral(" Pendente");
}

QList<LinhaDetalhe> detalhesEntidade(const SyncEntityDefinition& e) {
  return {
      {QStringLiteral("Tabela Local (SQLite)"), e.localTable},
      {QStringLiteral("Tabela Servidor (PostgreSQL)"), e.serverEntity},
      {QStringLiteral("Direção do Fluxo"), nomeDirecao(e.direction)},
      {QStringLiteral("Prioridade Relacional"), QStringLiteral("Nível %1").arg(e.priority)},
      {QStringLiteral("Estratégia de Conflito"), nomeEstrategia(e.conflictStrategy)},
      {QStringLiteral("Registros Locais"), QString::number(e.localCount)},
      {QStringLiteral("Registros Servidor"), QString::number(e.serverCount)},
      {QStringLiteral("Pendências na Outbox"), QString::number(e.pendingCount)},
      // the registry keeps no time per entity
      {QStringLiteral("Última Sincronização"), QStringLiteral("Pendente")},
  };
}

QList<LinhaDetalhe> detalhesBootstrap(const BootstrapDiagnosticInfo& d) {
  QList<LinhaDetalhe> out = {
      {QStringLiteral("Instalação:"), d.estadoInstalacao},
      {QStringLiteral("Bootstrap:"), d.estadoBootstrap},
      {QStringLiteral("Iniciado:"), d.iniciadoEm.value_or(QStringLiteral("Não registrado"))},
      {QStringLiteral("Finalizado:"), d.concluidoEm.value_or(QStringLiteral("Pendente"))},
      {QStringLiteral("Empresa:"), d.empresa},
      {QStringLiteral("Filial:"), d.filial},
      {QStringLiteral("Terminal:"), d.terminal},
      {QStringLiteral("Cursor inicial:"), QString::number(d.cursorInicial)},
      {QStringLiteral("Cursor atual:"), QString::number(d.cursorAtual)},
      {QStringLiteral("Entidades:"),
       QStringLiteral("%1/%2 concluídas").arg(d.entidadesConcluidas).arg(d.totalEntidades)},
      {QStringLiteral("Erros:"), QString::number(d.erros), d.erros > 0},
  };
  if (d.ultimoErro && !d.ultimoErro->isEmpty())
    out << LinhaDetalhe{QStringLiteral("Último erro:"), *d.ultimoErro, true};
  return out;
}

QString tituloHistorico(const Retrato& r) {
  return QStringLiteral("Último ciclo completo: ") + _formatarDataHora(r.ultimaSincronizacao);
}

QString subtituloHistorico(const Retrato& r) {
  return QStringLiteral("Duração: %1s • Latência: %2ms • Enviados: %3 • Recebidos: %4")
      .arg(r.duracaoUltimoCiclo)
      .arg(r.latenciaMs)
      .arg(r.totalEnviados)
      .arg(r.totalRecebidos);
}

}  // namespace SincronizacaoModelo
